// Files sent to the ERP, each held in memory and sent in one multipart request whose answer must
// show the stored file: record logos, identity-card images of officers and workers, protected
// documents of a record or an officer, and the removal of a contract document.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// This ceiling holds on top of the maxBytes that a caller passes to uploadRecordDocument, so the
// smaller of the two decides. It comes to 20 971 520 bytes: with maxBytes at 30 MiB, a 25 MiB file
// is still refused before any request.
constexpr qint64 recordDocumentCeiling = 20 * 1024 * 1024;

// One multipart upload: sent once, its progress reported, cancelled with its token.
ManagementCall uploadCall(MultipartForm form, std::optional<rt::CancelToken> cancel, ProgressCallback onProgress)
{
    // Expected status and root stay at the ManagementCall defaults. A caller that needs another
    // root, as replaceWorkerIdentity does, has to set it on the returned call.
    ManagementCall call;
    call.method = "POST";
    call.body = std::move(form);
    call.cancel = std::move(cancel);
    call.onProgress = std::move(onProgress);
    return call;
}

// Tells an open outcome from a refusal. With no status code, or with 500 and above, the write may
// have gone through; a 409 or 422 is a plain no and can be shown to the user as it is.
bool uncertain(const ApiFailure &failure)
{
    return !failure.statusCode() || *failure.statusCode() >= 500;
}

// Looks at the name alone, in any letter case: "SCAN.PDF" matches ".pdf". The entries carry their
// dot, so a name such as "mypdf" does not match.
bool endsWithOneOf(const QString &name, std::initializer_list<const char *> extensions)
{
    for (const char *extension : extensions) {
        if (name.endsWith(QLatin1StringView(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A stored document: the answer says so and whether it repeated an earlier upload.
void requireUploaded(const json::object &answer)
{
    // Both values of "replayed" pass, since a repeated upload is stored too. An answer with only
    // "uploaded" set is refused, because the key must be there as a boolean.
    const json::value *replayed = member(answer, "replayed");
    if (!flag(answer, "uploaded") || !replayed || !replayed->is_bool())
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đã lưu tài liệu."));
}

// Serves as the list of permitted field names and as their length limits. A form field missing
// here makes the whole upload fail, so a new one has to be added here before a screen sends it.
const QList<std::pair<QString, int>> officerDocumentFieldLimits{
    {QStringLiteral("document_type"), 100}, {QStringLiteral("document_no"), 100},
    {QStringLiteral("document_effective_date"), 10}, {QStringLiteral("document_expiry_date"), 10},
    {QStringLiteral("document_note"), 2000},
};

// Only the document type is required. The other listed fields may be absent or empty, but one
// unknown key or one overlong value refuses the whole set.
bool validOfficerDocumentFields(const QMap<QString, QString> &fields)
{
    // QMap::value gives an empty string for an absent key, so a missing type and one made of
    // spaces fail alike.
    if (fields.value(QStringLiteral("document_type")).trimmed().isEmpty())
        return false;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const auto limit = std::find_if(officerDocumentFieldLimits.cbegin(), officerDocumentFieldLimits.cend(),
                                        [&it](const auto &entry) { return entry.first == it.key(); });
        // The length is counted in code points, not UTF-16 units: an emoji counts as one, where
        // QString::size would say two. The value is measured untrimmed, as it is sent.
        if (limit == officerDocumentFieldLimits.cend() || it.value().toUcs4().size() > limit->second)
            return false;
    }
    return true;
}

// The worker's card side as an answer or a worker record shows it.
struct WorkerCardSide {
    bool present = false;
    // Empty when the entry yields no well-formed token. An upload whose answer lacks it cannot be
    // confirmed.
    std::optional<QString> etag;
};

// The holder is either the upload's answer or the "identity_documents" object of a worker record.
// Both key their sides by the same names, so the two results can be compared directly.
WorkerCardSide cardSide(const json::object &holder, ManagementIdentitySide side)
{
    const json::object &entry = map(holder, identitySide::name(side).toStdString());
    return WorkerCardSide{flag(entry, "present"), hexToken(entry, "etag")};
}

} // namespace

// Judges the format by the leading bytes, not by a file name. Empty input matches no signature and
// gives nullopt, which is why the identity uploads need no separate check for empty bytes.
std::optional<QString> ErpManagementApi::identityImageExtension(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xD8\xFF", 3)))
        return QStringLiteral("jpg");
    // The PNG signature is eight bytes long, and the explicit length makes all of them count,
    // including the line-ending bytes after the letters.
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8)))
        return QStringLiteral("png");
    // RIFF also opens other formats such as WAV, so the form type at offset 8 has to match as
    // well. Bytes 4 to 7 hold a size and are skipped.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return std::nullopt;
}

// Checks everything locally, sends the logo with the fingerprint the caller last saw, then reads
// the answer as a full record. Success means the same id, a new fingerprint and the logo path of
// this very record.
QCoro::Task<> ErpManagementApi::uploadRecordLogo(AuthSessionPtr session, ManagementModule module, ManagementItem record,
                                                 QByteArray bytes, std::optional<rt::CancelToken> cancel, QString fileName,
                                                 ProgressCallback onProgress)
{
    const bool company = module == ManagementModule::companies;
    // The size limit comes with the record and is inclusive: a file of exactly maxLogoBytes
    // passes, while a limit of 0 refuses every file.
    if ((!company && module != ManagementModule::legalEntities) || record.id <= 0 || record.expectedFingerprint.isEmpty()
        || bytes.isEmpty() || bytes.size() > record.maxLogoBytes || !validUploadName(fileName))
        throw ApiFailure(QStringLiteral("Tệp logo hoặc quyền cập nhật chưa hợp lệ."));
    // Kept in a variable because the check of the answer compares the stored logo's download path
    // with this same path behind the API prefix.
    const QString path = ManagementPaths::withId(u'/' + managementModuleSegment(module) + u'/', record.id, QStringLiteral("/logo"));
    MultipartForm form;
    form.addField(QStringLiteral("expected_fingerprint"), record.expectedFingerprint);
    form.addFile(company ? QStringLiteral("company_logo") : QStringLiteral("legal_entity_logo"), std::move(bytes), fileName);
    const ManagementCall call = uploadCall(std::move(form), cancel, std::move(onProgress));
    const json::object answer = co_await request(session, path, call);
    const ManagementItem saved = ManagementItem::fromJson(answer);
    // A fingerprint equal to the one sent would mean the record has not changed, so it does not
    // count as proof of a stored logo.
    if (saved.id != record.id || saved.expectedFingerprint.isEmpty() || saved.expectedFingerprint == record.expectedFingerprint
        || saved.logoDownloadPath != QStringLiteral("/api/erp-mobile/v1/management") + path)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận được logo đã lưu."));
}

// The revision kept for each side doubles as the permission to replace it: a side without an entry
// in sideRevisions is refused before anything is sent.
QCoro::Task<> ErpManagementApi::replaceOfficerIdentity(AuthSessionPtr session, ManagementOfficerIdentity identity,
                                                       ManagementIdentitySide side, QByteArray bytes,
                                                       std::optional<rt::CancelToken> cancel, ProgressCallback onProgress)
{
    // Must run before the bytes are moved into the form, since the extension is needed for the
    // file name there.
    const std::optional<QString> extension = identityImageExtension(bytes);
    if (!identity.sideRevisions.contains(side) || !extension || bytes.size() > identity.maxImageBytes)
        throw ApiFailure(QStringLiteral("Ảnh CCCD hoặc quyền thay ảnh chưa hợp lệ."));
    const QString name = identitySide::name(side);
    MultipartForm form;
    form.addField(QStringLiteral("expected_fingerprint"), identity.sideRevisions.value(side));
    form.addFile(QStringLiteral("file"), std::move(bytes), QStringLiteral("cccd-") + name + u'.' + *extension);
    const ManagementCall call = uploadCall(std::move(form), cancel, std::move(onProgress));
    const json::object answer =
        co_await request(session, ManagementPaths::withId(QStringLiteral("/officers/"), identity.id, QStringLiteral("/identity/") + name), call);
    const ManagementItem saved = ManagementItem::fromJson(answer);
    // The proof is the same officer id together with this side listed as present in the identity
    // block of the answer.
    if (saved.id != identity.id || !saved.officerIdentity || !saved.officerIdentity->presentSides.contains(side))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận được ảnh CCCD đã lưu."));
}

// Confirms the upload in up to two steps. An answer that names the worker settles it at once;
// otherwise the worker record is read again and must show the same etag. Once the upload has been
// accepted, missing proof is raised as ManagementWorkerIdentityUploadUnverified, so a caller can
// tell "maybe stored" from "refused".
QCoro::Task<> ErpManagementApi::replaceWorkerIdentity(AuthSessionPtr session, qint64 workerId, ManagementIdentitySide side,
                                                      QString expectedTag, QByteArray bytes,
                                                      std::optional<rt::CancelToken> cancel, ProgressCallback onProgress,
                                                      bool replaceExisting)
{
    const std::optional<QString> extension = identityImageExtension(bytes);
    // Replacing an existing image is kept to branch directors. Without replaceExisting this method
    // asks for no role, only for a valid worker id, image and tag.
    if (workerId <= 0 || !extension || bytes.size() > imageBytes || !isHexToken(expectedTag)
        || (replaceExisting && (!session || !session->user().isBranchDirector())))
        throw ApiFailure(QStringLiteral("Ảnh CCCD hoặc phiên bản ảnh chưa hợp lệ."));
    const QString name = identitySide::name(side);
    const QString path = ManagementPaths::withId(QStringLiteral("/"), workerId, QStringLiteral("/identity"));
    MultipartForm form;
    form.addField(QStringLiteral("side"), name);
    form.addField(QStringLiteral("expected_etag"), expectedTag);
    // The field is left out for a plain upload; it is not sent as "0".
    if (replaceExisting)
        form.addField(QStringLiteral("replace_existing"), QStringLiteral("1"));
    form.addFile(QStringLiteral("file"), std::move(bytes), QStringLiteral("cccd-") + name + u'.' + *extension);
    ManagementCall call = uploadCall(std::move(form), cancel, std::move(onProgress));
    call.workers = true;
    json::object answer;
    try {
        answer = co_await request(session, path, call);
    } catch (const ApiFailure &failure) {
        // The image may have been stored.
        if (uncertain(failure))
            throw ManagementWorkerIdentityUploadUnverified();
        throw;
    }
    const WorkerCardSide stored = cardSide(answer, side);
    // When replacing, the etag has to differ from the expected one, because the old tag would mean
    // the old image is still there. A plain upload only needs some valid etag.
    if (!flag(answer, "can_view") || !stored.present || !stored.etag || (replaceExisting && *stored.etag == expectedTag))
        throw ManagementWorkerIdentityUploadUnverified();
    // A worker_id that is present but names another worker ends here as unverified; it does not
    // fall through to the second read.
    if (answer.contains("worker_id")) {
        if (!isJsonIntegerEqual(member(answer, "worker_id"), workerId))
            throw ManagementWorkerIdentityUploadUnverified();
        co_return;
    }
    // Without the worker named in the answer, the worker's own record must show the new side.
    ManagementCall read;
    read.workers = true;
    // The token is still usable because uploadCall received a copy of it, so cancelling also
    // covers this second request.
    read.cancel = cancel;
    json::object worker;
    try {
        // Cuts the nine characters of "/identity" off the end, so "/57/identity" becomes "/57",
        // the worker's own record.
        worker = co_await request(session, path.chopped(QStringLiteral("/identity").size()), read);
    } catch (const ApiFailure &failure) {
        // A denial keeps its own type so the caller can react to lost access. Any other ApiFailure
        // only means the check could not be made, as the upload itself was already answered.
        if (isManagementAccessDenied(failure))
            throw;
        throw ManagementWorkerIdentityUploadUnverified();
    }
    const json::object &documents = map(worker, "identity_documents");
    const WorkerCardSide shown = cardSide(documents, side);
    // stored.etag is known to be set at this point, so a side shown without an etag fails the
    // comparison too. A different etag means the record shows some other image.
    if (!isJsonIntegerEqual(member(worker, "id"), workerId) || !flag(documents, "can_view") || !shown.present
        || shown.etag != stored.etag)
        throw ManagementWorkerIdentityUploadUnverified();
}

// Serves every document scope except officer, which has its own method and form fields. The
// submission nonce comes from the caller, so a repeated attempt can carry the same one, and the
// answer then tells whether it was a replay.
QCoro::Task<> ErpManagementApi::uploadRecordDocument(AuthSessionPtr session, ManagementDocumentContract contract,
                                                     QByteArray bytes, std::optional<rt::CancelToken> cancel,
                                                     qint64 maxBytes, QString fileName, QString submissionNonce,
                                                     ProgressCallback onProgress, QString title)
{
    if (contract.scope == ManagementDocumentScope::officer || !validUploadName(fileName)
        || !endsWithOneOf(fileName, {".pdf", ".doc", ".docx"}) || bytes.isEmpty() || bytes.size() > maxBytes
        || bytes.size() > recordDocumentCeiling || title.toUcs4().size() > 255 || !isHexToken(submissionNonce))
        throw ApiFailure(QStringLiteral("Tệp, tiêu đề hoặc mã đính kèm chưa hợp lệ."));
    // Just these two scopes are tied to the branch in the register; the others go straight on to
    // the id check.
    if (contract.scope == ManagementDocumentScope::contract || contract.scope == ManagementDocumentScope::appendix)
        requireCurrentManagementBranch(session, contract.registerBranch, QStringLiteral("tài liệu hợp đồng"));
    if (!documentScope::validId(contract.scope, contract.recordId))
        throw ApiFailure(QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
    MultipartForm form;
    // The form carries contract.id while the URL is built from contract.recordId. The two are
    // separate values and must not be swapped.
    form.addField(QStringLiteral("contract_id"), QString::number(contract.id));
    // An empty title is valid and simply left out of the form.
    if (!title.isEmpty())
        form.addField(QStringLiteral("document_title"), title);
    form.addField(QStringLiteral("submission_nonce"), submissionNonce);
    form.addFile(QStringLiteral("document_file"), std::move(bytes), fileName);
    const ManagementCall call = uploadCall(std::move(form), cancel, std::move(onProgress));
    const json::object answer = co_await request(session, documentScope::pathFor(contract.scope, contract.recordId), call);
    requireUploaded(answer);
}

// Checks the branch first, then the file, the fields and the nonce, and sends them all in one
// form. As with record documents, requireUploaded decides whether the answer counts.
QCoro::Task<> ErpManagementApi::uploadOfficerDocument(AuthSessionPtr session, ManagementOfficerDocumentUpload upload,
                                                      std::optional<qint64> branchId, QByteArray bytes,
                                                      std::optional<rt::CancelToken> cancel, QMap<QString, QString> fields,
                                                      QString fileName, QString submissionNonce, ProgressCallback onProgress)
{
    requireCurrentManagementBranch(session, branchId, QStringLiteral("hồ sơ nhân sự"));
    if (!validUploadName(fileName) || !endsWithOneOf(fileName, {".pdf", ".jpg", ".jpeg", ".png", ".webp", ".doc", ".docx"})
        || bytes.isEmpty() || bytes.size() > upload.maxUploadBytes || !validOfficerDocumentFields(fields)
        || !isHexToken(submissionNonce))
        throw ApiFailure(QStringLiteral("Tệp, loại tài liệu hoặc mã đính kèm chưa hợp lệ."));
    MultipartForm form;
    form.addField(QStringLiteral("expected_revision"), upload.revision);
    form.addField(QStringLiteral("submission_nonce"), submissionNonce);
    // Keys go into the form unchanged. The list of permitted names keeps a caller's field from
    // clashing with expected_revision or submission_nonce.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        form.addField(it.key(), it.value());
    form.addFile(QStringLiteral("document_file"), std::move(bytes), fileName);
    const ManagementCall call = uploadCall(std::move(form), cancel, std::move(onProgress));
    const json::object answer =
        co_await request(session, ManagementPaths::withId(QStringLiteral("/officers/"), upload.id, QStringLiteral("/documents")), call);
    requireUploaded(answer);
}

// The remove fingerprint acts as the permission: a document without one cannot be removed. It is
// also sent along, so the request states which version is meant.
QCoro::Task<> ErpManagementApi::removeContractDocument(AuthSessionPtr session, ManagementDocumentScope scope, qint64 recordId,
                                                       ManagementProtectedDocument document, std::optional<qint64> branchId)
{
    const qint64 attachmentId = document.attachment.id;
    const bool contractLike = scope == ManagementDocumentScope::contract || scope == ManagementDocumentScope::appendix;
    // Ids may have at most ten digits: 9999999999 passes and 10000000000 does not. Comparing the
    // download path ties the attachment to this scope and record, so one taken from another record
    // is refused before the DELETE.
    if (!contractLike || recordId <= 0 || attachmentId <= 0 || !document.removeFingerprint
        || QString::number(recordId).size() > 10 || QString::number(attachmentId).size() > 10
        || document.attachment.downloadPath != documentScope::downloadPathFor(scope, recordId, attachmentId))
        throw ApiFailure(QStringLiteral("Tệp này chưa được cấp quyền gỡ."));
    requireCurrentManagementBranch(session, branchId, QStringLiteral("tài liệu hợp đồng"));
    ManagementCall call;
    call.method = "DELETE";
    call.expectedStatus = 200;
    call.body = json::value(json::object{{"expected_fingerprint", document.removeFingerprint->toStdString()}});
    const json::object answer =
        co_await request(session, documentScope::pathFor(scope, recordId) + u'/' + QString::number(attachmentId), call);
    // The answer names the parent record as "contract_id" for an appendix as well, so it is
    // compared with recordId in both scopes.
    if (!flag(answer, "removed") || !isJsonIntegerEqual(member(answer, "id"), attachmentId)
        || !isJsonIntegerEqual(member(answer, "contract_id"), recordId))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đã gỡ tài liệu."));
}

} // namespace vudar
