// A REST client wired to the fake backend through a loopback configuration, with its sessions in
// in-memory secure storage.
#pragma once

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/secure_token_store.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"

#include <boost/json/object.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace vudar::testing {

// The defaults describe a complete session, so a test names only the fields it cares about.
// Identifiers are plain text and unchecked here, which lets a test ask for a bad one such as
// workspace "abc".
struct SessionSpec {
    BackendProfile profile = BackendProfile::zoviri;
    QString workspace = QStringLiteral("1");
    QString user = QStringLiteral("42");
    QString access = QStringLiteral("acc-1");
    QString refresh = QStringLiteral("ref-1");
    QString device = QStringLiteral("dev-1");
    QString role = QStringLiteral("employee");
    std::optional<QString> generation;
};

inline boost::json::object sessionMap(const SessionSpec &spec)
{
    boost::json::object user;
    user["id"] = spec.user.toStdString();
    user["workspace_id"] = spec.workspace.toStdString();
    user["name"] = "Chi";
    user["role"] = spec.role.toStdString();
    user["role_code"] = spec.role.toStdString();
    boost::json::object map;
    map["access_token"] = spec.access.toStdString();
    map["refresh_token"] = spec.refresh.toStdString();
    map["expires_at"] = "2030-01-01T00:00:00Z";
    map["user"] = user;
    map["device_id"] = spec.device.toStdString();
    map["backend_profile"] = spec.profile.key().toStdString();
    // Without a generation the key is left out altogether, rather than written as null or as empty
    // text.
    if (spec.generation)
        map["session_generation"] = spec.generation->toStdString();
    return map;
}

inline AuthSessionPtr makeSession(const SessionSpec &spec = {})
{
    return AuthSession::fromJson(sessionMap(spec));
}

// The ApiFailure a task ended with, or nothing when it succeeded.
template <typename T>
std::optional<ApiFailure> failureOf(QCoro::Task<T> task)
{
    try {
        // Just ApiFailure is turned into a value. Another exception leaves through waitForTask and
        // fails the test that called.
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// Member order matters: storage is built before the store that takes it, and the backend before
// the config that asks it for its addresses. A storeProfile differing from profile gives a client
// whose store belongs to another profile.
struct ClientFixture {
    explicit ClientFixture(BackendProfile profile = BackendProfile::zoviri, std::optional<BackendProfile> storeProfile = {})
        : storage(std::make_shared<InMemorySecureStorage>()), store(storage, storeProfile.value_or(profile)),
          config(AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                       backend.wsUrl(QStringLiteral("/api/v1/realtime")), profile))
    {
    }

    // Each call builds a separate client on the same config and store, so a test can dispose one
    // and go on with a second.
    std::unique_ptr<ApiClient> client(ApiClientOptions options = {}) const
    {
        return std::make_unique<ApiClient>(config, store, std::move(options));
    }

    // Returns the session it wrote, which a test can later pass to the store as the one to
    // replace.
    AuthSessionPtr save(const SessionSpec &spec)
    {
        AuthSessionPtr session = makeSession(spec);
        waitForTask(store.saveSession(session));
        return session;
    }

    AuthSessionPtr stored() const { return waitForTask(store.readSession()); }

    static QString api(const QString &path) { return QStringLiteral("/api/v1") + path; }

    FakeBackend backend;
    std::shared_ptr<InMemorySecureStorage> storage;
    SecureTokenStore store;
    AppConfig config;
};

} // namespace vudar::testing
