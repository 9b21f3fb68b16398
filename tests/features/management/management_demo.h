// The management screens against the fake server's sample data: a signed-in account of the
// sample (the administrator "quantri" or the branch director "giamdoc"), a navigator the states
// find through their host, a connectivity the test sets and a management clock it moves.
#pragma once

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/providers/auth_controller.h"
#include "core/providers/graph_fixture.h"
#include "features/management/management_clock.h"
#include "runtime/container_handle.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "support/fake_server/demo_server.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <boost/json/serialize.hpp>

#include <memory>

namespace vudar::testing {

// Sets up a management environment for one test: a fake server with seeded data, a provider graph
// pointed at it, and a host object that carries the navigator and the snack bars. A test
// constructs the struct, calls signIn, and then hands `handle` and `session` to the state it wants
// to examine. Requests travel from the providers to the local server, where requests() looks them
// up afterwards. Construction order matters, because the provider overrides are built from members
// declared ahead of the graph.
inline std::unique_ptr<demo::DemoServer> startManagementServer()
{
    demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 4;
    return std::make_unique<demo::DemoServer>(options);
}

struct ManagementDemo {
    std::unique_ptr<demo::DemoServer> server = startManagementServer();
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>(QDateTime(QDate(2027, 1, 1), QTime(3, 0), Qt::UTC));
    // While set, the management client's branch reader throws: a failure that is no ApiFailure.
    std::shared_ptr<bool> readerBroken = std::make_shared<bool>(false);
    // Read while g is being built, so changing it later does not add the breakable reader.
    // readerBroken is the switch that can be flipped afterwards.
    bool breakableReader;
    // Further seams the test replaces.
    std::vector<rt::ProviderOverride> extraOverrides;
    // overrides() runs here, during member initialisation, and reads server, clock, readerBroken,
    // breakableReader and extraOverrides. Those must stay declared above g, since members are
    // initialised in declaration order.
    GraphFixture g{overrides()};
    QObject host;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    std::unique_ptr<rt::ContainerHandle> handle;
    AuthSessionPtr session;

    explicit ManagementDemo(bool breakable = false, std::vector<rt::ProviderOverride> extra = {})
        : breakableReader(breakable), extraOverrides(std::move(extra))
    {
        g.connectivity->set(true);
        rt::HostLink *link = rt::HostLink::attach(&host);
        link->setNavigator(&navigator);
        link->setSnackBars(&snackBars);
    }
    ~ManagementDemo()
    {
        // The handle goes while the container, navigator and host still exist, and the pump then
        // runs work already queued before they are destroyed.
        handle.reset();
        pumpEvents();
    }

    std::vector<rt::ProviderOverride> overrides()
    {
        std::vector<rt::ProviderOverride> list{
            rt::overrideWithValue(appConfigProvider, AppConfig::forTestingErp(server->backend().url(QStringLiteral("/api/v1")),
                                                                              server->backend().wsUrl(QStringLiteral("/api/v1/realtime")))),
            rt::overrideWithValue(managementClockProvider, std::shared_ptr<rt::Clock>(clock))};
        if (breakableReader) {
            std::shared_ptr<bool> broken = readerBroken;
            // The regular API is built first and its client and config are reused; what changes is
            // the branch reader. The flag is shared and read on each call, so a test can break the
            // reader after the API exists.
            list.push_back(rt::overrideWith(managementApiProvider, [broken](rt::Ref &ref) {
                const ErpManagementApiPtr real = build::managementApi(ref);
                rt::ProviderContainer *container = &ref.container();
                return std::make_shared<ErpManagementApi>(
                    real->client(), real->config(), [broken, container](const AuthSessionPtr &session) -> std::optional<ManagementBranchChoice> {
                        if (*broken)
                            throw std::runtime_error("Bộ đọc chi nhánh hỏng.");
                        return session ? container->read(managementBranchSelectionProvider.notifier())->forOwner(session) : std::nullopt;
                    });
            }));
        }
        for (const rt::ProviderOverride &extra : extraOverrides)
            list.push_back(extra);
        return list;
    }

    bool signIn(const QString &login)
    {
        const demo::DemoUser *user = server->data().userByLogin(login);
        g.restored();
        // A task result that converts to true counts as a failed sign-in. The null check comes
        // first, so an unknown login returns false without being dereferenced.
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, user->mfaCode, user->password)))
            return false;
        pumpEvents();
        session = sessionOf(g.container->read(authControllerProvider));
        // A second signIn keeps the same handle, so a state that already holds it sees the account
        // change in its own container, while `session` moves on to the new account.
        if (!handle)
            handle = std::make_unique<rt::ContainerHandle>(*g.container);
        return session != nullptr;
    }
    ErpManagementApiPtr api() { return g.container->read(managementApiProvider); }
    void invalidateAccess() { g.container->read(managementAccessRevisionProvider.notifier())->invalidate(); }
    qint64 revision() { return g.container->read(managementAccessRevisionProvider); }
    // The next management answers of the sample server break one rule.
    void breakNext(const char *rule, int count = 1)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(server->backend().url(QStringLiteral("/__control/management")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.post(
            request, QByteArray::fromStdString(boost::json::serialize(boost::json::object{{"break", rule}, {"count", count}})));
        // Waits for the control request to finish, so the rule is in place before the caller
        // triggers the request it should break.
        QVERIFY(pumpUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
    }
    static QString erp(const QString &path) { return QStringLiteral("/api/erp-mobile/v1/management") + path; }
    QList<RecordedRequest> requests(const QString &path, QByteArrayView method = {}) const
    {
        return server->backend().requestsTo(erp(path), method);
    }
};

} // namespace vudar::testing
