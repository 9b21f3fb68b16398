// A branch director (or another user) signed in on the company ERP profile, whose management
// client talks to the fake backend, with a branch selection the test sets by hand.
#pragma once

#include "core/management/erp_management_api.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/secure_token_store.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"

#include <QDateTime>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar::testing {

// The frame's protected steps, opened for the tests of the frame itself.
class ManagementFrame : public ErpManagementApi {
public:
    using ErpManagementApi::ErpManagementApi;
    using ErpManagementApi::readPrivateFile;
    using ErpManagementApi::request;
};

struct ManagementUser {
    QString id = QStringLiteral("7");
    QString workspace = QStringLiteral("1");
    QString role = QStringLiteral("director");
    std::optional<QString> roleCode = QStringLiteral("branch_director");
    QString profile = QStringLiteral("erp-vxrp");
};

inline AuthSessionPtr managementSession(const ManagementUser &spec = {})
{
    boost::json::object user{{"id", spec.id.toStdString()},
                             {"workspace_id", spec.workspace.toStdString()},
                             {"role", spec.role.toStdString()},
                             {"name", "Giám đốc"}};
    if (spec.roleCode)
        user["role_code"] = spec.roleCode->toStdString();
    boost::json::object map{
        {"access_token", ("access-" + spec.id).toStdString()},
        {"refresh_token", ("refresh-" + spec.id).toStdString()},
        {"expires_at", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate).toStdString()},
        {"user", user},
        {"device_id", "device-1"},
        {"backend_profile", spec.profile.toStdString()},
    };
    return AuthSession::fromJson(map);
}

struct ManagementFixture {
    explicit ManagementFixture(ManagementUser user = {})
        : store(storage, BackendProfile::company),
          config(AppConfig::forTestingErp(backend.url(QStringLiteral("/api/v1")),
                                          backend.wsUrl(QStringLiteral("/api/v1/realtime")))),
          session(managementSession(user))
    {
        waitForTask(store.saveSession(session));
        client = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(session->principalNamespace()));
        api = std::make_shared<ManagementFrame>(client, config, [this](const AuthSessionPtr &) { return branch; });
    }

    void chooseBranch(qint64 id) { branch = ManagementBranchChoice{id, QStringLiteral("Chi nhánh"), false}; }

    // Where the backend receives a path of the management root.
    static QString management(const QString &path) { return QStringLiteral("/api/erp-mobile/v1/management") + path; }
    static QString workers(const QString &path) { return QStringLiteral("/api/erp-mobile/v1/workers") + path; }
    static QString documents(const QString &path) { return QStringLiteral("/api/erp-mobile/v1/documents") + path; }

    // The management envelope around `data`, echoing the chosen branch.
    boost::json::object envelope(boost::json::object data) const
    {
        boost::json::object body{{"ok", true}, {"data", std::move(data)}};
        if (branch && !branch->primary)
            body["management_branch_id"] = branch->id;
        return body;
    }

    FakeBackend backend;
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store;
    AppConfig config;
    AuthSessionPtr session;
    std::shared_ptr<ApiClient> client;
    std::optional<ManagementBranchChoice> branch;
    std::shared_ptr<ManagementFrame> api;
};

// The message of the ApiFailure a task ended with; "<ok>" when it succeeded.
template <typename T>
QString outcomeOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<ok>");
}

} // namespace vudar::testing
