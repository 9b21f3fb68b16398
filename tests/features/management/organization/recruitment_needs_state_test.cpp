// The recruitment needs list over the fake server's sample data: its cards, the body in each
// state, a branch switch locking it for good, and the pending creation kept across a return to
// the foreground but dropped when access is re-checked.

#include "features/management/organization/recruitment_needs_state.h"
#include "runtime/app_lifecycle.h"
#include "shared/widgets/panels/panels.h"
#include "runtime/container_handle.h"
#include "../management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Body = ManagementRecruitmentNeedsState::Body;

// A list state run without QML. `state` stays null when the sign-in fails, so each test verifies
// it before use.
struct List {
    ManagementDemo d;
    std::unique_ptr<ManagementRecruitmentNeedsState> state;

    explicit List(const QString &login)
    {
        if (!d.signIn(login))
            return;
        // Inputs are set before `componentComplete`, the order in which QML treats a component:
        // properties first, completion afterwards.
        state = std::make_unique<ManagementRecruitmentNeedsState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setCompanyId(201);
        state->setCompanyTitle(QStringLiteral("Công ty Điện tử Sao Mai"));
        state->componentComplete();
        settle();
    }
    // The state goes first and the events it leaves behind are run while the demo still exists;
    // the members would otherwise be destroyed with those events still queued.
    ~List()
    {
        state.reset();
        pumpEvents();
    }
    // Any body but Loading ends the wait, failures included, so a test has to check which one it
    // got.
    bool settle() { return pumpUntil([this] { return state->body() != Body::Loading; }); }
    // Stamps the request with the revision and invalidation count of this moment, as a dialog
    // opened now would hold them. Take it before the event under test, or it won't be an old
    // request afterwards.
    PendingNeedRequest pending() const
    {
        auto *revision = d.g.container->read(managementAccessRevisionProvider.notifier()).get();
        return PendingNeedRequest{QStringLiteral("6f1c1d0e-58a4-4f5e-9d3c-2b7a1e0c9f41"), state->revision(), revision->invalidations(),
                                  {{QStringLiteral("title"), QStringLiteral("Công nhân đóng gói")}}};
    }
    // Passes the request's own stamps and not the current ones, so a request kept late still
    // arrives as coming from its old dialog.
    void keep(const PendingNeedRequest &request)
    {
        state->keepPending(request, request.revision, request.invalidations);
    }
};

// Reports hidden before resumed, so that the second report is a real return to the foreground.
void resumeApplication()
{
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
}

} // namespace

class RecruitmentNeedsStateTest : public QObject {
    Q_OBJECT

private slots:
    void thePageShowsItsCards()
    {
        List l(QStringLiteral("quantri"));
        QVERIFY(l.state);
        QCOMPARE(l.state->body(), Body::Page);
        const QVariantList cards = l.state->cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Công nhân lắp ráp điện tử"));
        QCOMPARE(cards.at(0).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Đang tuyển · 40 người · KCN VSIP 1"));
        QCOMPARE(l.state->addText(), QStringLiteral("Thêm nhu cầu"));
        QVERIFY(!l.state->pagerShown());

        // Coming back online restores the page with no call to `retry`.
        l.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return l.state->body() == Body::Offline; }));
        l.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return l.state->body() == Body::Page; }));

        // The rule is armed before `retry`, so the reload is the request that gets the invalid
        // answer.
        l.d.breakNext("limit");
        l.state->retry();
        QVERIFY(pumpUntil([&] { return l.state->body() == Body::Failed; }));
        QCOMPARE(l.state->error().value<widgets::PanelError>().message,
                 QStringLiteral("ERP trả về danh sách nhu cầu tuyển dụng chưa hợp lệ."));
        // The two cards loaded earlier are dropped on failure instead of staying under the error.
        QVERIFY(l.state->cards().isEmpty());
    }

    void aPendingCreationOutlivesAReturnToTheForegroundOnly()
    {
        List l(QStringLiteral("quantri"));
        QVERIFY(l.state);
        const PendingNeedRequest request = l.pending();
        l.keep(request);
        QCOMPARE(l.state->pending(), std::optional<PendingNeedRequest>(request));
        QCOMPARE(l.state->addText(), QStringLiteral("Xác nhận nhu cầu đang chờ"));

        // The body is Page before and after the return, so only the larger revision proves that
        // the reload took place.
        const qint64 before = l.d.revision();
        resumeApplication();
        QVERIFY(pumpUntil([&] { return l.d.revision() > before && l.state->body() == Body::Page; }));
        QCOMPARE(l.state->pending(), std::optional<PendingNeedRequest>(request));
        // The dialog opened before the return still hands its request back.
        l.state->keepPending(std::nullopt, request.revision, request.invalidations);
        // An empty request clears the pending one. It was accepted although the revision has moved
        // since its stamp, so a newer revision alone doesn't cut a dialog off from the list.
        QCOMPARE(l.state->pending(), std::nullopt);
        l.keep(request);
        QCOMPARE(l.state->pending(), std::optional<PendingNeedRequest>(request));

        // Unlike the return to the foreground, an invalidation drops the pending request, and the
        // button goes back to its first label.
        l.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return !l.state->pending() && l.state->body() == Body::Page; }));
        QCOMPARE(l.state->addText(), QStringLiteral("Thêm nhu cầu"));
        // A dialog of the old revision no longer reaches the list.
        l.keep(request);
        QCOMPARE(l.state->pending(), std::nullopt);
    }

    void aBranchSwitchLocksTheListForGood()
    {
        List l(QStringLiteral("giamdoc"));
        QVERIFY(l.state);
        QCOMPARE(l.state->body(), Body::Page);
        // Something must be pending before the switch, or its absence afterwards would prove
        // nothing.
        l.keep(l.pending());
        QVERIFY(l.state->pending());
        auto *selection = l.d.g.container->read(managementBranchSelectionProvider.notifier()).get();
        selection->select(l.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(pumpUntil([&] { return l.state->body() == Body::Locked; }));
        QVERIFY(!l.state->pending());
        QVERIFY(l.state->cards().isEmpty());
        // Goes back to no selection, as before the switch. The body should stay as it is, so there
        // is no change to wait for; the events are simply run and the lock checked again.
        selection->select(l.d.session, std::nullopt);
        pumpEvents();
        QCOMPARE(l.state->body(), Body::Locked);
        QVERIFY(l.state->lost());
    }
};

QTEST_MAIN(RecruitmentNeedsStateTest)
#include "recruitment_needs_state_test.moc"
