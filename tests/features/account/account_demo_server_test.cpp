// The account page and the distribution settings against the fake server's sample data, as someone
// trying the demo uses them: the other devices of the account, the availability of each kind of
// account, and a director's page settings reloading when another device saves them.

#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "features/account/account_screen_state.h"
#include "features/account/assignment_settings_state.h"
#include "runtime/container_handle.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "support/fake_server/demo_server.h"
#include "support/wait_for_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::DemoServer;
using vudar::testing::demo::ServerOptions;
namespace json = boost::json;

namespace {

// Each call builds a new server from the seed path compiled into the test, so the data rows do not
// share a server object.
std::unique_ptr<DemoServer> startServer()
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 60;
    return std::make_unique<DemoServer>(options);
}

// The order of the members matters. The server comes first because the graph's configuration takes
// its addresses from it, and the handle follows the graph because it is built on the graph's
// container. Destruction runs the other way, so the server outlives everything that talks to it.
struct Demo {
    std::unique_ptr<DemoServer> server = startServer();
    // Points the real provider graph at this server, for plain requests as well as for the
    // realtime socket.
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTesting(server->backend().url(QStringLiteral("/api/v1")),
                                                                server->backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}};
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    QObject host;
    rt::Navigator navigator;
    rt::SnackBars snackBars;

    Demo()
    {
        g.connectivity->set(true);
        // The page states get this host as their parent, and the link attached to it is where they
        // find the navigator and the snack bars.
        rt::HostLink *link = rt::HostLink::attach(&host);
        link->setNavigator(&navigator);
        link->setSnackBars(&snackBars);
    }
    // Left to the member order, the handle would go after the host, the navigator and the snack
    // bars. Resetting it here lets it go while all of them still exist.
    ~Demo() { handle.reset(); }

    // False means that the login is not in the sample data, that the sign-in task returned an
    // error, or that no session is there afterwards.
    bool signIn(const QString &login)
    {
        const demo::DemoUser *user = server->data().userByLogin(login);
        g.restored();
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, user->mfaCode, user->password)))
            return false;
        // The pages depend on the capabilities, so a page opened after this call does not start on
        // ones that are still loading.
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        return sessionOf(g.container->read(authControllerProvider)) != nullptr;
    }

    // What a second client of the same account does: signs in on its own and saves the page.
    bool saveElsewhere(const QString &login, qint64 page)
    {
        const demo::DemoUser *user = server->data().userByLogin(login);
        QNetworkAccessManager manager;
        // Sends one request and blocks until its answer is parsed. The event loop has to be pumped
        // meanwhile, because QNetworkAccessManager makes no progress without it. The HTTP status
        // is not looked at, and json::parse throws if the body is not JSON.
        auto call = [&](QNetworkRequest request, const QByteArray &verb, const json::value &body) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply *reply = manager.sendCustomRequest(request, verb, QByteArray::fromStdString(json::serialize(body)));
            pumpUntil([reply] { return reply->isFinished(); });
            const QByteArray answer = reply->readAll();
            reply->deleteLater();
            return json::parse(answer.toStdString());
        };
        const json::value session = call(QNetworkRequest(server->backend().url(QStringLiteral("/api/v1/auth/login"))), "POST",
                                         json::object{{"identifier", user->login.toStdString()},
                                                      {"login", user->login.toStdString()},
                                                      {"password", user->password.toStdString()},
                                                      {"mfa_code", user->mfaCode.toStdString()},
                                                      {"device_id", "second-device"}});
        const json::value *data = session.as_object().if_contains("data");
        // The tokens may lie inside a data object or at the top level of the answer, and either
        // form is read.
        const json::object &tokens = data && data->is_object() ? data->as_object() : session.as_object();
        const json::value *access = tokens.if_contains("access_token");
        if (!access)
            return false;
        QNetworkRequest request(server->backend().url(QStringLiteral("/api/v1/settings/assignment?surface=erp_pages")));
        request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(std::string(access->as_string())));
        request.setRawHeader("X-VUR-Branch-Crm-Scope", QByteArray::number(server->data().branchId));
        // Both the mode and the single member are values the test looks for on the first device
        // afterwards.
        const json::value saved = call(request, "PATCH",
                                       json::object{{"channel_id", page},
                                                    {"distribution_mode", "least_load"},
                                                    {"member_ids", json::array{7}},
                                                    {"is_active", true}});
        return saved.is_object() && saved.as_object().if_contains("ok") && saved.as_object().at("ok").as_bool();
    }
};

} // namespace

class AccountDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void devicesAndAvailability_data();
    void devicesAndAvailability();
    void aSaveOnAnotherDeviceReloadsTheSettings();
};

// The availability is what the sample data holds at sign-in, and choosable says whether the
// account may change it. The administrator covers the case where it may not.
void AccountDemoServerTest::devicesAndAvailability_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("availability");
    QTest::addColumn<bool>("choosable");
    QTest::newRow("staff") << "nhanvien" << "available" << true;
    QTest::newRow("branch director") << "giamdoc" << "busy" << true;
    QTest::newRow("administrator") << "quantri" << "disabled" << false;
}

void AccountDemoServerTest::devicesAndAvailability()
{
    QFETCH(QString, login);
    QFETCH(QString, availability);
    QFETCH(bool, choosable);
    Demo d;
    QVERIFY(d.signIn(login));
    AccountScreenState state(&d.host);
    state.setContainer(d.handle.get());
    state.componentComplete();
    // The device list and the presence load independently, so the checks below have to wait for
    // both.
    QVERIFY(pumpUntil([&] {
        return !state.sessionsLoading() && state.presenceState() != AccountScreenState::PresenceState::Loading;
    }));
    // This device and the two other sample devices.
    QCOMPARE(state.sessions()->rowCount(), 3);
    QVERIFY(state.hasCurrentDevice());
    QVERIFY(state.canRevokeOthers());
    QCOMPARE(state.presenceState(), AccountScreenState::PresenceState::Known);
    QCOMPARE(state.availability(), availability);
    QCOMPARE(state.availabilityChoosable(), choosable);
    if (choosable) {
        // Picks a value that differs from the current one, so that a real change is asked for: the
        // director goes from busy to available, the staff member from available to busy.
        const QString other = availability == u"busy" ? QStringLiteral("available") : QStringLiteral("busy");
        state.chooseAvailability(other);
        // The flag tells that the request has ended and the value that it took effect, so both are
        // needed.
        QVERIFY(pumpUntil([&] { return !state.updatingAvailability() && state.availability() == other; }));
    }

    state.revokeOthers();
    // The page asks before it signs anything out. The question is a route on the navigator, and
    // popping it with true is the user's consent.
    QVERIFY(pumpUntil([&] { return d.navigator.find(QStringLiteral("revokeConfirmation")).has_value(); }));
    d.navigator.pop(true);
    // Three devices become one, since the current one must stay. Waiting for the loading flag as
    // well makes sure that the count comes from the list read again.
    QVERIFY(pumpUntil([&] { return !state.revoking() && !state.sessionsLoading() && state.sessions()->rowCount() == 1; }));
    QCOMPARE(d.snackBars.text().isEmpty(), false);
}

void AccountDemoServerTest::aSaveOnAnotherDeviceReloadsTheSettings()
{
    Demo d;
    QVERIFY(d.signIn(QStringLiteral("giamdoc")));
    AssignmentSettingsState state(&d.host);
    state.setContainer(d.handle.get());
    state.componentComplete();
    QVERIFY(pumpUntil([&] { return !state.loading(); }));
    QVERIFY2(state.loadError().isNull(), qPrintable(state.loadError().toString()));
    QCOMPARE(state.pages()->rowCount(), 2);
    // The page is chosen by the id the model gives out, as text. The second client later sends the
    // same id as an integer.
    const QString page = state.pages()->index(0).data(PageListModel::PageIdRole).toString();
    state.choosePage(page);
    // Loading may already be over before the choice has any effect, so the staff count is what
    // shows that the chosen page has arrived.
    QVERIFY(pumpUntil([&] { return !state.loading() && state.staffCount() > 0; }));
    // The starting mode differs from the least_load that the second client saves, otherwise the
    // wait further down would prove nothing.
    QCOMPARE(state.mode(), QStringLiteral("online_only"));
    QVERIFY(pumpUntil([&] { return state.hasLiveChannel(); }));
    // The channel is ready before the other device saves.
    QVERIFY(pumpUntil([&] { return d.server->backend().webSockets().size() >= 1; }));
    // Lets events that are still pending run once the socket is seen. A save made too early could
    // be announced before the page listens.
    pumpEvents(20);

    QVERIFY(d.saveElsewhere(QStringLiteral("giamdoc"), page.toLongLong()));
    // Nothing here asks the page to reload, so the new mode has to arrive through the live
    // channel.
    QVERIFY(pumpUntil([&] { return state.mode() == u"least_load"; }));
    // The other device saved exactly one member id.
    QCOMPARE(state.selectedCount(), 1);
    QVERIFY(!state.loading());
}

QTEST_MAIN(AccountDemoServerTest)
#include "account_demo_server_test.moc"
