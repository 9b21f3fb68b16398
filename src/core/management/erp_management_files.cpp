// The bounded reader of private management files, and the file operations built on it.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"

#include <QCryptographicHash>

namespace vudar {

namespace {

const QString managementPrefix = QStringLiteral("/api/erp-mobile/v1/management");

// Gives the short form that some of the path checks work on:
// "/api/erp-mobile/v1/management/support/5" becomes "/support/5". A path without the prefix comes
// back unchanged.
QString withoutManagementPrefix(const QString &path)
{
    const qsizetype at = path.indexOf(managementPrefix);
    if (at < 0)
        return path;
    return QString(path).remove(at, managementPrefix.size());
}

// The path alone is not enough to recognise an archive download, so the query must also hold
// section=archive and download=1. The two may come in any order and among other items, since each
// flag stays set once found.
bool isTemplateArchiveDownload(const QString &path, const QueryItems &query)
{
    if (path != u"/api/erp-mobile/v1/documents/manage")
        return false;
    bool archive = false, download = false;
    for (const auto &[key, value] : query) {
        archive = archive || (key == u"section" && value == u"archive");
        download = download || (key == u"download" && value == u"1");
    }
    return archive && download;
}

// What the reader saw of the answer: the bytes so far and, once it refused the answer, why.
struct FileTransfer {
    // Never grows past the caller's limit, and is emptied when the limit is hit or the request
    // fails, so a partial file is not handed on.
    QByteArray bytes;
    // The callbacks can only answer true or false, so the reason for a false is kept here until
    // readPrivateFile can throw it.
    std::optional<ApiFailure> refusal;
    // Filled only for an export whose answer has a content-length header; the finished body is
    // then compared with it.
    std::optional<qint64> declared;
    // Set at the first successful head, so later calls of the admission callback skip the checks.
    bool headersChecked = false;
    // The answer's head passed every check: what fails after it is the body.
    bool headersAccepted = false;
};

} // namespace

// Every file operation below ends up here. The head of the answer is judged before its body is
// kept, the body is counted piece by piece against maxBytes, and the complete size is checked at
// the end. For several kinds of file the selected branch is compared once more after the download,
// because the user may have switched while it ran.
QCoro::Task<QByteArray> ErpManagementApi::readPrivateFile(AuthSessionPtr session, QString fullPath,
                                                           std::optional<rt::CancelToken> cancel,
                                                           QStringList allowedTypes, qint64 maxBytes,
                                                           ManagementFileRead read)
{
    // Held in the coroutine frame so that the object outlives the suspension at the send, even if
    // its other owners let go meanwhile.
    const std::shared_ptr<ErpManagementApi> self = weak_from_this().lock();
    if (!session)
        throw ApiFailure::principalChanged();
    requireCompanyProfile(*session);
    // The branch at the start of the read. The request options, the header check and the final
    // branch checks all use this one value, so a later switch cannot mix two branches.
    const std::optional<qint64> kept = keptBranch(session);

    const QString relative = withoutManagementPrefix(fullPath);
    const bool supportFile = fullPath.startsWith(managementPrefix + QStringLiteral("/support/"));
    const bool templateArchive = isTemplateArchiveDownload(fullPath, read.query);
    const bool libraryFile = templateArchive || ManagementPaths::isSelectedLibraryFile(fullPath);
    const bool contractRegisterFile = ManagementPaths::isContractRegisterPath(relative);
    // With a branch selected, only paths known to support one are allowed. Template archives are
    // exempt because they are recognised by their query, which this path check does not see.
    if (kept && !templateArchive && !ManagementPaths::supportsSelectedManagementFile(fullPath))
        throw ApiFailure(QStringLiteral("Tệp này chưa khả dụng tại chi nhánh được chọn."), 403);

    OptionFlags flags;
    flags.attendance = read.attendance;
    flags.responseType = ResponseType::bytes;
    flags.unencoded = read.forExport;
    ApiRequest outgoing;
    outgoing.path = address(fullPath).toString();
    outgoing.query = read.query;
    outgoing.options = options(*session, kept, read.workerIdentityPreview, flags);
    outgoing.options.cancel = cancel;
    // This sets the receive timeout for the transfer; running into it is reported below as a timed
    // out download.
    outgoing.options.receiveTimeout = m_fileStallLimit;

    // Shared by both callbacks and this coroutine, because the callbacks move away with the
    // request while the result is still read here afterwards.
    auto transfer = std::make_shared<FileTransfer>();
    const bool forExport = read.forExport;
    const std::optional<qint64> expectedSize = read.expectedSize;
    outgoing.options.admitAnswer = [transfer, kept, allowedTypes, forExport, maxBytes,
                                    expectedSize](const AnswerProgress &answer) {
        if (transfer->refusal)
            return false;
        // Answers outside 200 to 299 pass unjudged, so an error status is not mistaken for a wrong
        // file type or a wrong branch.
        if (transfer->headersChecked || answer.status < 200 || answer.status > 299)
            return true;
        transfer->headersChecked = true;
        // The server must repeat the selected branch in this header. For branch 12 only "12" is
        // accepted, and a missing header counts as a mismatch.
        if (kept && answer.header("X-ZOZ-Management-Branch") != QByteArray::number(*kept)) {
            transfer->refusal = ApiFailure(QStringLiteral("ERP chưa xác nhận phạm vi tệp."));
            return false;
        }
        // Parameters and letter case are dropped before the comparison: "Image/PNG;
        // charset=binary" becomes "image/png". The allowed types therefore have to be given in
        // lower case. A missing header gives an empty type, which is refused unless the caller
        // lists it.
        const QByteArray contentType = answer.header("content-type").value_or(QByteArray());
        const qsizetype end = contentType.indexOf(';');
        const QString type = QString::fromLatin1(end < 0 ? contentType : contentType.left(end)).trimmed().toLower();
        if (!allowedTypes.contains(type)) {
            transfer->refusal = ApiFailure(QStringLiteral("Định dạng tệp không khớp thông tin từ ERP."));
            return false;
        }
        if (forExport) {
            // An export may come without a declared length. A declared one must be a number from 1
            // to maxBytes and equal to the expected size when that is known, so a wrong file is
            // refused before its body is downloaded.
            if (const std::optional<QByteArray> length = answer.header("content-length")) {
                bool ok = false;
                const qint64 declared = length->trimmed().toLongLong(&ok);
                if (!ok || declared < 1 || declared > maxBytes || (expectedSize && declared != *expectedSize)) {
                    transfer->refusal = ApiFailure(QStringLiteral("Dung lượng tệp không khớp thông tin từ ERP."));
                    return false;
                }
                transfer->declared = declared;
            }
        }
        transfer->headersAccepted = true;
        return true;
    };
    outgoing.options.bodySink = [transfer, maxBytes, forExport](QByteArrayView piece) {
        if (transfer->refusal)
            return false;
        // The sum is tested before the append. With a limit of 100 and 90 bytes held, a piece of
        // 10 is taken and a piece of 11 is refused. This also bounds answers that declare no
        // length.
        if (transfer->bytes.size() + piece.size() > maxBytes) {
            transfer->refusal = ApiFailure(forExport ? QStringLiteral("Tệp vượt quá dung lượng tải xuống.")
                                                     : QStringLiteral("Tệp vượt quá dung lượng xem trước."));
            transfer->bytes.clear();
            return false;
        }
        transfer->bytes.append(piece);
        return true;
    };

    const QString incomplete = QStringLiteral("Tệp không tải đầy đủ. Vui lòng thử lại.");
    try {
        co_await m_client->send(std::move(outgoing));
    } catch (const HttpException &failure) {
        transfer->bytes.clear();
        // A refusal from a callback comes first: stopping the transfer can itself show up as an
        // HttpException, and the stored reason says more than that one.
        if (transfer->refusal)
            throw *transfer->refusal;
        if (failure.error().timedOut)
            throw ApiFailure(QStringLiteral("Tải tệp quá thời gian. Vui lòng thử lại."));
        // An accepted answer whose body broke off.
        const bool cancelled = cancel && cancel->isCancelled();
        // Only an accepted head followed by a broken body is called incomplete. A cancelled read,
        // or an error that already carries its own failure, is rethrown unchanged so callers can
        // still tell it apart.
        if (transfer->headersAccepted && !cancelled && !failure.error().failure)
            throw ApiFailure(incomplete);
        throw;
    }
    // The refusal is looked at again here in case the send returned normally although a callback
    // had said no.
    if (transfer->refusal)
        throw *transfer->refusal;

    QByteArray bytes = std::move(transfer->bytes);
    const qint64 total = bytes.size();
    // An empty file always counts as incomplete. Otherwise the total must equal the expected size
    // and the declared length, each only where it is known; a preview without an expected size is
    // bounded by maxBytes alone.
    if (total == 0 || (expectedSize && total != *expectedSize) || (transfer->declared && total != *transfer->declared))
        throw ApiFailure(incomplete);

    // Support files have their own branch check; the other branch-bound kinds go through the
    // management check below. Both run after the download, so bytes fetched for a branch that is
    // no longer selected are dropped.
    if (supportFile)
        requireCurrentSupportBranch(session, kept);
    if (libraryFile || read.attendance || contractRegisterFile
        || fullPath == u"/api/erp-mobile/v1/management/audit-logs/export"
        || ManagementPaths::isCustomerOrLegalFilePath(relative) || ManagementPaths::isOfficerDocumentPath(relative))
        requireCurrentManagementBranch(session, kept);
    co_return bytes;
}

// Reads the proof attached to an attendance request. The path is built from the request id, and
// the attachment must name exactly that path, so a record cannot point the read at another
// address.
QCoro::Task<QByteArray> ErpManagementApi::attendanceEvidence(AuthSessionPtr session, qint64 requestId,
                                                              ManagementAttachment attachment,
                                                              std::optional<rt::CancelToken> cancel)
{
    const QString path = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests/")
        + QString::number(requestId) + QStringLiteral("/evidence");
    // A missing session simply makes this false, which leads to the same refusal as a wrong role.
    const bool director = session && session->user().companyRoleCode == u"branch_director";
    // The evidence has no id of its own: its attachment must carry the id of the request.
    if (!director || requestId <= 0 || attachment.id != requestId || attachment.downloadPath != path
        || !(attachment.isImage() || attachment.isPdf()) || !attachment.canPreview())
        throw ApiFailure(QStringLiteral("Minh chứng không khả dụng trong phiên này."));
    ManagementFileRead read;
    read.attendance = true;
    // Only the type the record announced is accepted, so a PDF delivered for a record that says
    // image/png is refused.
    const QStringList types{attachment.mimeType};
    QByteArray bytes = co_await readPrivateFile(session, path, cancel, types, attachment.previewLimit(), read);
    co_return bytes;
}

} // namespace vudar

namespace vudar {

namespace {

// Written in lower case because readPrivateFile lowers the received type before looking it up
// here.
const QStringList imageTypes{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp")};
const QStringList libraryTypes{QStringLiteral("application/octet-stream")};

// The digest is compared with the grant's text character by character, so the grant has to hold
// lower case hex too.
QString lowerHexSha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// Reads a support request's attachment for preview or export; the two differ in the permission
// asked, the size limit and the check of the declared length.
QCoro::Task<QByteArray> ErpManagementApi::attachment(AuthSessionPtr session, qint64 requestId, ManagementAttachment file,
                                                      std::optional<rt::CancelToken> cancel, bool forExport)
{
    // The size must be known even for a preview, since it is passed on as the exact number of
    // bytes expected.
    const bool allowed = requestId > 0 && file.fileSize && (forExport ? file.canExport() : file.canPreview());
    if (!allowed)
        throw ApiFailure(QStringLiteral("Không thể xem trước tệp này trong ứng dụng."));
    const QString path = managementPrefix + QStringLiteral("/support/") + QString::number(requestId)
        + QStringLiteral("/attachments/") + QString::number(file.id);
    // The address is rebuilt from both ids and compared with the stored one, so an attachment
    // belonging to another request is rejected.
    if (file.downloadPath != path)
        throw ApiFailure(QStringLiteral("Đường dẫn tệp không hợp lệ."));
    ManagementFileRead read;
    read.expectedSize = file.fileSize;
    read.forExport = forExport;
    const QStringList types{file.mimeType};
    const qint64 limit = forExport ? imageBytes : file.previewLimit();
    QByteArray bytes = co_await readPrivateFile(session, path, cancel, types, limit, read);
    co_return bytes;
}

QCoro::Task<QByteArray> ErpManagementApi::recordDocument(AuthSessionPtr session, ManagementDocumentScope scope,
                                                          qint64 recordId, ManagementAttachment file,
                                                          std::optional<rt::CancelToken> cancel, bool forExport)
{
    // Each scope has its own download path and its own list of previewable types. An export asks
    // for the export right instead of the preview type, but the path must match in both cases.
    const bool allowed = recordId > 0 && file.id > 0
        && (forExport ? file.canExport(std::nullopt, scope)
                      : file.canPreview() && documentScope::acceptsPreviewMime(scope, file.mimeType))
        && documentScope::matchesDownloadPath(scope, recordId, file.id, file.downloadPath);
    if (!allowed)
        throw ApiFailure(QStringLiteral("Đường dẫn hoặc định dạng tài liệu chưa hợp lệ."));
    ManagementFileRead read;
    // Only an export is held to the recorded size. A preview passes none, so its length is checked
    // only for being above zero and within the preview limit.
    if (forExport) {
        read.expectedSize = file.fileSize;
        read.forExport = true;
    }
    // Three limits: the file's own for a preview, a separate one for exported officer documents,
    // and the general export limit for the other scopes.
    const qint64 limit = !forExport ? file.previewLimit()
        : scope == ManagementDocumentScope::officer ? officerExportBytes
                                                    : exportBytes;
    const QStringList types{file.mimeType};
    QByteArray bytes = co_await readPrivateFile(session, file.downloadPath, cancel, types, limit, read);
    co_return bytes;
}

QCoro::Task<QByteArray> ErpManagementApi::recordLogo(AuthSessionPtr session, ManagementModule module, ManagementItem record,
                                                      std::optional<rt::CancelToken> cancel)
{
    const QString path = managementPrefix + u'/' + managementModuleSegment(module) + u'/' + QString::number(record.id)
        + QStringLiteral("/logo");
    // Logos are read only for legal entities and companies, and only when the record itself names
    // this path; a record without a logo path therefore fails here and sends nothing.
    if ((module != ManagementModule::legalEntities && module != ManagementModule::companies) || record.id <= 0
        || record.logoDownloadPath != path)
        throw ApiFailure(QStringLiteral("Đường dẫn logo không hợp lệ."));
    QByteArray bytes = co_await readPrivateFile(session, path, cancel, imageTypes, logoBytes);
    co_return bytes;
}

QCoro::Task<QByteArray> ErpManagementApi::officerIdentityImage(AuthSessionPtr session, ManagementOfficerIdentity identity,
                                                                ManagementIdentitySide side,
                                                                std::optional<rt::CancelToken> cancel)
{
    // Stops before a request is made for a side that the record does not list as present. The path
    // then comes from the side and the identity's id.
    if (!identity.presentSides.contains(side))
        throw ApiFailure(QStringLiteral("Ảnh giấy tờ không khả dụng."));
    QByteArray bytes = co_await readPrivateFile(session, identitySide::pathFor(side, identity.id), cancel, imageTypes, imageBytes);
    co_return bytes;
}

QCoro::Task<QByteArray> ErpManagementApi::workerIdentityImage(AuthSessionPtr session, qint64 workerId,
                                                               ManagementIdentitySide side,
                                                               std::optional<rt::CancelToken> cancel)
{
    if (workerId < 1)
        throw ApiFailure(QStringLiteral("Hồ sơ lao động không hợp lệ."));
    ManagementFileRead read;
    // This flag is handed on to the request options, which sets the read apart from an ordinary
    // management file. The path lies outside the management prefix.
    read.workerIdentityPreview = true;
    const QString path = QStringLiteral("/api/erp-mobile/v1/workers/") + QString::number(workerId) + QStringLiteral("/identity/")
        + identitySide::name(side);
    QByteArray bytes = co_await readPrivateFile(session, path, cancel, imageTypes, imageBytes, read);
    co_return bytes;
}

// The filters travel as the query of the export. The size of the CSV is not known in advance, so
// only the limit and a declared length, if there is one, bound it.
QCoro::Task<QByteArray> ErpManagementApi::auditCsv(AuthSessionPtr session, QueryItems filters,
                                                    std::optional<qint64> expectedBranchId,
                                                    std::optional<rt::CancelToken> cancel)
{
    // Makes sure the branch the caller's filters were chosen for is still selected before the
    // export starts; readPrivateFile repeats the branch check for this path once the bytes are in.
    requireCurrentManagementBranch(session, expectedBranchId, QStringLiteral("nhật ký"));
    ManagementFileRead read;
    read.forExport = true;
    read.query = filters;
    const QStringList types{QStringLiteral("text/csv")};
    QByteArray bytes = co_await readPrivateFile(session, managementPrefix + QStringLiteral("/audit-logs/export"), cancel, types,
                                                imageBytes, read);
    co_return bytes;
}

// Dresses a grant as an attachment so that a library file goes through the same canExport rule as
// other files. The path is derived from the id, not taken from the grant.
ManagementAttachment ErpManagementApi::documentLibraryAttachment(const ManagementDownloadGrant &grant)
{
    ManagementAttachment a;
    a.id = grant.id;
    a.name = grant.name;
    a.mimeType = grant.mimeType;
    a.fileSize = grant.size;
    a.downloadPath = DocumentLibraryRecord::downloadPath(grant.id);
    return a;
}

// The grant may be old by the time the user asks for the file, so capability and grant are both
// read again before the download. The branch is compared after each wait, and the bytes count only
// once their digest matches the grant.
QCoro::Task<QByteArray> ErpManagementApi::documentLibraryDownload(AuthSessionPtr session, ManagementDownloadGrant grant,
                                                                   std::optional<rt::CancelToken> cancel)
{
    const std::shared_ptr<ErpManagementApi> self = weak_from_this().lock();
    if (!session || !canManageBranchKpi(*session) || !documentLibraryAttachment(grant).canExport(exportBytes))
        throw ApiFailure(QStringLiteral("Bạn không có quyền tải tài liệu."), 403);
    // Remembered before the first wait; the later checks compare against this value, so a switch
    // at any step ends the download.
    const std::optional<qint64> branch = selectedManagementBranch(session);
    ManagementCall call;
    call.cancel = cancel;
    const boost::json::object catalogue = co_await request(session, QString(), call);
    requireCurrentManagementBranch(session, branch);
    // The capability comes from the catalogue just fetched, so a right withdrawn since the
    // document was opened is noticed.
    if (!mjson::flag(mjson::map(catalogue, "capabilities"), "document_version_history"))
        throw ApiFailure(QStringLiteral("Kho tài liệu chưa được cấp quyền."), 403);
    const DocumentLibraryRecord detail = co_await documentLibraryDetail(session, grant.id, cancel);
    requireCurrentManagementBranch(session, branch);
    // The whole grant is compared, not just the id: if the document has a new version, the user
    // has to reopen it instead of receiving a file other than the one shown.
    if (detail.downloadGrant != grant)
        throw ApiFailure(QStringLiteral("Phiên bản hoặc quyền tải đã thay đổi. Hãy mở lại tài liệu."), 409);
    ManagementFileRead read;
    read.expectedSize = grant.size;
    read.forExport = true;
    QByteArray bytes = co_await readPrivateFile(session, DocumentLibraryRecord::downloadPath(grant.id), cancel, libraryTypes,
                                                exportBytes, read);
    requireCurrentManagementBranch(session, branch);
    // An equal size does not prove equal content; the digest ties the bytes to the version that
    // was granted.
    if (lowerHexSha256(bytes) != grant.sha256)
        throw ApiFailure(QStringLiteral("Tệp tải về không khớp phiên bản ERP."), 409);
    co_return bytes;
}

// Follows the same course as the library download, with its own capability and with the grant read
// again from the template archive.
QCoro::Task<QByteArray> ErpManagementApi::documentTemplateArchiveDownload(AuthSessionPtr session, ManagementDownloadGrant grant,
                                                                           std::optional<rt::CancelToken> cancel)
{
    const std::shared_ptr<ErpManagementApi> self = weak_from_this().lock();
    const std::optional<qint64> branch = selectedManagementBranch(session);
    ManagementCall call;
    call.cancel = cancel;
    const boost::json::object catalogue = co_await request(session, QString(), call);
    requireCurrentManagementBranch(session, branch);
    if (!mjson::flag(mjson::map(catalogue, "capabilities"), "document_template_archive"))
        throw ApiFailure(QStringLiteral("Bạn không có quyền tải bản lưu."), 403);
    const ManagementDownloadGrant fresh = co_await documentTemplateArchive(session, grant.id, cancel);
    requireCurrentManagementBranch(session, branch);
    // The size and digest used below come from the caller's grant, so it must still equal the one
    // the server gives now.
    if (fresh != grant)
        throw ApiFailure(QStringLiteral("Bản lưu đã thay đổi. Hãy mở lại lịch sử."));
    ManagementFileRead read;
    read.expectedSize = grant.size;
    read.forExport = true;
    // The section and download items are also what isTemplateArchiveDownload looks for. If either
    // changed, the read would lose its exemption from the branch path check and its place among
    // the library files checked again at the end.
    read.query = {{QStringLiteral("section"), QStringLiteral("archive")},
                  {QStringLiteral("id"), QString::number(grant.id)},
                  {QStringLiteral("download"), QStringLiteral("1")}};
    QByteArray bytes = co_await readPrivateFile(session, QStringLiteral("/api/erp-mobile/v1/documents/manage"), cancel,
                                                libraryTypes, exportBytes, read);
    // Runs after readPrivateFile has confirmed size and branch, so a mismatch here means different
    // content of the same length.
    if (lowerHexSha256(bytes) != grant.sha256)
        throw ApiFailure(QStringLiteral("Tệp tải xuống không khớp bản lưu ERP."));
    co_return bytes;
}

} // namespace vudar
