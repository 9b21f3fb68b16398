// The application's provider graph over the fake backend: the container the start-up host makes
// (the configuration and token store of the company profile), with in-memory secure storage, a
// connectivity the test sets, short authentication limits and a display clock the test moves.
#pragma once

#include "core/config/app_config.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/network/realtime_handshake.h"
#include "core/providers/display_clock.h"
#include "core/providers/startup_providers.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/secure_token_store.h"
#include "runtime/clock.h"
#include "runtime/provider.h"
#include "support/fake_backend.h"
#include "support/provider_test_support.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <boost/json/object.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vudar::testing {

// Connectivity as the test says.
class TestConnectivity : public ConnectivityMonitor {
public:
    std::optional<bool> current() const override { return m_value; }
    void set(std::optional<bool> value)
    {
        m_value = value;
        report(value);
    }

private:
    std::optional<bool> m_value;
};

struct TestUser {
    QString id = QStringLiteral("7");
    QString workspace = QStringLiteral("1");
    QString role = QStringLiteral("employee");
    std::optional<QString> roleCode;
    QString name = QStringLiteral("Nhân viên");
};

inline boost::json::object userMap(const TestUser &user)
{
    boost::json::object map{{"id", user.id.toStdString()},
                            {"workspace_id", user.workspace.toStdString()},
                            {"role", user.role.toStdString()},
                            {"name", user.name.toStdString()}};
    if (user.roleCode)
        map["role_code"] = user.roleCode->toStdString();
    return map;
}

// What the backend answers a sign-in with: tokens named after the user and `token`.
inline boost::json::object sessionAnswer(const TestUser &user, const QString &token = QStringLiteral("t1"))
{
    return boost::json::object{{"access_token", ("access-" + user.id + u'-' + token).toStdString()},
                               {"refresh_token", ("refresh-" + user.id + u'-' + token).toStdString()},
                               {"expires_in", 3600},
                               {"device_id", "device-1"},
                               {"user", userMap(user)}};
}

inline QString api(const QString &path)
{
    return QStringLiteral("/api/v1") + path;
}

struct GraphFixture {
    explicit GraphFixture(std::vector<rt::ProviderOverride> extra = {}, BackendProfile backendProfile = BackendProfile::company,
                          TestErp erp = TestErp::companyOriginOnly)
        : profile(backendProfile),
          config(erp == TestErp::onTestOrigin
                     ? AppConfig::forTestingErp(backend.url(QStringLiteral("/api/v1")),
                                                backend.wsUrl(QStringLiteral("/api/v1/realtime")))
                     : AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                             backend.wsUrl(QStringLiteral("/api/v1/realtime")), profile))
    {
        std::vector<rt::ProviderOverride> overrides{
            rt::overrideWithValue(appConfigProvider, config),
            rt::overrideWithValue(secureTokenStoreProvider, store),
            rt::overrideWithValue(connectivityMonitorProvider, std::shared_ptr<ConnectivityMonitor>(connectivity)),
            rt::overrideWithValue(authControllerLimitsProvider,
                                  AuthControllerLimits{std::chrono::milliseconds(300), std::chrono::milliseconds(300)}),
            rt::overrideWithValue(displayClockSourceProvider, std::shared_ptr<rt::Clock>(clock)),
        };
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<rt::ProviderContainer>(std::move(overrides));
    }

    ~GraphFixture()
    {
        // A derived fixture's answers may read its own members, gone by now: a request still on its
        // way while the events below are pumped gets the fallback instead.
        backend.clearRoutes();
        container->dispose();
        pumpEvents();
    }

    std::shared_ptr<AuthController> auth() { return container->read(authControllerProvider.notifier()); }

    // Answers every capabilities request with `map`.
    void answerCapabilities(const boost::json::object &map)
    {
        backend.on("GET", api(QStringLiteral("/users/me/capabilities")), vudar::testing::Response::json(map));
    }

    // Answers realtime tickets and accepts the inbox socket they name.
    void answerRealtime()
    {
        const QString ticket =
            RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::companyInbox) + u'.' + QString(200, u'k');
        backend.on("POST", api(QStringLiteral("/realtime/ticket")),
                   vudar::testing::Response::json(
                       boost::json::object{{"ticket", ticket.toStdString()},
                                           {"url", backend.wsUrl(QStringLiteral("/inbox-ws")).toString().toStdString()},
                                           {"protocol", "zoviri.realtime.v2"}}));
        backend.onWebSocket(QStringLiteral("/inbox-ws"),
                            vudar::testing::WebSocketAnswer::accept({QStringLiteral("zoviri.realtime.v2")}));
    }

    // The settled authentication state after the restore.
    rt::AsyncValue<AuthSessionPtr> restored() { return waitForSettled(*container, authControllerProvider); }

    // Answers the next password sign-in with `user`'s session and signs in.
    AuthSessionPtr signIn(const TestUser &user, const QString &token = QStringLiteral("t1"))
    {
        restored();
        backend.queue("POST", api(QStringLiteral("/auth/login")), vudar::testing::Response::json(sessionAnswer(user, token)));
        const bool mfa = waitForTask(auth()->signInWithPassword(QStringLiteral("user"), QString(), QStringLiteral("pw")));
        if (mfa)
            return nullptr;
        pumpEvents();
        return sessionOf(container->read(authControllerProvider));
    }

    // Stores `user`'s session directly, as a sign-in made elsewhere would.
    AuthSessionPtr storeSession(const TestUser &user, const QString &token = QStringLiteral("t1"))
    {
        boost::json::object map = sessionAnswer(user, token);
        map["backend_profile"] = profile.key().toStdString();
        AuthSessionPtr session = AuthSession::fromJson(map);
        waitForTask(store.saveSession(session));
        return session;
    }

    BackendProfile profile;
    vudar::testing::FakeBackend backend;
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store{storage, profile};
    AppConfig config;
    std::shared_ptr<TestConnectivity> connectivity = std::make_shared<TestConnectivity>();
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    std::unique_ptr<rt::ProviderContainer> container;
};

} // namespace vudar::testing
