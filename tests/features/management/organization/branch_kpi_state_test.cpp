// The branch KPI targets over the fake server's plans: answers breaking one rule, the batch limits,
// typed targets across a return to the foreground, an empty field switching the type, values out of
// range, saves refused and reloaded first, and the locks of a branch switch and of going offline.

#include "features/management/organization/branch_kpi_state.h"
#include "runtime/app_lifecycle.h"
#include "shared/widgets/panels/panels.h"
#include "../management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Body = ManagementBranchKpiState::Body;

// Drives the KPI targets state without any QML: it signs in to a fake server, sets the inputs a
// page would bind, completes the component and waits for the first load. Tests then type, switch
// or save through the state and compare what it reports with the requests the server recorded. A
// screen owns its own demo and state, so edits in one test don't reach the next. The month picks
// the plan: 2027-01 saves in batches, 2027-02 one target at a time, and 2030-01 holds 1000
// employee targets.
struct Screen {
    ManagementDemo d;
    std::unique_ptr<ManagementBranchKpiState> state;
    // Counts the questions asked before typed changes are dropped. A test sets discardAnswer to
    // choose the reply, and compares the count to prove that a question was or was not asked.
    int discardAsked = 0;
    bool discardAnswer = true;

    // A failed sign-in leaves state null, so tests check it before anything else; settle() and
    // message() would dereference it.
    explicit Screen(const QString &month, const QString &login = QStringLiteral("quantri"), const char *broken = nullptr)
    {
        if (!d.signIn(login))
            return;
        // Armed after the sign-in and before the state exists, so that the broken answer is the
        // one to the plan's first load.
        if (broken)
            d.breakNext(broken);
        state = std::make_unique<ManagementBranchKpiState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setMonth(month);
        // Answers at once, without a dialog. The lambda holds a pointer to this screen, so the
        // state must not outlive it.
        state->confirmDiscard = [this]() -> QCoro::Task<bool> {
            ++discardAsked;
            co_return discardAnswer;
        };
        // No QML engine creates this object, so the completion call is made by hand. It comes last
        // because the first load needs the container, session and month set above.
        state->componentComplete();
        settle();
    }
    // The state goes first, while the demo and the discard fields its callbacks use still exist;
    // pumping then lets the events it left behind run out before the demo is torn down.
    ~Screen()
    {
        state.reset();
        pumpEvents();
    }
    // An idle state already satisfies this. Where work starts only after some events, a test must
    // first wait for a sign that it began, such as a higher request count, or it would go on too
    // early.
    bool settle() { return pumpUntil([this] { return !state->loading() && !state->saving(); }); }
    // With no PanelError in the variant, this reads from a default-built one rather than failing,
    // so tests check body() as well.
    QString message() const { return state->error().value<widgets::PanelError>().message; }
    // Types into the first n employee fields a value other than theirs.
    void typeInto(int n)
    {
        // Adding one makes the text differ from the plan, which is what counts as a change: a
        // target of 40 is typed as 41. The plan must be loaded and hold at least n employee
        // targets.
        const QList<BranchKpiTarget> targets = state->plan()->employee;
        for (int i = 0; i < n; ++i)
            state->setBatchText(targets.at(i).id, QString::number(targets.at(i).target + 1));
    }
    // Loads use the same path, so the PUT filter is what tells a save from a reload.
    QList<RecordedRequest> saves() const { return d.requests(QStringLiteral("/kpi-targets"), "PUT"); }
};

// Hidden is reported first so that resumed is a real change of state. The lifecycle object is
// shared by the whole process, and this leaves it resumed for the tests that follow.
void resumeApplication()
{
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
}

} // namespace

class BranchKpiStateTest : public QObject {
    Q_OBJECT

private slots:
    void aPlanLoadsInEitherMode()
    {
        Screen batch(QStringLiteral("2027-01"));
        QVERIFY(batch.state);
        QCOMPARE(batch.state->body(), Body::Form);
        QVERIFY(batch.state->batch());
        QCOMPARE(batch.state->branchOptions().size(), 2);
        QVERIFY(batch.state->branchEnabled());
        QCOMPARE(batch.state->monthText(), QStringLiteral("Tháng 2027-01"));
        // The eight rows are the employee targets, the type shown at first. In single mode below,
        // the same eight come as options to choose from and the field list stays empty.
        QCOMPARE(batch.state->fields()->rowCount(), 8);
        QVERIFY(batch.state->saveBarShown());
        QCOMPARE(batch.state->saveLabel(), QStringLiteral("Lưu chỉ tiêu"));
        QVERIFY(!batch.state->saveEnabled());

        Screen single(QStringLiteral("2027-02"), QStringLiteral("giamdoc"));
        QVERIFY(single.state);
        QCOMPARE(single.state->body(), Body::Form);
        QVERIFY(!single.state->batch());
        QVERIFY(!single.state->branchEnabled());
        QCOMPARE(single.state->fields()->rowCount(), 0);
        QCOMPARE(single.state->targetOptions().size(), 8);
        // Changing the type replaces the options as well as the label: eight employees become four
        // customers.
        single.state->setType(QStringLiteral("customer"));
        QCOMPARE(single.state->targetLabel(), QStringLiteral("Khách hàng"));
        QCOMPARE(single.state->targetOptions().size(), 4);
    }

    void aBrokenAnswerIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("ERP trả về chỉ tiêu KPI chưa hợp lệ.");
        QTest::newRow("another month") << "quantri" << "kpi-period" << invalid;
        QTest::newRow("branch not listed") << "quantri" << "kpi-branch" << invalid;
        QTest::newRow("an id twice") << "quantri" << "kpi-twice" << invalid;
        QTest::newRow("revision in capitals") << "quantri" << "kpi-revision" << invalid;
        QTest::newRow("blank name") << "quantri" << "kpi-name" << invalid;
        // The login matters here: two branches are a valid answer for quantri, as the first test
        // shows, and break the rule only for giamdoc.
        QTest::newRow("two branches for a director") << "giamdoc" << "kpi-branches" << invalid;
    }
    void aBrokenAnswerIsRefusedWhole()
    {
        QFETCH(QString, login);
        QFETCH(QString, rule);
        QFETCH(QString, message);
        Screen s(QStringLiteral("2027-01"), login, rule.toUtf8().constData());
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::Failed);
        QCOMPARE(s.message(), message);
        // One bad value rejects the answer as a whole; no part of the plan is kept for display.
        QVERIFY(!s.state->plan());
        // The fault applies to one answer only, so the same request made again succeeds.
        s.state->retry();
        QVERIFY(s.settle());
        QCOMPARE(s.state->body(), Body::Form);
    }

    // The same login and month give batch mode when the flag has its proper type. As text, it
    // turns batch saving off but does not make the answer invalid.
    void theBatchFlagAsTextMeansOneAtATime()
    {
        Screen s(QStringLiteral("2027-01"), QStringLiteral("quantri"), "kpi-batch-text");
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::Form);
        QVERIFY(!s.state->batch());
        QVERIFY(!s.state->saveBarShown());
    }

    void anInvalidOpeningMonthEndsInTheErrorPanel()
    {
        Screen s(QStringLiteral("1999-12"));
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::Failed);
        QCOMPARE(s.message(), QStringLiteral("Chi nhánh hoặc tháng KPI không hợp lệ."));
        // An empty request list shows that the month is checked before anything is sent, so the
        // message comes from the state and not from the server.
        QVERIFY(s.d.requests(QStringLiteral("/kpi-targets")).isEmpty());
    }

    void typingBackTheValueDropsTheChange()
    {
        Screen s(QStringLiteral("2027-01"));
        QVERIFY(s.state);
        const BranchKpiTarget first = s.state->plan()->employee.at(0);
        s.state->setBatchText(first.id, QStringLiteral("77"));
        QCOMPARE(s.state->saveLabel(), QStringLiteral("Lưu 1 chỉ tiêu"));
        QVERIFY(s.state->saveEnabled());
        QCOMPARE(s.state->fields()->data(s.state->fields()->index(0), BranchKpiFieldModel::TextRole).toString(), QStringLiteral("77"));
        // A change is a difference from the loaded value, not the fact of having typed. Typing the
        // original number again takes the entry out, and the count in the label goes with it.
        s.state->setBatchText(first.id, QString::number(first.target));
        QCOMPARE(s.state->saveLabel(), QStringLiteral("Lưu chỉ tiêu"));
        QVERIFY(!s.state->saveEnabled());
    }

    void aBatchTakesFrom1To400Changes()
    {
        Screen s(QStringLiteral("2030-01"));
        QVERIFY(s.state);
        QCOMPARE(s.state->plan()->employee.size(), 1000);
        // One more than the limit. The save is turned down before any request, and the 401 typed
        // values stay so the user can reduce them.
        s.typeInto(401);
        s.state->saveChanges();
        QCOMPARE(s.state->failureText(), QStringLiteral("Chọn từ 1 đến 400 chỉ tiêu để lưu."));
        QVERIFY(s.saves().isEmpty());
        QCOMPARE(s.state->pendingCount(), 401);

        // Index 400 is the 401st target, the last one typeInto(401) changed. Giving it back its
        // own value leaves exactly 400 changes, the largest batch accepted.
        const BranchKpiTarget last = s.state->plan()->employee.at(400);
        s.state->setBatchText(last.id, QString::number(last.target));
        QCOMPARE(s.state->pendingCount(), 400);
        // Copied before the save, because the reload afterwards replaces the plan and its old
        // target and revision would be gone.
        const BranchKpiTarget changed = s.state->plan()->employee.at(0);
        s.state->saveChanges();
        // Saving is already set when the call returns, so the wait below can't pass before the
        // save has begun.
        QVERIFY(s.state->saving());
        QVERIFY(pumpUntil([&] { return !s.state->saving() && !s.state->loading() && s.state->plan(); }));
        QCOMPARE(s.saves().size(), 1);
        QCOMPARE(s.state->failureText(), QString());
        QCOMPARE(s.state->pendingCount(), 0);
        QCOMPARE(s.state->plan()->employee.at(0).target, changed.target + 1);
        QVERIFY(s.state->plan()->employee.at(0).revision != changed.revision);
        QCOMPARE(s.d.snackBars.text(), QStringLiteral("Đã lưu chỉ tiêu KPI."));

        // After the reload nothing is pending, so this covers the lower limit: zero changes get
        // the same message as 401.
        s.state->saveChanges();
        QCOMPARE(s.state->failureText(), QStringLiteral("Chọn từ 1 đến 400 chỉ tiêu để lưu."));
    }

    void anEmptyFieldBlocksTheSaveOnItsType()
    {
        Screen s(QStringLiteral("2027-01"));
        QVERIFY(s.state);
        s.state->setType(QStringLiteral("customer"));
        const BranchKpiTarget customer = s.state->plan()->customer.at(1);
        // An empty text differs from the loaded value and so counts as a change, though it can't
        // be saved.
        s.state->setBatchText(customer.id, QString());
        // Leaving the customer type puts the empty field out of view. The save must look through
        // both types, and bring back the one with the fault, for the message to make sense.
        s.state->setType(QStringLiteral("employee"));
        s.typeInto(1);
        QCOMPARE(s.state->pendingCount(), 2);
        s.state->saveChanges();
        QCOMPARE(s.state->type(), QStringLiteral("customer"));
        QCOMPARE(s.state->failureText(), customer.name + QStringLiteral(": Nhập chỉ tiêu từ 0 đến 100.000."));
        QCOMPARE(s.state->pendingCount(), 2);
        QVERIFY(s.saves().isEmpty());
    }

    void aSingleTargetTakes0To100000_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::newRow("100000") << "100000" << true;
        // Both ends of the range are accepted; 0 is a real target and must not be taken for an
        // empty field.
        QTest::newRow("0") << "0" << true;
        QTest::newRow("100001") << "100001" << false;
        QTest::newRow("999999") << "999999" << false;
        QTest::newRow("empty") << "" << false;
    }
    void aSingleTargetTakes0To100000()
    {
        QFETCH(QString, text);
        QFETCH(bool, sent);
        Screen s(QStringLiteral("2027-02"));
        QVERIFY(s.state);
        const BranchKpiTarget target = s.state->plan()->employee.at(2);
        s.state->selectTarget(target.id);
        QCOMPARE(s.state->singleText(), QString::number(target.target));
        s.state->setSingleText(text);
        s.state->save();
        // A refusal is known as soon as save() returns, so it is checked without waiting. Accepted
        // values need the wait for the save and the reload after it.
        if (!sent) {
            QCOMPARE(s.state->failureText(), QStringLiteral("Nhập chỉ tiêu từ 0 đến 100.000."));
            QVERIFY(s.saves().isEmpty());
            return;
        }
        QVERIFY(pumpUntil([&] { return !s.state->saving() && !s.state->loading() && s.state->plan(); }));
        QCOMPARE(s.saves().size(), 1);
        QCOMPARE(s.state->plan()->employee.at(2).target, text.toLongLong());
        // The reload also clears the selection, so the next target has to be chosen anew.
        QCOMPARE(s.state->selectedTargetValue(), 0);
    }

    void aRefusedSaveReloadsBeforeItShows_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("409") << "conflict" << "Chỉ tiêu đã được người khác thay đổi." << true;
        QTest::newRow("404") << "not-found" << "Không tìm thấy chỉ tiêu." << true;
        QTest::newRow("403") << "forbidden" << "Chưa được cấp quyền cấu hình KPI." << true;
        QTest::newRow("unconfirmed") << "kpi-echo" << "ERP chưa xác nhận chỉ tiêu vừa lưu." << true;
        // The one row without a reload: one GET before the save stays one, and both typed values
        // remain for another try.
        QTest::newRow("503") << "unavailable" << "Máy chủ đang bận." << false;
    }
    void aRefusedSaveReloadsBeforeItShows()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(bool, reloads);
        Screen s(QStringLiteral("2027-01"));
        QVERIFY(s.state);
        s.typeInto(2);
        // Counted before the save, so the comparison below measures only the loads the refusal
        // caused.
        const qsizetype loads = s.d.requests(QStringLiteral("/kpi-targets"), "GET").size();
        s.d.breakNext(rule.toUtf8().constData());
        s.state->saveChanges();
        // The message is awaited as well, because it is shown only after a reload that may still
        // be running when the save has ended.
        QVERIFY(pumpUntil([&] { return !s.state->saving() && !s.state->failureText().isEmpty(); }));
        QVERIFY(s.settle());
        QCOMPARE(s.state->failureText(), message);
        QCOMPARE(s.state->body(), Body::Form);
        QCOMPARE(s.d.requests(QStringLiteral("/kpi-targets"), "GET").size(), loads + (reloads ? 1 : 0));
        // Typed changes go with the reload; a failure the server may not have seen keeps them.
        QCOMPARE(s.state->pendingCount(), reloads ? 0 : 2);
    }

    void typedTargetsOutliveAReturnToTheForeground()
    {
        Screen s(QStringLiteral("2027-01"));
        QVERIFY(s.state);
        s.typeInto(3);
        const qint64 before = s.d.revision();
        resumeApplication();
        // The rise in revision shows that the return has been noticed; settle() alone could pass
        // while the state is still idle.
        QVERIFY(pumpUntil([&] { return s.d.revision() > before; }));
        QVERIFY(s.settle());
        QCOMPARE(s.state->body(), Body::Form);
        QCOMPARE(s.state->pendingCount(), 3);
        const BranchKpiTarget first = s.state->plan()->employee.at(0);
        QCOMPARE(s.state->fieldText(QStringLiteral("employee"), first), QString::number(first.target + 1));

        // A target that changed meanwhile loses what was typed for it; an explicit re-check drops all.
        s.state->setBatchText(first.id, QStringLiteral("5"));
        // Restoring the first value leaves two of the three changes, and typeInto(1) makes it
        // three again, so the zero below comes from the re-check alone.
        s.state->setBatchText(first.id, QString::number(first.target));
        s.typeInto(1);
        const qsizetype loads = s.d.requests(QStringLiteral("/kpi-targets"), "GET").size();
        s.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return s.d.requests(QStringLiteral("/kpi-targets"), "GET").size() > loads; }));
        QVERIFY(s.settle());
        QCOMPARE(s.state->pendingCount(), 0);
    }

    void aSwitchAsksBeforeTypedChangesGo()
    {
        Screen s(QStringLiteral("2027-01"));
        QVERIFY(s.state);
        s.typeInto(1);
        s.discardAnswer = false;
        // With one change pending the switch must ask first. The answer is no, so the branch stays
        // 3 and the typed value survives.
        s.state->chooseBranch(4);
        pumpEvents();
        QCOMPARE(s.discardAsked, 1);
        QCOMPARE(s.state->branchId(), 3);
        QCOMPARE(s.state->pendingCount(), 1);

        // The year is checked before the question: the count goes from one to two only with the
        // valid month picked below.
        s.state->pickMonth(QStringLiteral("1999-05-01"), s.state->generation());
        QCOMPARE(s.state->failureText(), QStringLiteral("Chọn tháng từ năm 2000 đến 2099."));
        QCOMPARE(s.state->month(), QStringLiteral("2027-01"));

        s.discardAnswer = true;
        // Any day of the month will do; 2027-02-14 becomes 2027-02.
        s.state->pickMonth(QStringLiteral("2027-02-14"), s.state->generation());
        QVERIFY(s.settle());
        QCOMPARE(s.discardAsked, 2);
        QCOMPARE(s.state->month(), QStringLiteral("2027-02"));
        QVERIFY(!s.state->batch());
        // The month change dropped the typed value, so this switch has nothing to ask about and
        // the count stays at two.
        s.state->chooseBranch(4);
        QVERIFY(pumpUntil([&] { return s.state->plan() && s.state->branchId() == 4; }));
        QCOMPARE(s.discardAsked, 2);
    }

    void goingOfflineClearsAndABranchSwitchLocksForGood()
    {
        Screen s(QStringLiteral("2027-01"), QStringLiteral("giamdoc"));
        QVERIFY(s.state);
        s.typeInto(1);
        s.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::Offline; }));
        QVERIFY(!s.state->plan());
        QCOMPARE(s.state->pendingCount(), 0);
        // Coming back online loads the plan again without a retry, but what was typed before is
        // gone.
        s.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::Form; }));

        auto *selection = s.d.g.container->read(managementBranchSelectionProvider.notifier()).get();
        selection->select(s.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::Locked; }));
        QVERIFY(!s.state->plan());
        // Taking the choice back must not unlock the page. Nothing is expected to change, so there
        // is no condition to wait for, only events to let through.
        selection->select(s.d.session, std::nullopt);
        pumpEvents();
        QCOMPARE(s.state->body(), Body::Locked);
        QVERIFY(s.state->lost());
    }
};

// Supplies main() and runs the private slots in turn; a slot whose name ends in _data fills the
// rows for the test it is named after.
QTEST_MAIN(BranchKpiStateTest)
#include "branch_kpi_state_test.moc"
