// Feeds through the real provider graph and the fake backend: the read scopes taken from the
// verified capabilities, the branch director's empty notifications feed, the pending lead to
// open, the personal Zalo principal and the push service's questions to the graph.

#include "core/providers/capabilities_providers.h"
#include "core/providers/feed_providers.h"
#include "core/providers/lead_navigation.h"
#include "core/providers/personal_zalo_providers.h"
#include "core/providers/push_service_provider.h"
#include "core/providers/graph_fixture.h"

#include <QTest>

// Lets the test tables carry JSON objects as a column, since the rows are stored as QVariant. It
// stands outside the namespaces because the macro needs global scope.
Q_DECLARE_METATYPE(boost::json::object)

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// A list answer that names the scope it was asked for.
Response echoScope(const RecordedRequest &request)
{
    // An empty list is enough, as the tests look at the scope in the request. toStdString() is
    // needed because Boost.JSON does not take a QString.
    return Response::json(json::object{{"data", json::array{}},
                                       {"meta", json::object{{"scope", request.queryValue(QStringLiteral("scope")).toStdString()}}}});
}

// Unlike the list answer, the dashboard carries its scope inside data and not in meta.
Response dashboardEcho(const RecordedRequest &request)
{
    return Response::json(json::object{
        {"ok", true}, {"data", json::object{{"scope", request.queryValue(QStringLiteral("scope")).toStdString()}}}});
}

// Both fields matter. The "no grant" row below also has view_workspace set, but with read_scope
// "assigned" it gets the narrow scope.
const json::object workspaceReader{{"view_workspace", true}, {"read_scope", "workspace"}};

json::object personalZaloGrant()
{
    return json::object{{"personal_zalo", json::object{{"version", 1}, {"read_only", true}, {"scope", "assigned"},
                                                       {"sync", "scoped_replay_v1"}}}};
}

// The push service's callbacks as the graph gives them, over one build of this provider.
inline const rt::Provider<PushSessionQueries> callbacksProbe{[](rt::Ref &ref) { return pushServiceCallbacks(ref); }};

} // namespace

// Every test here builds its own GraphFixture, and most prepare the backend's answers before
// signing in, because signing in can start the capabilities read at once.
class FeedProvidersTest : public QObject {
    Q_OBJECT

private slots:
    // The narrow scope has a different name on each route, hence two expected columns: without the
    // grant the conversations list asks for "assigned" and the dashboard for "personal". With it
    // both ask for "workspace".
    void conversationReadScope_data()
    {
        QTest::addColumn<json::object>("capabilities");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("report");
        QTest::newRow("workspace reader") << workspaceReader << "workspace" << "workspace";
        QTest::newRow("no grant") << json::object{{"view_workspace", true}, {"read_scope", "assigned"}} << "assigned"
                                  << "personal";
    }

    void conversationReadScope()
    {
        QFETCH(json::object, capabilities);
        QFETCH(QString, list);
        QFETCH(QString, report);
        GraphFixture g;
        g.answerCapabilities(capabilities);
        g.backend.on("GET", api(QStringLiteral("/conversations")), echoScope);
        g.backend.on("GET", api(QStringLiteral("/analytics/dashboard")), dashboardEcho);
        g.signIn({.id = QStringLiteral("7")});
        // The feeds are read only after the capabilities are in. Earlier, the list would go out
        // with the narrow scope first, as listFollowsTheGrantWhenItArrives shows.
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        waitForData(*g.container, conversationsProvider(ConversationQuery()));
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/conversations"))).last().queryValue(QStringLiteral("scope")), list);
        // The provider's argument is the number of days and reaches the server as the days
        // parameter, here "7".
        waitForData(*g.container, dashboardProvider(7));
        const auto dashboard = g.backend.requestsTo(api(QStringLiteral("/analytics/dashboard"))).last();
        QCOMPARE(dashboard.queryValue(QStringLiteral("scope")), report);
        QCOMPARE(dashboard.queryValue(QStringLiteral("days")), QStringLiteral("7"));
    }

    // A list built before the capabilities were known is read again once they grant more.
    void listFollowsTheGrantWhenItArrives()
    {
        GraphFixture g;
        // Holding the capabilities before signing in makes sure that the list is built while the
        // grants are still unknown.
        auto held = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        g.backend.on("GET", api(QStringLiteral("/conversations")), echoScope);
        g.signIn({.id = QStringLiteral("7")});
        auto keep = g.container->listen(conversationsProvider(ConversationQuery()), [](const auto &) {});
        // The first list request has to be out before the capabilities are released, or there
        // would be just one request, already with the wide scope.
        QVERIFY(pumpUntil([&] { return !g.backend.requestsTo(api(QStringLiteral("/conversations"))).isEmpty(); }));
        // The capabilities come bare here, without the data wrapper that other answers use. Both
        // forms are read.
        held->respond(Response::json(workspaceReader));
        // The subscription above keeps the list built, so the new grant alone causes the second
        // request and nobody has to ask again.
        QVERIFY(pumpUntil([&] { return g.backend.requestsTo(api(QStringLiteral("/conversations"))).size() == 2; }));
        const auto lists = g.backend.requestsTo(api(QStringLiteral("/conversations")));
        // Unknown capabilities count as the narrow scope, so the list starts with "assigned" and
        // widens to "workspace" once that is granted.
        QCOMPARE(lists.first().queryValue(QStringLiteral("scope")), QStringLiteral("assigned"));
        QCOMPARE(lists.last().queryValue(QStringLiteral("scope")), QStringLiteral("workspace"));
    }

    // Signed out, every feed settles (a client bound to nobody refuses) and nothing is asked.
    void everyFeedSettlesWhenSignedOut()
    {
        GraphFixture g;
        g.restored();
        const QString id = QStringLiteral("31");
        // Settled means data or an error, and either will do here. A feed that stayed loading
        // without a session would leave its screen waiting forever.
        waitForSettled(*g.container, conversationsProvider(ConversationQuery()));
        waitForSettled(*g.container, messagesProvider(id));
        waitForSettled(*g.container, conversationNotesProvider(id));
        waitForSettled(*g.container, inboxFilterOptionsProvider);
        waitForSettled(*g.container, employeesProvider);
        waitForSettled(*g.container, vudarProvider(LeadListQuery()));
        waitForSettled(*g.container, lead360Provider(id));
        waitForSettled(*g.container, dashboardProvider(30));
        waitForSettled(*g.container, leadAnalyticsProvider(30));
        waitForSettled(*g.container, staffAnalyticsProvider(StaffAnalyticsKey()));
        waitForSettled(*g.container, notificationsProvider);
        // Counts requests to every route, so a single feed that asked the server would show up
        // here.
        QCOMPARE(g.backend.requestCount(), 0);
    }

    void branchDirectorGetsAnEmptyNotificationsFeed()
    {
        GraphFixture g;
        g.answerCapabilities(json::object{});
        // The capabilities answer is empty, so the role code given at sign-in is what marks this
        // user as a branch director.
        g.signIn({.id = QStringLiteral("7"), .role = QStringLiteral("director"), .roleCode = QStringLiteral("branch_director")});
        const NotificationFeed feed = waitForData(*g.container, notificationsProvider);
        QVERIFY(feed.items.empty());
        QCOMPARE(feed.unreadCount, 0);
        QVERIFY(!feed.fromSnapshot);
        // The empty feed is made without asking. An empty list from the server would look the same
        // in the checks above, so the absence of a request is what tells the two apart.
        QVERIFY(g.backend.requestsTo(api(QStringLiteral("/notifications"))).isEmpty());
    }

    void staffNotificationsFeedAsksTheServer()
    {
        GraphFixture g;
        g.answerCapabilities(json::object{});
        // The list is empty while the unread count is 4, so the count expected below can only be
        // the server's own number and not one worked out from the items.
        g.backend.on("GET", api(QStringLiteral("/notifications")),
                     Response::json(json::object{{"data", json::array{}}, {"meta", json::object{{"unread_count", 4}}}}));
        // A staff feed can also read the internal notifications, so that route is given an empty
        // answer that adds nothing to the count.
        g.backend.on("GET", api(QStringLiteral("/internal/notifications")),
                     Response::json(json::object{{"ok", true}, {"data", json::array{}}}));
        g.signIn({.id = QStringLiteral("7")});
        const NotificationFeed feed = waitForData(*g.container, notificationsProvider);
        QCOMPARE(feed.unreadCount, 4);
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/notifications"))).size(), 1);
    }

    void leadNavigation()
    {
        GraphFixture g;
        g.answerCapabilities(json::object{});
        g.signIn({.id = QStringLiteral("7")});
        // The subscription keeps the navigation built between the calls, so the pending lead lasts
        // from open() to the next read.
        auto keep = g.container->listen(leadNavigationProvider, [](const auto &) {});
        const auto navigation = g.container->read(leadNavigationProvider.notifier());
        // The id is trimmed before it is stored: "  42 " is read back as "42".
        navigation->open(QStringLiteral("  42 "));
        QCOMPARE(g.container->read(leadNavigationProvider), std::optional<QString>(u"42"_qs));
        // A blank id trims to nothing and clears the pending lead instead of leaving 42 in place.
        navigation->open(QStringLiteral("   "));
        QCOMPARE(g.container->read(leadNavigationProvider), std::nullopt);

        navigation->open(QStringLiteral("42"));
        // take() returns the pending lead and clears it, so the first call gives "42" and the
        // second nothing. That way one request opens its lead once.
        QCOMPARE(navigation->take(), std::optional<QString>(u"42"_qs));
        QCOMPARE(navigation->take(), std::nullopt);

        // Another principal drops a pending request.
        navigation->open(QStringLiteral("43"));
        g.signIn({.id = QStringLiteral("8")});
        // Read straight after the sign-in without turning the event loop, so user 8 cannot see
        // user 7's lead even for one turn.
        QCOMPARE(g.container->read(leadNavigationProvider), std::nullopt);
    }

    // The principal is given only when both conditions hold: the company backend and the grant.
    // Each of the other two rows takes away one of them.
    void personalZaloPrincipal_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("given");
        QTest::newRow("granted on the company backend") << true << true << true;
        QTest::newRow("not granted") << true << false << false;
        QTest::newRow("granted on the account system") << false << true << false;
    }

    void personalZaloPrincipal()
    {
        QFETCH(bool, company);
        QFETCH(bool, granted);
        QFETCH(bool, given);
        GraphFixture g({}, company ? BackendProfile::company : BackendProfile::zoviri);
        g.answerCapabilities(granted ? personalZaloGrant() : json::object{});
        auto keep = g.container->listen(personalZaloPrincipalProvider, [](const auto &) {});
        const AuthSessionPtr session = g.signIn({.id = QStringLiteral("7")});
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        // The capabilities have settled, but providers that depend on them may need another turn
        // to pass the result on.
        pumpEvents();
        // The value is the namespace of the session's principal and not the bare user id, so it
        // can serve as the key of the repository below.
        QCOMPARE(g.container->read(personalZaloPrincipalProvider),
                 given ? std::optional<QString>(session->principalNamespace()) : std::nullopt);
        if (given) {
            const PersonalZaloRepository zalo = g.container->read(personalZaloRepositoryProvider(session->principalNamespace()));
            QCOMPARE(zalo.userId(), QStringLiteral("7"));
        }

        // A reload of the same grants keeps the threads open.
        int heard = 0;
        // Without fireImmediately this listener is not told the present value, so heard counts
        // changes alone.
        auto counting = g.container->listen(personalZaloPrincipalProvider, [&heard](const auto &) { ++heard; });
        // Set up after the first read has been answered, so it is the reload that gets caught and
        // stays pending.
        auto held = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(held->waitForRequest());
        pumpEvents();
        // Checked while the reload is still unanswered: a capabilities read in progress must not
        // take the principal away.
        QCOMPARE(g.container->read(personalZaloPrincipalProvider).has_value(), given);
        held->respond(Response::json(granted ? personalZaloGrant() : json::object{}));
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        pumpEvents();
        // Neither the pending reload nor the equal answer may notify. If a granted principal went
        // to nothing and came back, heard would be 2.
        QCOMPARE(heard, 0);
    }

    void pushServiceQuestions()
    {
        GraphFixture g;
        // Held so that the callbacks can first be asked while the capabilities are unknown.
        auto held = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        const AuthSessionPtr session = g.signIn({.id = QStringLiteral("7"), .role = QStringLiteral("director"),
                                                 .roleCode = QStringLiteral("branch_director")});
        // The same callbacks are kept for the whole test and asked again after each change, so
        // their answers have to come from the graph at the time of the call and not from when they
        // were made.
        const PushSessionQueries callbacks = g.container->read(callbacksProbe);

        // Capabilities not known yet.
        QCOMPARE(callbacks.directorTaskPushBranch(session), (DirectorTaskPushGrant{std::nullopt, false}));
        QVERIFY(!callbacks.branchAttendancePushesAllowed(session));
        QCOMPARE(callbacks.verifiedInternalBranch(session), std::nullopt);

        QVERIFY(held->waitForRequest());
        held->respond(Response::json(json::object{{"role_code", "branch_director"},
                                                  {"smart_attendance_push_registration", true},
                                                  {"branch_internal_read", true},
                                                  {"branch_internal_branch_id", 5},
                                                  {"branch_internal_tasks", true},
                                                  {"branch_internal_task_push", true},
                                                  {"branch_internal_task_push_registration", true}}));
        QVERIFY(pumpUntil([&] { return g.container->read(verifiedCapabilitiesProvider).has_value(); }));
        // The branch number 5 from the answer now comes back, with the second value true. Nothing
        // was rebuilt by the test in between.
        QCOMPARE(callbacks.directorTaskPushBranch(session), (DirectorTaskPushGrant{5, true}));
        QVERIFY(callbacks.branchAttendancePushesAllowed(session));
        QCOMPARE(callbacks.verifiedInternalBranch(session), std::optional<qint64>(5));

        // A session that is no longer the current one.
        const AuthSessionPtr other = g.storeSession({.id = QStringLiteral("8")});
        // The grants held by the graph belong to user 7, so a session of user 8 must not receive
        // branch 5 although the capabilities are known.
        QCOMPARE(callbacks.directorTaskPushBranch(other), (DirectorTaskPushGrant{std::nullopt, true}));
        QVERIFY(!callbacks.branchAttendancePushesAllowed(other));
        QCOMPARE(callbacks.verifiedInternalBranch(other), std::nullopt);

        // The provider that asked is gone.
        g.container->invalidate(callbacksProbe);
        // Reading again builds the probe anew, so the callbacks kept by the test belong to a build
        // that is over.
        g.container->read(callbacksProbe);
        // User 7's session and capabilities have not been touched, so only the end of the asking
        // provider explains the change. The callbacks then answer as if nothing were known instead
        // of using a Ref that is no longer valid.
        QCOMPARE(callbacks.directorTaskPushBranch(session), (DirectorTaskPushGrant{std::nullopt, false}));
        QVERIFY(!callbacks.branchAttendancePushesAllowed(session));
    }
};

// No display is needed, since the feeds are tested through providers and the fake backend without
// any window.
QTEST_GUILESS_MAIN(FeedProvidersTest)
#include "feed_providers_test.moc"
