// A signed-in REST client of the company profile talking to a fake backend, for repository tests.
#pragma once

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "support/fake_backend.h"

#include <memory>

namespace vudar::testing {

// Whether a test configuration serves the ERP's paths from the test backend too.
enum class TestErp { companyOriginOnly, onTestOrigin };

class SignedInClient {
public:
    // Signs `userId` of workspace "1" in and builds a client bound to that principal.
    explicit SignedInClient(const QString &userId = QStringLiteral("7"),
                            TestErp erp = TestErp::companyOriginOnly);

    FakeBackend backend;
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store;
    AppConfig config;
    AuthSessionPtr session;
    std::shared_ptr<ApiClient> client;
    // The principal's local database (opened on first use).
    std::shared_ptr<LocalDatabase> database;

    // Stores a session of `userId` (a new sign-in: new tokens, so a new credential generation),
    // without touching the client; returns it.
    AuthSessionPtr switchTo(const QString &userId, const QString &token = QStringLiteral("again"));
    QString principal() const { return session->principalNamespace(); }
    // "/api/v1" followed by the path: where the backend receives a client path.
    static QString api(const QString &path) { return QStringLiteral("/api/v1") + path; }

    static AuthSessionPtr makeSession(const QString &userId, const QString &token = QStringLiteral("first"));
};

} // namespace vudar::testing
