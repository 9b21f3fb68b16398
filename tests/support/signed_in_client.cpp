/*
 * Builds a test session from a user id and a token label, saves it in an in-memory store, then
 * sets up a REST client and a local database over that store, both for the session's principal.
 * The constructor leans on the header's member order: storage and backend come first because store
 * and config are made from them.
 */
#include "support/signed_in_client.h"

#include "support/wait_for_task.h"

#include <QDateTime>
#include <boost/json/object.hpp>

namespace vudar::testing {

AuthSessionPtr SignedInClient::makeSession(const QString &userId, const QString &token)
{
    const auto text = [](const QString &s) { return boost::json::value(s.toStdString()); };
    boost::json::object user{{"id", text(userId)}, {"workspace_id", "1"}, {"role", "employee"}, {"name", "Nhân viên"}};
    boost::json::object map{
        {"access_token", text(QStringLiteral("access-") + userId + u'-' + token)},
        {"refresh_token", text(QStringLiteral("refresh-") + userId + u'-' + token)},
        {"expires_at", text(QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate))},
        {"user", user},
        {"device_id", "device-1"},
        {"backend_profile", "erp-vxrp"},
    };
    return AuthSession::fromJson(map);
}

SignedInClient::SignedInClient(const QString &userId, TestErp erp)
    : store(storage, BackendProfile::company),
      config(erp == TestErp::onTestOrigin
                 ? AppConfig::forTestingErp(backend.url(QStringLiteral("/api/v1")), backend.wsUrl(QStringLiteral("/api/v1/realtime")))
                 : AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")), backend.wsUrl(QStringLiteral("/api/v1/realtime")),
                                         BackendProfile::company)),
      session(makeSession(userId))
{
    // The store holds the session before the client and the database are built over it; a failed
    // save throws out of the constructor.
    waitForTask(store.saveSession(session));
    client = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(session->principalNamespace()));
    database = std::make_shared<LocalDatabase>(store, session->principalNamespace());
}

// The session member stays as it was, so principal() still names the first user afterwards.
AuthSessionPtr SignedInClient::switchTo(const QString &userId, const QString &token)
{
    AuthSessionPtr other = makeSession(userId, token);
    waitForTask(store.saveSession(other));
    return other;
}

} // namespace vudar::testing
