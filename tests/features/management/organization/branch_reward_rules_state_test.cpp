// The branch reward rules section over the fake server: its rows and branch choice, answers breaking
// one rule, the editor's right to write lost offline or on a re-check, a confirmed save reloading
// the list, and a branch switch locking it for good.

#include "features/management/organization/branch_reward_rules_state.h"
#include "shared/widgets/panels/panels.h"
#include "../management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Body = BranchRewardRulesSectionState::Body;
namespace json = boost::json;

struct Section {
    ManagementDemo d;
    std::unique_ptr<BranchRewardRulesSectionState> state;
    // Empty until an editor is opened, which is how tests tell that one was. It outlives the
    // editor, and must be reset before waiting for a second opening.
    std::optional<KpiBranchRules> callbacks;
    std::optional<json::object> openedWith;
    // What the stand-in editor does with its callbacks; none: closes without a save.
    std::function<QCoro::Task<bool>(KpiBranchRules)> editor;

    // A fixed branch of 0 leaves the choice of branch to the section; with 3 the branch field is
    // hidden. If the sign-in fails, state stays null.
    explicit Section(const QString &login, qint64 fixedBranch = 0, const char *broken = nullptr)
    {
        if (!d.signIn(login))
            return;
        if (broken)
            d.breakNext(broken);
        state = std::make_unique<BranchRewardRulesSectionState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setFixedBranch(fixedBranch);
        // Must be set before componentComplete() and before a test calls add() or edit(). Both
        // captured values are stored without a suspension between them, so once callbacks is
        // filled, openedWith is too.
        state->openEditor = [this](KpiBranchRules rules, json::object, std::optional<json::object> rule) -> QCoro::Task<bool> {
            callbacks = rules;
            openedWith = rule;
            // Returning false means closed without a save. Tests that only need the callbacks rely
            // on this.
            if (!editor)
                co_return false;
            co_return co_await editor(rules);
        };
        state->componentComplete();
        settle();
    }
    // The state is destroyed while the demo and the captured fields are still there, and the
    // events it leaves are run before they go.
    ~Section()
    {
        state.reset();
        pumpEvents();
    }
    bool settle()
    {
        // Any outcome ends the wait, a failure or a lock included, so tests check which body they
        // got.
        return pumpUntil([this] { return state->body() != Body::Loading; });
    }
    QString message() const { return state->error().value<widgets::PanelError>().message; }
    qsizetype loads() const { return d.requests(QStringLiteral("/reward-rules"), "GET").size(); }
};

} // namespace

class BranchRewardRulesStateTest : public QObject {
    Q_OBJECT

private slots:
    void thePageListsItsRules()
    {
        Section s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::Page);
        QVERIFY(s.state->branchShown());
        QVERIFY(s.state->branchField()->editable());
        QVERIFY(s.state->addEnabled());
        const QVariantList rows = s.state->rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Công ty TNHH Điện tử Sao Mai"));
        QCOMPARE(rows.at(0).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("2026-01-01 → 2026-12-31 · Đang bật"));

        // Another branch asks for that branch.
        const qint64 other = s.state->page()->branches.at(1).first;
        // Takes a position in the list, not a branch id: position 1 is the second branch, whose id
        // was read above. The last request must carry that id.
        s.state->branchField()->choose(1);
        QVERIFY(pumpUntil([&] { return s.state->page() && s.state->page()->branchId == other; }));
        QCOMPARE(s.d.requests(QStringLiteral("/reward-rules"), "GET").constLast().queryValue(QStringLiteral("branch_id")),
                 QString::number(other));

        Section fixed(QStringLiteral("quantri"), 3);
        QVERIFY(fixed.state);
        QCOMPARE(fixed.state->body(), Body::Page);
        QVERIFY(!fixed.state->branchShown());
    }

    void withoutCompanyOptionsNothingIsAddedButRulesStillOpen()
    {
        Section s(QStringLiteral("quantri"), 0, "rules-no-companies");
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::Page);
        QVERIFY(!s.state->addEnabled());
        // Disabling the button is not enough; the call itself must do nothing when there is no
        // company to choose. Editing an existing rule still works, as the next step shows.
        s.state->add();
        QVERIFY(!s.callbacks);
        s.state->edit(0);
        QVERIFY(pumpUntil([&] { return s.callbacks.has_value(); }));
        QCOMPARE(s.openedWith->at("id").as_int64(), 801);
    }

    void aBrokenAnswerIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qint64>("fixed");
        QTest::newRow("no site options") << "rules-sites" << qint64(0);
        QTest::newRow("a company option no map") << "rules-company-row" << qint64(0);
        QTest::newRow("a rule of version 0") << "rules-version" << qint64(0);
        // Needs a fixed branch, since an answer for another branch is only wrong when measured
        // against the one asked for.
        QTest::newRow("another branch answered") << "scope" << qint64(3);
    }
    void aBrokenAnswerIsRefusedWhole()
    {
        QFETCH(QString, rule);
        QFETCH(qint64, fixed);
        Section s(QStringLiteral("quantri"), fixed, rule.toUtf8().constData());
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::Failed);
        QCOMPARE(s.message(), QStringLiteral("ERP trả về chính sách thưởng chưa hợp lệ."));
        QVERIFY(s.state->rows().isEmpty());
        // The fault is used up by the first answer, so the retry loads the page.
        s.state->retry();
        QVERIFY(s.settle());
        QCOMPARE(s.state->body(), Body::Page);
    }

    void theEditorLosesItsRightOfflineAndOnARecheck()
    {
        Section s(QStringLiteral("giamdoc"));
        QVERIFY(s.state);
        QVERIFY(!s.state->branchShown() || !s.state->branchField()->editable());
        s.state->edit(0);
        QVERIFY(pumpUntil([&] { return s.callbacks.has_value(); }));
        QVERIFY(s.callbacks->allowed(nullptr));

        s.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::Offline; }));
        QVERIFY(!s.callbacks->allowed(nullptr));
        const qsizetype before = s.loads();
        s.d.g.connectivity->set(true);
        // The higher load count proves that a new answer came in after the connection returned,
        // not just that the page is shown again.
        QVERIFY(pumpUntil([&] { return s.loads() > before && s.state->body() == Body::Page; }));
        // Back online the list reloads, and the old editor stays without its right.
        QVERIFY(!s.callbacks->allowed(nullptr));

        // Without the reset, the wait below would pass on the old callbacks, which have lost their
        // right for good.
        s.callbacks.reset();
        s.state->edit(0);
        QVERIFY(pumpUntil([&] { return s.callbacks.has_value(); }));
        QVERIFY(s.callbacks->allowed(nullptr));
        s.d.invalidateAccess();
        // Checked without pumping events: the right must be gone at once, or an editor could still
        // write in the moment before the reload.
        QVERIFY(!s.callbacks->allowed(nullptr));
    }

    void aConfirmedSaveReloadsTheList()
    {
        Section s(QStringLiteral("quantri"), 3);
        QVERIFY(s.state);
        s.editor = [](KpiBranchRules rules) -> QCoro::Task<bool> {
            // A flat rule: one amount, no tiers, and null for site and department. Being disabled,
            // it shows up in the list with the words for off.
            json::object rule{{"company_id", 202},  {"site_id", nullptr},      {"department_id", nullptr}, {"starts_on", "2027-01-01"},
                              {"ends_on", "2027-06-30"}, {"mode", "flat"}, {"enabled", false},        {"amount_vnd", 150000}, {"tiers", json::array{}}};
            try {
                // Two saves send two PUT requests, yet the list grows only from one row to two, so
                // the pair adds a single rule.
                co_await rules.save(rule, true);
                co_await rules.save(rule, false);
            } catch (const ApiFailure &f) {
                // Closing with false reports no save, and the logged message explains why the wait
                // for the second row then fails.
                qWarning() << f.message();
                co_return false;
            }
            co_return true;
        };
        // Taken before add(), so that only a load made after the save can satisfy the wait.
        const qsizetype before = s.loads();
        s.state->add();
        QVERIFY(pumpUntil([&] { return s.loads() > before && s.state->body() == Body::Page && s.state->rows().size() == 2; }));
        QCOMPARE(s.state->rows().at(1).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("2027-01-01 → 2027-06-30 · Đã tắt"));
        QCOMPARE(s.d.requests(QStringLiteral("/reward-rules"), "PUT").size(), 2);
    }

    void aBranchSwitchLocksForGood()
    {
        Section s(QStringLiteral("giamdoc"));
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::Page);
        auto *selection = s.d.g.container->read(managementBranchSelectionProvider.notifier()).get();
        selection->select(s.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::Locked; }));
        // Clearing the choice must not bring the page back; the lock lasts as long as this section
        // does.
        selection->select(s.d.session, std::nullopt);
        pumpEvents();
        QCOMPARE(s.state->body(), Body::Locked);
        QVERIFY(s.state->lost());
    }
};

QTEST_MAIN(BranchRewardRulesStateTest)
#include "branch_reward_rules_state_test.moc"
