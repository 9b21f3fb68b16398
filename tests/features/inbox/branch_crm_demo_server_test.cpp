// The branch CRM against the fake server's sample data, signed in as the branch director: a
// reply whose answer is lost on the way is sent again with the same client message id and is
// stored exactly once; the branch lists answer for the director's two branches.

#include "core/branch_crm/branch_crm_providers.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/management/management_branch_selection.h"
#include "features/inbox/crm/branch_crm_detail_state.h"
#include "support/fake_server/demo_server.h"

#include <QNetworkAccessManager>
#include <boost/json/serialize.hpp>
#include <QNetworkReply>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::ConversationRow;
using vudar::testing::demo::DemoServer;
using vudar::testing::demo::ServerOptions;
namespace json = boost::json;

namespace {

// The seed path is a macro set by the build. A Demo starts its own server from it, so a reply
// stored by one test is not in the data of the other.
std::unique_ptr<DemoServer> startServer()
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 80;
    return std::make_unique<DemoServer>(options);
}

// The order of the members matters: g takes its URLs from server, and handle wraps the container
// of g. Destruction runs the other way, so the subscriptions in keep go first and the server last.
struct Demo {
    std::unique_ptr<DemoServer> server = startServer();
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTesting(server->backend().url(QStringLiteral("/api/v1")),
                                                                server->backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}};
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    std::vector<rt::Subscription> keep;

    // The login and password come from the server's own data, so they follow the seed. A truthy
    // result from waitForTask() is an error here and ends in false. A finished sign-in is not
    // enough: the branch scope arrives later, so the method waits for it as well.
    bool signInAsDirector()
    {
        const auto *user = server->data().userByLogin(QStringLiteral("giamdoc"));
        g.restored();
        // Held in keep, the subscription lasts as long as the fixture, so the scope stays listened
        // to through the sign-in and later branch changes.
        keep.push_back(g.container->listen(branchCrmScopeProvider, [](const auto &) {}));
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, QString(), user->password)))
            return false;
        return pumpUntil([&] { return g.container->read(branchCrmScopeProvider).has_value(); });
    }
    // Dereferences an optional, so it needs a signInAsDirector() that returned true.
    BranchCrmScope scope() { return *g.container->read(branchCrmScopeProvider); }
    // Sends an instruction to the fake server itself, outside the app's own client. It returns
    // after the reply has finished, so the instruction is in force before the test's next request.
    void control(const json::object &body)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(server->backend().url(QStringLiteral("/__control/branch-crm")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.post(request, QByteArray::fromStdString(json::serialize(body)));
        QVERIFY(pumpUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
    }
};

} // namespace

class BranchCrmDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void replyStoredOnceAcrossADroppedAnswer()
    {
        Demo d;
        QVERIFY(d.signInAsDirector());
        ConversationRow *row = nullptr;
        // Takes the first conversation of channel 11 whose customer wrote within the last hour by
        // the server's clock; the composer is expected to be open for it.
        for (ConversationRow &r : d.server->data().conversations)
            if (!row && r.channel->id == u"11" && r.lastCustomerInboundAt > d.server->now().addSecs(-3600))
                row = &r;
        QVERIFY(row);
        // The state is used without QML, so the test does what the engine would: it sets the
        // container and the properties first and calls componentComplete() last, which starts the
        // loading with all of them in place.
        inbox::BranchCrmDetailState state;
        state.setContainer(d.handle.get());
        state.setScopeMap(branchCrmScopeToVariant(d.scope()));
        state.setSection(QStringLiteral("inbox"));
        state.setRecordId(row->id);
        state.componentComplete();
        QVERIFY(pumpUntil([&] { return state.status() == u"ready"; }));
        QVERIFY(state.composerShown());

        // A count of 1 breaks one answer, so the first send fails for the app and the second gets
        // through.
        d.control(json::object{{"break", "drop"}, {"count", 1}});
        state.setDraft(QStringLiteral("Chào anh, em gọi lại ngay ạ"));
        state.sendReply();
        QVERIFY(pumpUntil([&] { return !state.sending() && !state.replyError().isEmpty(); }));
        // Read between the two sends: pendingSend() is empty once the reply has succeeded, and the
        // id could no longer be taken from it.
        const QString id = state.pendingSend()->clientMessageId;
        state.sendReply();
        QVERIFY(pumpUntil([&] { return !state.sending() && state.status() == u"ready" && !state.pendingSend(); }));
        QCOMPARE(state.replyError(), QString());
        QCOMPARE(state.draft(), QString());

        int stored = 0;
        // Looks in the server's own data and not in the app's list, where a duplicate might be
        // merged. Messages without a textual client id count as 0. A total of 0 would mean a lost
        // reply, 2 a reply stored twice.
        for (const json::object &message : d.server->data().messages(*row)) {
            const json::value *sent = message.if_contains("client_message_id");
            stored += sent && sent->is_string() && QString::fromUtf8(sent->get_string().c_str()) == id ? 1 : 0;
        }
        QCOMPARE(stored, 1);
    }

    // The director's second branch, chosen in the management selector, answers with its own rows.
    void secondBranch()
    {
        Demo d;
        QVERIFY(d.signInAsDirector());
        const BranchCrmScope first = d.scope();
        const ConversationPage home = waitForTask(d.g.container->read(branchCrmApiProvider)->inboxPage(first, ConversationQuery()));
        QVERIFY(!home.items.isEmpty());
        const auto selection = d.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(sessionOf(d.g.container->read(authControllerProvider)), ManagementBranchChoice{4, QStringLiteral("Chi nhánh VSIP"), false});
        // The scope follows the selection through the event loop. Asking for the page before it
        // has reached branch 4 would still use the first branch.
        QVERIFY(pumpUntil([&] { return d.scope().branchId == 4; }));
        const ConversationPage other = waitForTask(d.g.container->read(branchCrmApiProvider)->inboxPage(d.scope(), ConversationQuery()));
        QVERIFY(!other.items.isEmpty());
        // The check for rows above keeps this loop from passing on an empty page. A missing page
        // name becomes an empty string and fails the comparison.
        for (const Conversation &c : other.items)
            QCOMPARE(c->pageName.value_or(QString()), QStringLiteral("Tuyển dụng KCN VSIP"));
    }
};

// No window is opened here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(BranchCrmDemoServerTest)
#include "branch_crm_demo_server_test.moc"
