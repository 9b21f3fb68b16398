// The record document lists, the document library's detail, form and writes, the template
// archives and the audit log.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/utils/vietnam_time.h"

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Gives an empty string for a missing or non-string value. Callers that must tell "missing" from
// "empty" therefore test is_string themselves before or after using it.
QString text(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

} // namespace

QCoro::Task<ManagementProtectedDocuments> ErpManagementApi::recordDocuments(AuthSessionPtr session,
                                                                            ManagementDocumentScope scope, qint64 recordId,
                                                                            qint64 page)
{
    // The id becomes part of the request path, so it is checked against its scope before pathFor
    // is called. Pages count from 1.
    if (!documentScope::validId(scope, recordId) || page < 1)
        throw ApiFailure(QStringLiteral("Đường dẫn danh sách tài liệu chưa hợp lệ."));
    ManagementCall call;
    call.query = {{QStringLiteral("page"), QString::number(page)}};
    const json::object data = co_await request(session, documentScope::pathFor(scope, recordId), call);
    // Page, record and scope go to the parser along with the answer, so that it knows what was
    // asked for.
    co_return ManagementProtectedDocuments::parse(data, page, recordId, scope);
}

QCoro::Task<ManagementDocumentContracts> ErpManagementApi::recordDocumentContracts(AuthSessionPtr session,
                                                                                   ManagementDocumentScope scope,
                                                                                   qint64 recordId, qint64 page)
{
    // Officers are excluded here although recordDocuments has no such exclusion. The scope test
    // comes first, so an officer id is refused whether or not it is valid.
    if (scope == ManagementDocumentScope::officer || !documentScope::validId(scope, recordId) || page < 1)
        throw ApiFailure(QStringLiteral("Danh sách hợp đồng chưa hợp lệ."));
    ManagementCall call;
    call.query = {{QStringLiteral("page"), QString::number(page)}};
    const json::object data =
        co_await request(session, documentScope::pathFor(scope, recordId) + QStringLiteral("/contracts"), call);
    co_return ManagementDocumentContracts::parse(data, page, recordId, scope);
}

// Common route for the library reads: it checks the right, marks the call as a library call and
// passes path and query on. Paths are relative to the library, such as "/12" or "/manage". The
// answer is returned unchecked, so each caller validates it.
QCoro::Task<json::object> ErpManagementApi::documentLibraryRequest(AuthSessionPtr session, QString path,
                                                                   std::optional<rt::CancelToken> cancel, QueryItems query)
{
    if (!session || !canManageBranchKpi(*session))
        throw ApiFailure(QStringLiteral("Bạn không có quyền xem kho tài liệu."), 403);
    ManagementCall call;
    call.library = true;
    call.cancel = cancel;
    call.query = std::move(query);
    json::object data = co_await request(session, path, call);
    co_return data;
}

QCoro::Task<DocumentLibraryRecord> ErpManagementApi::documentLibraryDetail(AuthSessionPtr session, qint64 id,
                                                                           std::optional<rt::CancelToken> cancel)
{
    // Ids from 1 to maxId inclusive are accepted; others fail before a request is made.
    if (id < 1 || id > DocumentLibraryRecord::maxId)
        throw ApiFailure(QStringLiteral("Mã tài liệu hoặc phiên bản không hợp lệ."));
    const json::object data = co_await documentLibraryRequest(session, u'/' + QString::number(id), cancel);
    co_return DocumentLibraryRecord::parse(json::value(data), id);
}

// Loads the data for the library's edit form, for a new document or an existing one, and returns
// the raw object only after its shape, branch and document have been checked. Users of the result
// can rely on the listed members having the right kind.
QCoro::Task<json::object> ErpManagementApi::documentLibraryManageForm(AuthSessionPtr session, std::optional<qint64> branchId,
                                                                      std::optional<rt::CancelToken> cancel,
                                                                      std::optional<qint64> documentId)
{
    QueryItems query;
    if (documentId)
        query.push_back({QStringLiteral("id"), QString::number(*documentId)});
    if (branchId)
        query.push_back({QStringLiteral("branch_id"), QString::number(*branchId)});
    json::object data = co_await documentLibraryRequest(session, QStringLiteral("/manage"), cancel, query);
    const std::optional<qint64> answeredBranch = integer(data, "branch_id");
    const json::object &document = map(data, "document");
    // Requires the exact JSON kind, so a null or an object where an array is expected counts as
    // invalid, just like an absent member.
    const auto isA = [&data](std::string_view key, json::kind kind) {
        const json::value *value = member(data, key);
        return value && value->kind() == kind;
    };
    // When editing, the answer must carry the same document id; a missing id compares unequal and
    // fails. For a new document the answer must not contain any document data.
    const bool documentOk = documentId ? integer(document, "id") == documentId : document.empty();
    const bool boolean = member(data, "requires_step_up") && member(data, "requires_step_up")->is_bool();
    // Branch 0 is acceptable only when no particular branch was requested, or 0 itself was: asking
    // for 3 and getting 0 is refused.
    if (!answeredBranch || *answeredBranch < 0 || (branchId && *answeredBranch != *branchId) || !documentOk
        || !isA("folders", json::kind::array) || !isA("categories", json::kind::object) || !isA("branches", json::kind::array)
        || !isA("audiences", json::kind::object) || !boolean)
        throw ApiFailure(QStringLiteral("ERP trả về biểu mẫu Kho tài liệu không hợp lệ."));
    co_return data;
}

// Sends every library write, for documentLibraryWrite and documentTemplateWrite alike. Without a
// file the fields travel as JSON, with one as a multipart form. Success needs a text message and
// the same branch in the answer.
QCoro::Task<json::object> ErpManagementApi::documentLibraryMutation(AuthSessionPtr session, json::object fields,
                                                                    std::optional<rt::CancelToken> cancel,
                                                                    std::optional<MultipartPart> file)
{
    // The permission test of documentLibraryRequest is repeated because this method calls request
    // directly.
    if (!session || !canManageBranchKpi(*session))
        throw ApiFailure(QStringLiteral("Bạn không có quyền xem kho tài liệu."), 403);
    // The branch the write names, as the ERP must echo it.
    std::optional<qint64> sentBranch;
    // Has to happen before the fields are moved into the body, after which the branch could no
    // longer be read.
    if (const json::value *branch = member(fields, "branch_id")) {
        bool ok = false;
        // Form fields hold the branch as text, JSON fields may hold it as a number. The text "12"
        // is converted here; anything that does not convert goes through integer() instead.
        const qint64 id = branch->is_string() ? text(branch).toLongLong(&ok) : 0;
        if (ok)
            sentBranch = id;
        else
            sentBranch = integer(branch);
    }
    ManagementCall call;
    call.method = "POST";
    call.library = true;
    call.cancel = cancel;
    if (file) {
        MultipartForm form;
        // Every form field is sent as text, and text() turns a non-string value into an empty
        // field. Callers that attach a file must therefore supply their fields as strings.
        for (const auto &entry : fields)
            form.addField(QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())), text(&entry.value()));
        // A library file may be up to 80 MiB: it is read from disk by the send, never held here.
        if (!file->streamPath.isEmpty())
            form.addStreamedFile(QStringLiteral("document_file"), file->streamPath, file->streamLength,
                                 file->fileName.value_or(QString()), file->contentType);
        else
            form.addFile(QStringLiteral("document_file"), file->data, file->fileName.value_or(QString()), file->contentType);
        call.body = std::move(form);
    } else {
        call.body = json::value(std::move(fields));
    }
    json::object data = co_await request(session, QStringLiteral("/manage"), call);
    const json::value *message = member(data, "message");
    // Compares two optionals. If branch 12 was sent, the answer must say 12; if none was sent,
    // both sides are empty and the answer must not name a branch either.
    if (integer(data, "branch_id") != sentBranch || !message || !message->is_string())
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận thao tác trong chi nhánh hiện tại."));
    co_return data;
}

QCoro::Task<QString> ErpManagementApi::documentLibraryWrite(AuthSessionPtr session, json::object fields,
                                                            std::optional<rt::CancelToken> cancel,
                                                            std::optional<MultipartPart> file)
{
    const json::object data = co_await documentLibraryMutation(session, std::move(fields), cancel, std::move(file));
    // documentLibraryMutation has already established that the message is a string, so the empty
    // fallback of text() does not hide a missing one.
    co_return text(member(data, "message"));
}

// Fetches the description of one archived template and turns it into a download grant. The file
// itself is not fetched here; the grant carries the size and hash from the answer.
QCoro::Task<ManagementDownloadGrant> ErpManagementApi::documentTemplateArchive(AuthSessionPtr session, qint64 archiveId,
                                                                               std::optional<rt::CancelToken> cancel)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về bản lưu phát hành không hợp lệ.")); };
    if (archiveId <= 0 || archiveId > DocumentLibraryRecord::maxId)
        throw invalid();
    const QueryItems query{{QStringLiteral("section"), QStringLiteral("archive")}, {QStringLiteral("id"), QString::number(archiveId)}};
    const json::object data = co_await documentLibraryRequest(session, QStringLiteral("/manage"), cancel, query);
    const QString name = text(member(data, "name"));
    const std::optional<qint64> size = integer(data, "size");
    const std::optional<QString> sha = hexToken(data, "sha256");
    // The echoed id must be the one requested, and the name must end in .docx in any letter case,
    // in keeping with the fixed content type below. An empty file or an unreadable hash is also
    // invalid.
    if (integer(data, "id") != archiveId || !member(data, "name") || !member(data, "name")->is_string()
        || !name.toLower().endsWith(u".docx") || !size || *size <= 0 || !sha)
        throw invalid();
    // Kept apart from the validity test because the archive itself is well formed and only too
    // large, which deserves its own message. A size of exactly exportBytes is still allowed.
    if (*size > exportBytes)
        throw ApiFailure(QStringLiteral("Bản lưu vượt quá giới hạn tải xuống của app."));
    // The archive id fills both the first and the last member of the grant.
    co_return ManagementDownloadGrant{archiveId,
                                      QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
                                      name, *sha, *size, archiveId};
}

QCoro::Task<json::object> ErpManagementApi::auditLogs(AuthSessionPtr session, QueryItems filters,
                                                      std::optional<qint64> expectedBranchId,
                                                      std::optional<rt::CancelToken> cancel)
{
    // Runs before the request, so that a log view opened for one branch does not load entries
    // after the selection has moved to another.
    requireCurrentManagementBranch(session, expectedBranchId, QStringLiteral("nhật ký"));
    ManagementCall call;
    call.cancel = cancel;
    call.query = std::move(filters);
    // The filters were passed on as given and the answer is returned as it came; checking and
    // reading its entries is left to the caller.
    json::object data = co_await request(session, QStringLiteral("/audit-logs"), call);
    co_return data;
}

QCoro::Task<json::object> ErpManagementApi::auditLog(AuthSessionPtr session, qint64 entryId,
                                                     std::optional<qint64> expectedBranchId,
                                                     std::optional<rt::CancelToken> cancel)
{
    requireCurrentManagementBranch(session, expectedBranchId, QStringLiteral("nhật ký"));
    // Limits the id to 18 digits: 999999999999999999 passes and the next number is refused,
    // although qint64 could hold it.
    if (entryId <= 0 || QString::number(entryId).size() > 18)
        throw ApiFailure(QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
    ManagementCall call;
    call.cancel = cancel;
    json::object data = co_await request(session, QStringLiteral("/audit-logs/") + QString::number(entryId), call);
    co_return data;
}

} // namespace vudar

namespace vudar {

namespace {

// Absorbs a null pointer, so an absent time becomes an empty optional instead of a dereference.
std::optional<QDateTime> timeOf(const boost::json::value *value)
{
    return value ? parseApiTime(*value) : std::nullopt;
}

bool isText(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = mjson::member(map, key);
    return value && value->is_string();
}

} // namespace

// Reads the state of two independent channels. Either may be absent from the answer, but one that
// is present must be complete, otherwise the whole answer is refused.
QCoro::Task<ManagementChannelConnections> ErpManagementApi::channelConnections(AuthSessionPtr session,
                                                                               std::optional<rt::CancelToken> cancel)
{
    // Needs the company workspace administrator right, not the KPI right that guards the document
    // library.
    if (!session || !isCompanyWorkspaceAdmin(*session))
        throw ApiFailure(QStringLiteral("Bạn không có quyền xem kết nối kênh."), 403);
    ManagementCall call;
    call.cancel = cancel;
    const boost::json::object data = co_await request(session, QStringLiteral("/channel-connections"), call);
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về trạng thái kết nối không hợp lệ.")); };
    const std::optional<QDateTime> checked = timeOf(mjson::member(data, "checked_at"));
    const boost::json::value *oa = mjson::member(data, "oa");
    const boost::json::value *personal = mjson::member(data, "personal");
    // The check time is mandatory. Each channel is tested only if present, and the is_object tests
    // must come before get_object, which does not check the kind itself.
    if (!checked || (oa && !(oa->is_object() && isText(oa->get_object(), "display_name") && isText(oa->get_object(), "status")))
        || (personal
            && !(personal->is_object() && mjson::member(personal->get_object(), "connected")
                 && mjson::member(personal->get_object(), "connected")->is_bool() && isText(personal->get_object(), "status"))))
        throw invalid();
    ManagementChannelConnections out;
    out.checkedAt = *checked;
    // The verification time was not part of the checks above: a missing one leaves the field empty
    // and does not reject the account.
    if (oa)
        out.oa = ManagementOfficialAccount{mjson::string(oa->get_object(), "display_name"),
                                           text(mjson::member(oa->get_object(), "status")),
                                           timeOf(mjson::member(oa->get_object(), "verified_at"))};
    // get_bool does no checking of its own and relies on the is_bool test above. Loosening that
    // condition would make this read invalid.
    if (personal)
        out.personal = ManagementPersonalLink{personal->get_object().at("connected").get_bool(),
                                              text(mjson::member(personal->get_object(), "status"))};
    co_return out;
}

QCoro::Task<DocumentLibraryPage> ErpManagementApi::documentLibraryPage(AuthSessionPtr session,
                                                                       std::optional<rt::CancelToken> cancel, qint64 page,
                                                                       QString search)
{
    // The page size is sent explicitly from the constant of the page type, and the requested page
    // number goes to the parser too.
    const QueryItems query{{QStringLiteral("q"), search},
                           {QStringLiteral("page"), QString::number(page)},
                           {QStringLiteral("per_page"), QString::number(DocumentLibraryPage::perPage)}};
    const boost::json::object data = co_await documentLibraryRequest(session, QString(), cancel, query);
    co_return DocumentLibraryPage::parse(boost::json::value(data), page);
}

// Reads a document's versions in steps, with a version number as cursor in place of a page number.
QCoro::Task<DocumentVersionPage> ErpManagementApi::documentLibraryVersions(AuthSessionPtr session, qint64 documentId,
                                                                           std::optional<qint64> beforeVersion,
                                                                           std::optional<rt::CancelToken> cancel)
{
    const auto inRange = [](qint64 id) { return id >= 1 && id <= DocumentLibraryRecord::maxId; };
    // The cursor obeys the same range as the document id. Its absence is legal: the parameter is
    // then left out and the parser is told so by the empty optional.
    if (!inRange(documentId) || (beforeVersion && !inRange(*beforeVersion)))
        throw ApiFailure(QStringLiteral("Mã tài liệu hoặc phiên bản không hợp lệ."));
    QueryItems query;
    if (beforeVersion)
        query.push_back({QStringLiteral("before_version"), QString::number(*beforeVersion)});
    const boost::json::object data =
        co_await documentLibraryRequest(session, u'/' + QString::number(documentId) + QStringLiteral("/versions"), cancel, query);
    co_return DocumentVersionPage::parse(boost::json::value(data), beforeVersion, documentId);
}

// One endpoint serves three views, chosen by the arguments: a worker search within a template, one
// template with its versions, or the list of templates. The answer is checked against the members
// of the chosen view and returned as raw JSON.
QCoro::Task<boost::json::object> ErpManagementApi::documentTemplateData(AuthSessionPtr session, std::optional<qint64> branchId,
                                                                        std::optional<rt::CancelToken> cancel,
                                                                        std::optional<qint64> templateId,
                                                                        std::optional<QString> workerQuery)
{
    ManagementCall call;
    call.library = true;
    call.cancel = cancel;
    call.query = {{QStringLiteral("section"), QStringLiteral("templates")}};
    if (templateId)
        call.query.push_back({QStringLiteral("id"), QString::number(*templateId)});
    if (branchId)
        call.query.push_back({QStringLiteral("branch_id"), QString::number(*branchId)});
    if (workerQuery)
        call.query.push_back({QStringLiteral("worker_q"), *workerQuery});
    boost::json::object data = co_await request(session, QStringLiteral("/manage"), call);
    const auto isA = [&data](std::string_view key, boost::json::kind kind) {
        const boost::json::value *value = mjson::member(data, key);
        return value && value->kind() == kind;
    };
    bool valid = false;
    // The worker search has to be tested first, because it carries a template id as well and would
    // otherwise be judged as a template detail, with categories and versions required. A search
    // without a template id cannot become valid.
    if (workerQuery)
        valid = templateId && mjson::integer(data, "template_id") == templateId && isA("workers", boost::json::kind::array);
    else if (templateId)
        valid = isA("categories", boost::json::kind::object)
            && mjson::integer(mjson::map(data, "template"), "id") == templateId && isA("versions", boost::json::kind::array);
    else
        valid = isA("categories", boost::json::kind::object) && isA("templates", boost::json::kind::array)
            && isA("branches", boost::json::kind::array) && isA("issuances", boost::json::kind::array);
    const std::optional<qint64> branch = mjson::integer(data, "branch_id");
    // These conditions hold for all three views. A requested branch must be echoed exactly;
    // without one, any branch from 0 upward is accepted.
    valid = valid && branch && *branch >= 0 && (!branchId || *branch == *branchId) && isA("requires_step_up", boost::json::kind::bool_)
        && isA("can_issue", boost::json::kind::bool_);
    if (!valid)
        throw ApiFailure(QStringLiteral("ERP trả về dữ liệu mẫu biểu không hợp lệ."));
    co_return data;
}

// Returns the new document's id when the action generates one. For other actions an empty result
// is the normal outcome of a confirmed write, not a failure.
QCoro::Task<std::optional<qint64>> ErpManagementApi::documentTemplateWrite(AuthSessionPtr session, boost::json::object fields,
                                                                           std::optional<rt::CancelToken> cancel)
{
    // Must be read before the next line moves the fields away.
    const bool generate = text(mjson::member(fields, "action")) == u"generate_document";
    const boost::json::object data = co_await documentLibraryMutation(session, std::move(fields), cancel);
    if (!generate)
        co_return std::nullopt;
    const std::optional<qint64> document = mjson::integer(data, "document_id");
    // The shared checks confirm only branch and message, so the id is tested here. Without a
    // positive id the caller would have no document to open.
    if (!document || *document <= 0)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận tài liệu đã tạo."));
    co_return document;
}

} // namespace vudar
