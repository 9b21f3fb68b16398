#pragma once

// The one road by which management screens reach the company ERP: every request is scoped to the
// branch a branch director chose, refused when that branch may not do it, and its answer refused
// unless the envelope, the branch echo and the branch that holds when it arrives all agree.
// Private files are read as bounded streams.

#include "core/config/app_config.h"
#include "core/documents/document_library_records.h"
#include "core/organization/branch_directory.h"
#include "core/organization/branch_kpi_plan.h"
#include "core/organization/branch_reward_rules.h"
#include "core/organization/organization_departments.h"
#include "core/organization/recruitment_needs.h"
#include "core/management/management_attachment.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_module.h"
#include "core/management/management_officer_schedule.h"
#include "core/management/management_records.h"
#include "core/network/api_client.h"
#include "core/workers/worker_identity_reconciliation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSet>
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

// Which modules and tools the management home offers.
struct ManagementAccessCatalog {
    bool auditLogs = false;
    bool branchKpiTargets = false;
    bool branchRewardRules = false;
    bool channelConnections = false;
    bool documentLibraryManage = false;
    bool documentLibraryTemplates = false;
    QSet<ManagementModule> modules;
    bool organizationBranchDirectors = false;
    bool organizationBranches = false;
    bool organizationDepartments = false;
    bool organizationWorkspaceDepartments = false;
    bool operator==(const ManagementAccessCatalog &) const = default;
};

inline size_t qHash(ManagementModule module, size_t seed = 0)
{
    return ::qHash(int(module), seed);
}

// A new support request or officer, as the ERP confirmed it.
struct ManagementCreatedRecord {
    bool canCreateAccount = false;
    qint64 id = 0;
    bool operator==(const ManagementCreatedRecord &) const = default;
};

struct RecruitmentRankingRow {
    qint64 active = 0;
    QString name;
    QString position;
    qint64 recruited = 0;
    qint64 target = 0;
};

struct RecruitmentRanking {
    std::optional<QString> branchName;
    QList<RecruitmentRankingRow> rows;
};

struct RecruitmentFigures {
    qint64 actual = 0;
    qint64 target = 0;
};

struct RecruitmentOverview {
    std::optional<QString> branchName;
    RecruitmentFigures customers;
    RecruitmentFigures recruitment;
};

struct ManagementOfficialAccount {
    QString name;
    QString status;
    std::optional<QDateTime> verifiedAt;
};

struct ManagementPersonalLink {
    bool connected = false;
    QString status;
};

// The firm's messaging channel connections as the ERP last checked them.
struct ManagementChannelConnections {
    QDateTime checkedAt;
    std::optional<ManagementOfficialAccount> oa;
    std::optional<ManagementPersonalLink> personal;
};

// A worker's status choices, offered only to a user who may change it.
struct ManagementWorkerStatus {
    QString currentStatus;
    QString expectedVersion;
    // Among "Đang làm", "Tạm nghỉ", "Nghỉ việc", in that order.
    QStringList allowedStatuses;
    // Only for a branch director: the work period the change belongs to.
    std::optional<qint64> assignmentId;
    bool operator==(const ManagementWorkerStatus &) const = default;
};

// Field values of a form, sent as JSON text values.
using ManagementFieldValues = QList<std::pair<QString, QString>>;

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

    // ---- records ----
    QCoro::Task<ManagementAccessCatalog> catalogAccess(AuthSessionPtr session,
                                                       std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<ManagementPage> page(AuthSessionPtr session, ManagementModule module, qint64 page, QString search,
                                     QString status, QString officerRole = {}, QString officerAccountStatus = {},
                                     std::optional<qint64> officerBranchId = std::nullopt);
    QCoro::Task<ManagementItem> itemDetail(AuthSessionPtr session, ManagementModule module, qint64 id,
                                           bool passiveSession = false);
    QCoro::Task<ManagementItem> pollSupportDetail(AuthSessionPtr session, qint64 id);
    QCoro::Task<ManagementPage> archivedOfficers(AuthSessionPtr session, std::optional<rt::CancelToken> cancel, qint64 page);
    QCoro::Task<std::optional<ManagementCreatedRecord>> saveRecord(AuthSessionPtr session, ManagementModule module,
                                                                   ManagementFieldValues values,
                                                                   std::optional<qint64> branchId,
                                                                   std::optional<QString> clientRequestId,
                                                                   std::optional<ManagementItem> existing);
    QCoro::Task<> createOfficerWithAccount(AuthSessionPtr session, ManagementFieldValues officer,
                                           ManagementFieldValues account, std::optional<qint64> branchId,
                                           QString clientRequestId);
    QCoro::Task<> updateContract(AuthSessionPtr session, ManagementModule module, ManagementItem existing,
                                 ManagementFieldValues values, std::optional<qint64> formBranchId);
    QCoro::Task<> createContract(AuthSessionPtr session, ManagementModule module, ManagementFieldValues values,
                                 ManagementContractFormOptions options, QString submissionNonce);
    QCoro::Task<QMap<QString, QString>> officerAccountCompanies(AuthSessionPtr session, std::optional<qint64> branchId);
    QCoro::Task<ManagementOfficerCompanyAssignments> officerCompanyAssignments(AuthSessionPtr session, ManagementItem officer,
                                                                               std::optional<rt::CancelToken> cancel,
                                                                               qint64 page, QString search);
    QCoro::Task<ManagementOfficerContracts> officerContracts(AuthSessionPtr session, qint64 officerId,
                                                             std::optional<rt::CancelToken> cancel, qint64 page);
    QCoro::Task<ManagementItem> reply(AuthSessionPtr session, qint64 requestId, QString text, QString clientMessageId,
                                      bool requester);
    QCoro::Task<ManagementItem> addSupportNote(AuthSessionPtr session, qint64 requestId, QString text,
                                               QString clientMessageId);

    // ---- record writes ----
    QCoro::Task<> changeRecordStatus(AuthSessionPtr session, ManagementModule module, ManagementItem item, QString status,
                                     std::optional<QString> resignationDate = std::nullopt,
                                     std::optional<QString> resignationReason = std::nullopt);
    QCoro::Task<> setCustomerActive(AuthSessionPtr session, ManagementItem item, bool active);
    QCoro::Task<> changeLegalStatus(AuthSessionPtr session, ManagementItem item, bool active);
    QCoro::Task<> deleteRecord(AuthSessionPtr session, ManagementModule module, ManagementItem item);
    QCoro::Task<> approveOfficerVendor(AuthSessionPtr session, ManagementItem item, QString password, QString reason);
    // The choices of the create form, remembering the branch they were read under.
    QCoro::Task<ManagementContractFormOptions> contractForm(AuthSessionPtr session, ManagementModule module);
    // Empty for anyone but a branch director; exactly one primary branch.
    QCoro::Task<QList<ManagementBranchChoice>> directorBranches(AuthSessionPtr session);

    // ---- support requests ----
    QCoro::Task<> markSupportRead(AuthSessionPtr session, ManagementItem item);
    QCoro::Task<> assignSupport(AuthSessionPtr session, ManagementItem item, qint64 userId);
    QCoro::Task<> changeSupportClassification(AuthSessionPtr session, ManagementItem item, QString categoryKey,
                                              QString priority);
    QCoro::Task<> changeSupportStatus(AuthSessionPtr session, ManagementItem item, QString status);
    QCoro::Task<> uploadSupportAttachment(AuthSessionPtr session, qint64 supportId, QByteArray bytes, QString clientMessageId,
                                          QString fileName, ProgressCallback onProgress = {});

    // ---- officer accounts ----
    QCoro::Task<> createOfficerAccount(AuthSessionPtr session, ManagementOfficerAccountCreate block,
                                       std::optional<rt::CancelToken> cancel, QString currentPassword, QString role,
                                       QString temporaryPassword, QString username);
    QCoro::Task<> changeOfficerAccountRole(AuthSessionPtr session, qint64 officerId, ManagementOfficerAccountRole block,
                                           std::optional<rt::CancelToken> cancel, QString currentPassword, QString role);
    QCoro::Task<> changeOfficerAccountStatus(AuthSessionPtr session, ManagementOfficerAccountStatus block, bool active,
                                             std::optional<rt::CancelToken> cancel, QString currentPassword);
    QCoro::Task<> resetOfficerAccountPassword(AuthSessionPtr session, ManagementOfficerAccountPassword block,
                                              std::optional<rt::CancelToken> cancel, QString currentPassword,
                                              QString temporaryPassword);
    QCoro::Task<> revokeOfficerAccountSessions(AuthSessionPtr session, ManagementOfficerAccountSessions block,
                                               std::optional<rt::CancelToken> cancel, QString currentPassword);
    // Only already normalised values of "username", "email" and "phone".
    QCoro::Task<> updateOfficerAccountIdentity(AuthSessionPtr session, ManagementOfficerAccountIdentity block,
                                               std::optional<rt::CancelToken> cancel, QMap<QString, QString> changes,
                                               QString currentPassword);
    // The ids go sorted, and the body must stay within the ERP's 16 KiB.
    QCoro::Task<> changeOfficerCompanyAssignments(AuthSessionPtr session, ManagementOfficerCompanyAssignments block,
                                                  std::optional<rt::CancelToken> cancel, QSet<qint64> companyIds,
                                                  QString currentPassword);

    // ---- officer records ----
    QCoro::Task<> restoreOfficer(AuthSessionPtr session, ManagementItem record);
    QCoro::Task<ManagementOfficerContract> officerContract(AuthSessionPtr session, qint64 officerId, qint64 contractId,
                                                           std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<> createOfficerContract(AuthSessionPtr session, ManagementOfficerContractAccess access,
                                        std::optional<rt::CancelToken> cancel, QMap<QString, QString> fields,
                                        QString submissionNonce);
    // An empty masked number keeps the stored one; the answer must show the new number masked.
    QCoro::Task<> updateOfficerFinancialProfile(AuthSessionPtr session, ManagementOfficerFinancialProfile profile,
                                                std::optional<rt::CancelToken> cancel, QMap<QString, QString> changes);
    QCoro::Task<> updateOfficerIdentityMetadata(AuthSessionPtr session, ManagementOfficerIdentity identity,
                                                std::optional<rt::CancelToken> cancel, std::optional<QString> issueDate,
                                                std::optional<QString> issuePlace, QString number);
    // Refused at an additional branch. A save counts only when the answer keeps the branch and the
    // next effective date, moves the revision and carries what was asked from that date.
    QCoro::Task<ManagementOfficerAttendanceSchedule> officerAttendanceSchedule(AuthSessionPtr session, qint64 officerId,
                                                                               std::optional<rt::CancelToken> cancel);
    // None follows the branch's schedule.
    QCoro::Task<ManagementOfficerAttendanceSchedule> updateOfficerAttendanceSchedule(
        AuthSessionPtr session, ManagementOfficerAttendanceSchedule current, std::optional<OfficerWeeklySchedule> schedule,
        std::optional<rt::CancelToken> cancel);
    QCoro::Task<ManagementOfficerAttendanceScheduleBatch> previewOfficerScheduleBatch(AuthSessionPtr session, QList<qint64> ids,
                                                                                      std::optional<rt::CancelToken> cancel);
    QCoro::Task<ManagementOfficerAttendanceScheduleBatch> applyOfficerScheduleBatch(
        AuthSessionPtr session, ManagementOfficerAttendanceScheduleBatch preview, std::optional<OfficerWeeklySchedule> schedule,
        std::optional<rt::CancelToken> cancel);

    // ---- uploads ----
    // "jpg", "png" or "webp" by the image's first bytes; none for anything else.
    static std::optional<QString> identityImageExtension(const QByteArray &bytes);
    QCoro::Task<> uploadRecordLogo(AuthSessionPtr session, ManagementModule module, ManagementItem record, QByteArray bytes,
                                   std::optional<rt::CancelToken> cancel, QString fileName, ProgressCallback onProgress = {});
    QCoro::Task<> replaceOfficerIdentity(AuthSessionPtr session, ManagementOfficerIdentity identity, ManagementIdentitySide side,
                                         QByteArray bytes, std::optional<rt::CancelToken> cancel,
                                         ProgressCallback onProgress = {});
    // Without the worker named in the answer, a second read of the worker confirms the new side.
    QCoro::Task<> replaceWorkerIdentity(AuthSessionPtr session, qint64 workerId, ManagementIdentitySide side,
                                        QString expectedTag, QByteArray bytes, std::optional<rt::CancelToken> cancel,
                                        ProgressCallback onProgress, bool replaceExisting);
    QCoro::Task<> uploadRecordDocument(AuthSessionPtr session, ManagementDocumentContract contract, QByteArray bytes,
                                       std::optional<rt::CancelToken> cancel, qint64 maxBytes, QString fileName,
                                       QString submissionNonce, ProgressCallback onProgress, QString title);
    QCoro::Task<> uploadOfficerDocument(AuthSessionPtr session, ManagementOfficerDocumentUpload upload,
                                        std::optional<qint64> branchId, QByteArray bytes,
                                        std::optional<rt::CancelToken> cancel, QMap<QString, QString> fields,
                                        QString fileName, QString submissionNonce, ProgressCallback onProgress = {});
    QCoro::Task<> removeContractDocument(AuthSessionPtr session, ManagementDocumentScope scope, qint64 recordId,
                                         ManagementProtectedDocument document, std::optional<qint64> branchId);

    // ---- worker writes ----
    // The create form without an id, the quick edit form with one.
    QCoro::Task<boost::json::object> workerForm(AuthSessionPtr session, std::optional<qint64> workerId);
    // The saved worker's id.
    QCoro::Task<qint64> saveWorker(AuthSessionPtr session, std::optional<qint64> workerId, boost::json::object body);
    // None when the user may not change the status.
    QCoro::Task<std::optional<ManagementWorkerStatus>> workerStatus(AuthSessionPtr session, qint64 workerId);
    QCoro::Task<> saveWorkerStatus(AuthSessionPtr session, qint64 workerId, QMap<QString, QString> fields);
    QCoro::Task<boost::json::object> workerFilterOptions(AuthSessionPtr session);
    QCoro::Task<boost::json::object> workerChangeOptions(AuthSessionPtr session, qint64 workerId,
                                                         std::optional<rt::CancelToken> cancel = std::nullopt);
    // Both card images go as a multipart form; otherwise the fields alone, as JSON.
    QCoro::Task<> submitWorkerChange(AuthSessionPtr session, qint64 workerId, QMap<QString, QString> fields,
                                     std::optional<rt::CancelToken> cancel, std::optional<QByteArray> back,
                                     std::optional<QByteArray> front);
    QCoro::Task<WorkerIdentityReconciliationPage> workerIdentityReconciliation(
        AuthSessionPtr session, std::optional<qint64> beforeId, std::optional<rt::CancelToken> cancel,
        std::optional<WorkerIdentityClassification> classification);
    QCoro::Task<bool> workerIdentityReconciliationEnabled(AuthSessionPtr session,
                                                          std::optional<rt::CancelToken> cancel = std::nullopt);

    // ---- branch directory (the top administrator only) ----
    QCoro::Task<BranchDirectoryPage> organizationBranches(AuthSessionPtr session, std::optional<rt::CancelToken> cancel,
                                                          qint64 page, QString search);
    // A new branch without `existing`.
    QCoro::Task<> saveOrganizationBranch(AuthSessionPtr session, QString currentPassword, QString name,
                                         std::optional<DirectoryBranch> existing, BranchDirectoryPage page);
    QCoro::Task<> setOrganizationBranchActive(AuthSessionPtr session, bool active, DirectoryBranch branch,
                                              QString currentPassword, BranchDirectoryPage page);
    QCoro::Task<BranchDirectorPage> organizationBranchDirectors(AuthSessionPtr session, qint64 branchId,
                                                                std::optional<rt::CancelToken> cancel, qint64 page,
                                                                QString search);
    // An account for every action but provisioning; a destination for a transfer.
    QCoro::Task<> saveOrganizationBranchDirector(AuthSessionPtr session, BranchDirectorAction action, QString currentPassword,
                                                 std::optional<DirectoryBranch> destination,
                                                 std::optional<BranchDirectorAccount> account, QString name,
                                                 BranchDirectorPage page, QString temporaryPassword, QString username);

    // ---- departments ----
    // One branch's departments, or with `workspace` those the whole company shares.
    QCoro::Task<ManagementOrganizationPage> organizationDepartments(AuthSessionPtr session, std::optional<qint64> branchId,
                                                                    std::optional<rt::CancelToken> cancel, qint64 page,
                                                                    QString search, bool workspace);
    // A new department without `department`; only the given values are sent.
    QCoro::Task<ManagementDepartment> saveOrganizationDepartment(AuthSessionPtr session, std::optional<bool> active,
                                                                 std::optional<qint64> companyId, std::optional<QString> name,
                                                                 std::optional<qint64> displayOrder,
                                                                 std::optional<ManagementDepartment> department,
                                                                 ManagementOrganizationPage page);

    // ---- KPI ----
    QCoro::Task<BranchKpiPlan> branchKpiTargets(AuthSessionPtr session, QString period, std::optional<qint64> branchId);
    QCoro::Task<> saveBranchKpiTarget(AuthSessionPtr session, BranchKpiPlan plan, BranchKpiTarget target, QString type,
                                      qint64 value);
    // 1 to 400 distinct changes, each confirmed by its own item of the answer.
    QCoro::Task<> saveBranchKpiChanges(AuthSessionPtr session, QList<BranchKpiChange> changes, BranchKpiPlan plan);
    QCoro::Task<BranchRewardRulesPage> branchRewardRules(AuthSessionPtr session, std::optional<qint64> branchId);
    // The whole answer; a preview's rule is under "rule".
    QCoro::Task<boost::json::object> saveBranchRewardRule(AuthSessionPtr session, qint64 branchId, boost::json::object rule,
                                                          bool preview);
    // A period of a month, or of a year for the ranking.
    QCoro::Task<RecruitmentRanking> recruitmentRanking(AuthSessionPtr session, QString period, std::optional<qint64> branchId);
    QCoro::Task<RecruitmentOverview> recruitmentKpiOverview(AuthSessionPtr session, QString period,
                                                            std::optional<qint64> branchId);

    // A staff reply or note is confirmed by its receipt, or by the message it left.
    static bool confirmedSupportMessage(const boost::json::object &answer, qint64 requestId, const QString &text,
                                        const QString &clientMessageId, bool note);

    // ---- workers ----
    QCoro::Task<boost::json::object> workerPage(AuthSessionPtr session, qint64 page, QString search, QString status,
                                                std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<boost::json::object> workerPageFiltered(AuthSessionPtr session, qint64 page, QString search, QString status,
                                                        QueryItems filters,
                                                        std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<boost::json::object> workerDetail(AuthSessionPtr session, qint64 workerId);
    QCoro::Task<boost::json::object> workerSection(AuthSessionPtr session, qint64 workerId, QString section,
                                                   std::optional<QString> cursor = std::nullopt);
    // The cursor unchanged when it is one of the section's; throws otherwise.
    static std::optional<QString> workerHistoryCursor(const QString &section, const boost::json::value *cursor);
    QCoro::Task<boost::json::object> workerDetailSection(AuthSessionPtr session, qint64 workerId, QString section);
    QCoro::Task<boost::json::object> workerAttendance(AuthSessionPtr session, qint64 workerId, QDate month,
                                                      std::optional<rt::CancelToken> cancel = std::nullopt);

    // ---- customers ----
    QCoro::Task<ManagementCustomerArchivePage> archivedCustomers(AuthSessionPtr session, std::optional<rt::CancelToken> cancel,
                                                                 qint64 page, CustomerArchiveScope scope, QString search);
    QCoro::Task<ManagementCustomerSites> customerSites(AuthSessionPtr session, qint64 companyId,
                                                       std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<ManagementCustomerSites> deleteCustomerSite(AuthSessionPtr session, qint64 companyId,
                                                            ManagementCustomerSite site);

    // Only a customer listed on the archive page, in the scope that page was read for.
    QCoro::Task<> restoreArchivedCustomer(AuthSessionPtr session, ManagementArchivedCustomer customer,
                                          ManagementCustomerArchivePage page);
    // The whole list of sites as the ERP holds it after the save.
    QCoro::Task<ManagementCustomerSites> saveCustomerSite(AuthSessionPtr session, qint64 companyId, bool active,
                                                          std::optional<ManagementCustomerSite> site, bool isDefault,
                                                          QMap<QString, QString> fields);
    QCoro::Task<ManagementRecruitmentNeeds> recruitmentNeeds(AuthSessionPtr session, qint64 companyId, qint64 page,
                                                             std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<ManagementRecruitmentNeed> recruitmentNeed(AuthSessionPtr session, qint64 companyId, qint64 needId,
                                                           std::optional<rt::CancelToken> cancel = std::nullopt);
    // A new need needs its client request id; an edit sends the need's fingerprint instead.
    QCoro::Task<ManagementRecruitmentNeed> saveRecruitmentNeed(AuthSessionPtr session, qint64 companyId,
                                                               std::optional<QString> clientRequestId,
                                                               std::optional<ManagementRecruitmentNeed> need,
                                                               QMap<QString, QString> fields);
    QCoro::Task<> pauseRecruitmentNeed(AuthSessionPtr session, qint64 companyId, ManagementRecruitmentNeed need);

    // ---- files ----
    // The evidence of a branch attendance request, for a branch director only.
    QCoro::Task<QByteArray> attendanceEvidence(AuthSessionPtr session, qint64 requestId, ManagementAttachment attachment,
                                               std::optional<rt::CancelToken> cancel = std::nullopt);

    QCoro::Task<QByteArray> attachment(AuthSessionPtr session, qint64 requestId, ManagementAttachment attachment,
                                       std::optional<rt::CancelToken> cancel, bool forExport);
    QCoro::Task<QByteArray> recordDocument(AuthSessionPtr session, ManagementDocumentScope scope, qint64 recordId,
                                           ManagementAttachment attachment, std::optional<rt::CancelToken> cancel,
                                           bool forExport);
    QCoro::Task<QByteArray> recordLogo(AuthSessionPtr session, ManagementModule module, ManagementItem record,
                                       std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<QByteArray> officerIdentityImage(AuthSessionPtr session, ManagementOfficerIdentity identity,
                                                 ManagementIdentitySide side, std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<QByteArray> workerIdentityImage(AuthSessionPtr session, qint64 workerId, ManagementIdentitySide side,
                                                std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<QByteArray> auditCsv(AuthSessionPtr session, QueryItems filters, std::optional<qint64> expectedBranchId,
                                     std::optional<rt::CancelToken> cancel = std::nullopt);
    // Only the bytes of the version the grant names, checked against its digest.
    QCoro::Task<QByteArray> documentLibraryDownload(AuthSessionPtr session, ManagementDownloadGrant grant,
                                                    std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<QByteArray> documentTemplateArchiveDownload(AuthSessionPtr session, ManagementDownloadGrant grant,
                                                            std::optional<rt::CancelToken> cancel = std::nullopt);
    static ManagementAttachment documentLibraryAttachment(const ManagementDownloadGrant &grant);

    // ---- documents, library and audit ----
    QCoro::Task<ManagementProtectedDocuments> recordDocuments(AuthSessionPtr session, ManagementDocumentScope scope,
                                                              qint64 recordId, qint64 page);
    QCoro::Task<ManagementDocumentContracts> recordDocumentContracts(AuthSessionPtr session, ManagementDocumentScope scope,
                                                                     qint64 recordId, qint64 page);
    QCoro::Task<DocumentLibraryRecord> documentLibraryDetail(AuthSessionPtr session, qint64 id,
                                                             std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<boost::json::object> documentLibraryManageForm(AuthSessionPtr session, std::optional<qint64> branchId,
                                                               std::optional<rt::CancelToken> cancel,
                                                               std::optional<qint64> documentId);
    // The answer's message.
    QCoro::Task<QString> documentLibraryWrite(AuthSessionPtr session, boost::json::object fields,
                                              std::optional<rt::CancelToken> cancel, std::optional<MultipartPart> file);
    QCoro::Task<ManagementDownloadGrant> documentTemplateArchive(AuthSessionPtr session, qint64 archiveId,
                                                                 std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<ManagementChannelConnections> channelConnections(AuthSessionPtr session,
                                                                 std::optional<rt::CancelToken> cancel = std::nullopt);
    // Always with the search text, 12 a page.
    QCoro::Task<DocumentLibraryPage> documentLibraryPage(AuthSessionPtr session, std::optional<rt::CancelToken> cancel,
                                                         qint64 page, QString search);
    QCoro::Task<DocumentVersionPage> documentLibraryVersions(AuthSessionPtr session, qint64 documentId,
                                                             std::optional<qint64> beforeVersion,
                                                             std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<boost::json::object> documentTemplateData(AuthSessionPtr session, std::optional<qint64> branchId,
                                                          std::optional<rt::CancelToken> cancel, std::optional<qint64> templateId,
                                                          std::optional<QString> workerQuery = std::nullopt);
    // The new document's id for "generate_document", else none.
    QCoro::Task<std::optional<qint64>> documentTemplateWrite(AuthSessionPtr session, boost::json::object fields,
                                                             std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<boost::json::object> auditLogs(AuthSessionPtr session, QueryItems filters, std::optional<qint64> expectedBranchId,
                                               std::optional<rt::CancelToken> cancel = std::nullopt);
    QCoro::Task<boost::json::object> auditLog(AuthSessionPtr session, qint64 entryId, std::optional<qint64> expectedBranchId,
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

    QCoro::Task<boost::json::object> documentLibraryRequest(AuthSessionPtr session, QString path,
                                                            std::optional<rt::CancelToken> cancel, QueryItems query = {});
    QCoro::Task<boost::json::object> documentLibraryMutation(AuthSessionPtr session, boost::json::object fields,
                                                             std::optional<rt::CancelToken> cancel,
                                                             std::optional<MultipartPart> file = std::nullopt);

    QCoro::Task<> changeCustomerStatus(AuthSessionPtr session, ManagementItem item, QString key, boost::json::value value);

    // A passive account change.
    QCoro::Task<boost::json::object> accountRequest(AuthSessionPtr session, QString path, QByteArray method,
                                                    boost::json::object body, std::optional<rt::CancelToken> cancel);

    // The KPI role, the branch that holds, the month and the branch id, before anything is sent.
    void requireBranchKpi(const AuthSessionPtr &session, const QString &period, std::optional<qint64> branchId) const;
    // The reward role and the branch that holds, before anything is sent.
    void requireRewardScope(const AuthSessionPtr &session, std::optional<qint64> branchId) const;
    // The branch a recruitment answer speaks for: named when one was asked or the user is a
    // branch director, none for the company-wide view; the period echoed either way.
    static std::optional<QString> recruitmentBranchName(const AuthSession &session, const boost::json::object &answer,
                                                        const QString &period, std::optional<qint64> branchId);

    // The kept branch: the reader's choice when it is additional.
    std::optional<qint64> keptBranch(const AuthSessionPtr &session) const;
    // Throws "Quản lý chỉ có trên REZ Eroru." off the company ERP.
    void requireCompanyProfile(const AuthSession &session) const;
    QUrl address(const QString &fullPath) const;

private:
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
