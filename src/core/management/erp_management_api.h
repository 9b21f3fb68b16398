#pragma once

// The one road by which management screens reach the company ERP: every request is scoped to the
// branch a branch director chose, refused when that branch may not do it, and its answer refused
// unless the envelope, the branch echo and the branch that holds when it arrives all agree.
// Private files are read as bounded streams.

#include "core/config/app_config.h"
#include "core/management/management_attachment.h"
#include "core/management/management_branch_selection.h"
#include "core/network/api_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>
#include <boost/json/object.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The named arguments of one JSON request of the frame.
struct ManagementCall {
    // Not an aggregate: GCC 12 destroys twice an aggregate built for a default argument of a call
    // inside co_await.
    ManagementCall() = default;

    QByteArray method = "GET";
    RequestBody body;
    QueryItems query;
    std::optional<rt::CancelToken> cancel;
    // The one status that counts as success; any 2xx when absent.
    std::optional<int> expectedStatus;
    bool workers = false; // under the workers root
    bool library = false; // under the documents root
    bool customerArchiveRestore = false;
    bool officerOffboardReceipt = false;
    // A failure never refreshes or ends the session.
    bool passiveSession = false;
    bool workerIdentityPreview = false;
    ProgressCallback onProgress;
};

// The named arguments of one private-file read.
struct ManagementFileRead {
    ManagementFileRead() = default;

    bool attendance = false;
    // The size the ERP announced earlier.
    std::optional<qint64> expectedSize;
    // Saved rather than previewed: asks for an unencoded body and checks the announced length.
    bool forExport = false;
    QueryItems query;
    bool workerIdentityPreview = false;
};

class ErpManagementApi : public std::enable_shared_from_this<ErpManagementApi> {
public:
    using BranchReader = std::function<std::optional<ManagementBranchChoice>(const AuthSessionPtr &)>;

    static constexpr qint64 logoBytes = 2 * 1024 * 1024;
    static constexpr qint64 imageBytes = 8 * 1024 * 1024;
    static constexpr qint64 officerExportBytes = 10 * 1024 * 1024;
    static constexpr qint64 exportBytes = 20 * 1024 * 1024;

    ErpManagementApi(std::shared_ptr<ApiClient> client, AppConfig config, BranchReader branchReader);
    virtual ~ErpManagementApi() = default;

    const std::shared_ptr<ApiClient> &client() const { return m_client; }
    const AppConfig &config() const { return m_config; }

    // The selected additional branch, read now.
    std::optional<qint64> selectedManagementBranch(const AuthSessionPtr &session) const;
    // Throws "Chi nhánh đã thay đổi. Vui lòng mở lại <screen>." unless the selection still is `expected`.
    void requireCurrentManagementBranch(const AuthSessionPtr &session, std::optional<qint64> expected,
                                        const QString &screen = QStringLiteral("tài liệu")) const;
    void requireCurrentSupportBranch(const AuthSessionPtr &session, std::optional<qint64> expected) const;

    // ---- files ----
    // The evidence of a branch attendance request, for a branch director only.
    QCoro::Task<QByteArray> attendanceEvidence(AuthSessionPtr session, qint64 requestId, ManagementAttachment attachment,
                                               std::optional<rt::CancelToken> cancel = std::nullopt);

    // The limit between two pieces of a private file; tests shorten it.
    void setFileStallLimit(std::chrono::milliseconds limit) { m_fileStallLimit = limit; }

protected:
    // The unwrapped "data" of a management answer. `path` is relative to the chosen root.
    QCoro::Task<boost::json::object> request(AuthSessionPtr session, QString path, ManagementCall call = {});
    // The bytes of a private file at its full path.
    QCoro::Task<QByteArray> readPrivateFile(AuthSessionPtr session, QString fullPath, std::optional<rt::CancelToken> cancel,
                                            QStringList allowedTypes, qint64 maxBytes, ManagementFileRead read = {});

    struct OptionFlags {
        OptionFlags() = default;
        bool attendance = false;
        bool customerArchiveRestore = false;
        QByteArray method = "GET";
        bool officerOffboardReceipt = false;
        bool passiveSession = false;
        ResponseType responseType = ResponseType::json;
        bool unencoded = false;
    };
    RequestOptions options(const AuthSession &session, std::optional<qint64> branchId, bool workerIdentityPreview,
                           const OptionFlags &flags) const;

    // The kept branch: the reader's choice when it is additional.
    std::optional<qint64> keptBranch(const AuthSessionPtr &session) const;
    // Throws "Quản lý chỉ có trên REZ Eroru." off the company ERP.
    void requireCompanyProfile(const AuthSession &session) const;

protected:
    QUrl address(const QString &fullPath) const;
    void recheckAfterAnswer(const AuthSessionPtr &session, const QString &path, const ManagementCall &call,
                            std::optional<qint64> kept) const;

    std::shared_ptr<ApiClient> m_client;
    AppConfig m_config;
    BranchReader m_branchReader;
    std::chrono::milliseconds m_fileStallLimit{15000};
};

using ErpManagementApiPtr = std::shared_ptr<ErpManagementApi>;

// The invalid-answer failure every management operation shares.
ApiFailure invalidManagementAnswer();

// Kept alive; a change of REST client or configuration discards the old one.
namespace build {
ErpManagementApiPtr managementApi(rt::Ref &ref);
}
inline const rt::Provider<ErpManagementApiPtr> managementApiProvider{build::managementApi};

} // namespace vudar
