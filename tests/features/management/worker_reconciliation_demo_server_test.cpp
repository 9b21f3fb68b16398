// The identity reconciliation list over the fake server's sample data: its chips with counts, the
// cards, a kind chosen, an answer that breaks its page's rules, and who may see it.

#include "features/management/workers/worker_reconciliation_state.h"
#include "management_demo.h"
#include "shared/widgets/panels/panels.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Runs the reconciliation list's state against the fake server, with chip labels and cards read
// the way a view would get them. Reconciliation signs in, hands over container and session, starts
// the load and waits for it; tests then choose a kind, spoil an answer, cut the connection or
// change account, and compare the body that results. A body of Denied or Failed also ends the
// wait, so the fixture being ready does not mean that a page is shown.
struct Reconciliation {
    ManagementDemo d;
    std::unique_ptr<ManagementWorkerReconciliationState> state;

    explicit Reconciliation(const QString &login)
    {
        if (!d.signIn(login))
            return;
        state = std::make_unique<ManagementWorkerReconciliationState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->componentComplete();
        settle();
    }
    // The state goes first and the event loop runs once more while the demo is still alive to
    // receive what was queued.
    ~Reconciliation()
    {
        state.reset();
        pumpEvents();
    }
    bool settle() { return pumpUntil([this] { return state->body() != ManagementWorkerReconciliationState::Body::Loading; }); }
    // Reads the labels through the model's role, so the counts are checked as part of the text
    // shown.
    QStringList chipLabels() const
    {
        QStringList out;
        for (int i = 0; i < state->chips()->rowCount(); ++i)
            out << state->chips()->data(state->chips()->index(i), widgets::ChoiceListModel::LabelRole).toString();
        return out;
    }
};

} // namespace

class WorkerReconciliationDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The chips must add up: 1 + 0 + 1 + 2 gives the 4 of the first chip, and a kind with no cases
    // keeps its chip with (0). All four cases fit on one page, hence no pager.
    void chipsCountEachKind()
    {
        Reconciliation r(QStringLiteral("quantri"));
        QVERIFY(r.state);
        QCOMPARE(r.state->body(), ManagementWorkerReconciliationState::Body::Page);
        QCOMPARE(r.chipLabels(), (QStringList{QStringLiteral("Tất cả (4)"), QStringLiteral("Thiếu chi nhánh hồ sơ (1)"),
                                              QStringLiteral("Thiếu chi nhánh tài liệu (0)"), QStringLiteral("Thiếu cả hai chi nhánh (1)"),
                                              QStringLiteral("Chi nhánh không khớp (2)")}));
        QCOMPARE(r.state->cases().size(), 4);
        const QVariantMap second = r.state->cases().at(1).toMap();
        QCOMPARE(second.value(QStringLiteral("title")).toString(), QStringLiteral("Hồ sơ lao động #710"));
        QCOMPARE(second.value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("Thiếu chi nhánh hồ sơ\nTài liệu #9110\nChi nhánh tài liệu #4"));
        QVERIFY(!r.state->pagerShown());

        r.state->chooseKind(QStringLiteral("conflicting_owner"));
        QVERIFY(r.settle());
        QCOMPARE(r.state->cases().size(), 2);
        // The kind goes to the server as a query value, so the two cases are the server's answer
        // and not a local filter over the four loaded before.
        QCOMPARE(r.d.server->backend().requests().last().queryValue(QStringLiteral("classification")), QStringLiteral("conflicting_owner"));
    }

    void anAnswerThatBreaksItsRulesIsRefused()
    {
        Reconciliation r(QStringLiteral("quantri"));
        QVERIFY(r.state);
        r.d.breakNext("counts");
        r.state->chooseKind(QStringLiteral("missing_both"));
        QVERIFY(r.settle());
        QCOMPARE(r.state->body(), ManagementWorkerReconciliationState::Body::Failed);
        QCOMPARE(r.state->error().value<widgets::PanelError>().message, QStringLiteral("Dữ liệu đối soát từ ERP không hợp lệ."));
        r.state->refresh();
        // Waits for the page itself, because settle() accepts any body but Loading and could be
        // content with the Failed one left from before.
        QVERIFY(pumpUntil([&] { return r.state->body() == ManagementWorkerReconciliationState::Body::Page; }));
        // One case, as the chip for this kind counted: the chosen kind outlives both the refused
        // answer and the refresh.
        QCOMPARE(r.state->cases().size(), 1);
    }

    void onlyACompanyAdministrator()
    {
        Reconciliation r(QStringLiteral("giamdoc"));
        QVERIFY(r.state);
        QCOMPARE(r.state->body(), ManagementWorkerReconciliationState::Body::Denied);
        QVERIFY(!r.state->refreshShown());

        // A second demo with its own sign-in. The page comes back by itself once the connection
        // returns, with no call to refresh(), and then gives way to Denied when the account
        // changes under the open state.
        Reconciliation admin(QStringLiteral("quantri"));
        QVERIFY(admin.state);
        admin.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return admin.state->body() == ManagementWorkerReconciliationState::Body::Offline; }));
        admin.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return admin.state->body() == ManagementWorkerReconciliationState::Body::Page; }));
        QVERIFY(admin.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return admin.state->body() == ManagementWorkerReconciliationState::Body::Denied; }));
    }
};

QTEST_MAIN(WorkerReconciliationDemoServerTest)
#include "worker_reconciliation_demo_server_test.moc"
