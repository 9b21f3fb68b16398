// The record endpoints of the management client: the access catalogue, pages and details of every
// module, record saves, officer scope and contracts, support replies, workers and customers.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"
#include "core/network/path_segments.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Kept as text because it is only ever used as a query value.
constexpr auto perPage = "20";

// An id that may go into a path: positive and within its digit bound.
void requirePathId(qint64 id, int digits = 18)
{
    // The sign is ruled out first, so the text length equals the digit count. With a bound of 10,
    // 9999999999 passes and 10000000000 is refused.
    if (id <= 0 || QString::number(id).size() > digits)
        throw ApiFailure(QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
}

// Gives the path of a whole module, used for listing and creating; recordPath adds the id for a
// single record.
QString segmentPath(ManagementModule module)
{
    return u'/' + managementModuleSegment(module);
}

// Contracts and their appendices allow ids of at most 10 digits, the other modules 18. The check
// throws before a path exists, so callers need no id check of their own.
QString recordPath(ManagementModule module, qint64 id)
{
    requirePathId(id, module == ManagementModule::contracts || module == ManagementModule::contractAppendices ? 10 : 18);
    return segmentPath(module) + u'/' + QString::number(id);
}

// Every form value becomes a JSON string, even if it looks like a number. Callers add their typed
// fields afterwards by key, which means that expected_fingerprint or submission_nonce replaces a
// form field of the same name.
json::object bodyOf(const ManagementFieldValues &values)
{
    json::object body;
    for (const auto &[key, value] : values)
        body[key.toStdString()] = value.toStdString();
    return body;
}

// Returns an empty string for a null pointer and for a value of another type. An absent field and
// an empty one therefore look alike, and callers that must tell them apart test is_string as well.
QString text(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

// A missing value, a value that integer() can't read, zero and negative numbers all give false.
// Callers that pass this test dereference integer() on the same field.
bool isPositiveInteger(const json::value *value)
{
    const std::optional<qint64> v = integer(value);
    return v && *v > 0;
}

// Leaves an unset filter out of the query altogether instead of sending it with an empty value.
void addWhenNotEmpty(QueryItems &query, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        query.push_back({key, value});
}

QString numberText(qint64 value)
{
    return QString::number(value);
}

} // namespace

// Decides which modules and features the user gets by combining what the server announces with the
// role held in the session. Neither side is enough on its own for the feature flags.
QCoro::Task<ManagementAccessCatalog> ErpManagementApi::catalogAccess(AuthSessionPtr session,
                                                                      std::optional<rt::CancelToken> cancel)
{
    ManagementCall call;
    call.cancel = cancel;
    const json::object data = co_await request(session, QString(), call);
    const json::value *modules = member(data, "modules");
    // A missing module list is an error and not an empty catalogue; otherwise a malformed answer
    // would look like a user without any access.
    if (!modules || !modules->is_array())
        throw ApiFailure(QStringLiteral("Dữ liệu phân quyền không hợp lệ."));
    const json::object &capabilities = map(data, "capabilities");
    const auto capability = [&capabilities](std::string_view key) { return flag(capabilities, key); };
    QSet<QString> listed;
    // Names that match no module in the loop below are simply never looked up, so an unknown entry
    // in the answer has no effect.
    for (const json::value &entry : modules->get_array())
        listed.insert(text(&entry));

    const AuthSession &user = *session;
    ManagementAccessCatalog catalog;
    for (const ManagementModule module :
         {ManagementModule::officers, ManagementModule::companies, ManagementModule::legalEntities, ManagementModule::contracts,
          ManagementModule::contractAppendices, ManagementModule::support, ManagementModule::workers,
          ManagementModule::documentLibrary}) {
        // The document library is not looked up in the module list. It depends on the role and on
        // the document_version_history capability, while the other modules are kept when the
        // server lists their segment.
        const bool kept = module == ManagementModule::documentLibrary
            ? canManageBranchKpi(user) && capability("document_version_history")
            : listed.contains(managementModuleSegment(module));
        if (kept)
            catalog.modules.insert(module);
    }
    const bool admin = isCompanyWorkspaceAdmin(user);
    // Compared by role code, and used for the audit log only, which is open to administrators and
    // branch directors alike.
    const bool director = user.user().companyRoleCode == u"branch_director";
    catalog.auditLogs = (admin || director) && capability("audit_logs");
    catalog.branchKpiTargets = canManageBranchKpi(user) && capability("branch_kpi_targets");
    catalog.branchRewardRules = canManageBranchKpi(user) && capability("branch_reward_rules");
    catalog.channelConnections = admin && capability("channel_connections");
    // These two build on each other: templates need the right to manage, and managing needs the
    // library module that the loop above may have inserted. They must therefore stay after the
    // loop and in this order.
    catalog.documentLibraryManage = catalog.modules.contains(ManagementModule::documentLibrary) && capability("document_library_manage");
    catalog.documentLibraryTemplates = catalog.documentLibraryManage && capability("document_library_templates");
    catalog.organizationBranchDirectors = admin && capability("organization_branch_directors");
    catalog.organizationBranches = admin && capability("organization_branches");
    catalog.organizationDepartments = canManageOrganizationDepartments(user) && capability("organization_departments");
    catalog.organizationWorkspaceDepartments = admin && capability("organization_departments_workspace");
    co_return catalog;
}

// Fetches one page of any module. The three officer filters are ignored for other modules, so a
// value left over from an officer list can't reach a different endpoint.
QCoro::Task<ManagementPage> ErpManagementApi::page(AuthSessionPtr session, ManagementModule module, qint64 page,
                                                   QString search, QString status, QString officerRole,
                                                   QString officerAccountStatus, std::optional<qint64> officerBranchId)
{
    ManagementCall call;
    addWhenNotEmpty(call.query, QStringLiteral("q"), search);
    addWhenNotEmpty(call.query, QStringLiteral("status"), status);
    if (module == ManagementModule::officers) {
        addWhenNotEmpty(call.query, QStringLiteral("officer_role"), officerRole);
        addWhenNotEmpty(call.query, QStringLiteral("officer_account_status"), officerAccountStatus);
        if (officerBranchId)
            call.query.push_back({QStringLiteral("officer_branch_id"), numberText(*officerBranchId)});
    }
    call.query.push_back({QStringLiteral("page"), numberText(page)});
    call.query.push_back({QStringLiteral("per_page"), QString::fromLatin1(perPage)});
    // Set for customers only, here and in itemDetail, so that the list and the detail are
    // requested with the same option.
    call.customerArchiveRestore = module == ManagementModule::companies;
    const json::object data = co_await request(session, segmentPath(module), call);
    co_return ManagementPage::fromJson(data);
}

// Loads a single record. Callers choose whether the call is passive; pollSupportDetail is the one
// in these methods that asks for it.
QCoro::Task<ManagementItem> ErpManagementApi::itemDetail(AuthSessionPtr session, ManagementModule module, qint64 id,
                                                         bool passiveSession)
{
    ManagementCall call;
    call.passiveSession = passiveSession;
    call.customerArchiveRestore = module == ManagementModule::companies;
    call.officerOffboardReceipt = module == ManagementModule::officers;
    QString path;
    if (module == ManagementModule::workers || module == ManagementModule::documentLibrary) {
        // This branch does not go through recordPath, so it has to check the id itself, with 10
        // digits for library documents and 18 for workers.
        requirePathId(id, module == ManagementModule::documentLibrary ? 10 : 18);
        call.workers = module == ManagementModule::workers;
        call.library = module == ManagementModule::documentLibrary;
        // The path holds the id alone. The workers or library flag is what tells request() which
        // kind of record is meant.
        path = u'/' + numberText(id);
    } else {
        path = recordPath(module, id);
    }
    const json::object data = co_await request(session, path, call);
    ManagementItem item = ManagementItem::fromJson(data);
    // Maps a module to the message shown when the answer carries a different id. It also decides
    // who is checked: workers and library documents have no entry, so their ids are not compared.
    // Adding a module here turns the check on for it.
    static const QMap<ManagementModule, QString> mismatch{
        {ManagementModule::officers, QStringLiteral("ERP trả về hồ sơ nhân sự không khớp.")},
        {ManagementModule::support, QStringLiteral("ERP trả về yêu cầu hỗ trợ không khớp.")},
        {ManagementModule::companies, QStringLiteral("ERP trả về khách hàng không khớp.")},
        {ManagementModule::legalEntities, QStringLiteral("ERP trả về pháp nhân không khớp.")},
        {ManagementModule::contracts, QStringLiteral("ERP trả về hợp đồng không khớp.")},
        {ManagementModule::contractAppendices, QStringLiteral("ERP trả về hợp đồng không khớp.")},
    };
    // Without this comparison, a record with another id would be shown, and later edited, as the
    // one that was opened.
    if (mismatch.contains(module) && item.id != id)
        throw ApiFailure(mismatch.value(module));
    co_return item;
}

// The same as opening a support request, but with passiveSession set.
QCoro::Task<ManagementItem> ErpManagementApi::pollSupportDetail(AuthSessionPtr session, qint64 id)
{
    ManagementItem item = co_await itemDetail(session, ManagementModule::support, id, true);
    co_return item;
}

// Uses the ordinary officers endpoint with officer_archived=1, so the result has to be proved to
// be the archive and not the normal list.
QCoro::Task<ManagementPage> ErpManagementApi::archivedOfficers(AuthSessionPtr session, std::optional<rt::CancelToken> cancel,
                                                               qint64 page)
{
    ManagementCall call;
    call.cancel = cancel;
    call.query = {{QStringLiteral("officer_archived"), QStringLiteral("1")},
                  {QStringLiteral("page"), numberText(page)},
                  {QStringLiteral("per_page"), QString::fromLatin1(perPage)}};
    const json::object data = co_await request(session, QStringLiteral("/officers"), call);
    ManagementPage result = ManagementPage::fromJson(data);
    // The answer must state that the archive is available and repeat the requested page number.
    // Asking for page 2 and getting page 1 fails.
    bool confirmed = result.officerArchiveAvailable && isJsonIntegerEqual(member(data, "page"), page);
    // One row that is not archived, or that lacks a positive version, rejects the whole page. An
    // empty list passes if the two conditions above hold.
    for (const ManagementItem &item : result.items)
        confirmed = confirmed && item.status == u"archived" && item.expectedVersion > 0;
    if (!confirmed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận danh sách hồ sơ lưu trữ."));
    co_return result;
}

// Creates or edits a record of any module. The result is filled only for a new support request or
// officer; all other successful saves return nullopt, which therefore means "saved" and not
// "failed". Customers take a separate route because their failures are sorted differently.
QCoro::Task<std::optional<ManagementCreatedRecord>> ErpManagementApi::saveRecord(AuthSessionPtr session,
                                                                                 ManagementModule module,
                                                                                 ManagementFieldValues values,
                                                                                 std::optional<qint64> branchId,
                                                                                 std::optional<QString> clientRequestId,
                                                                                 std::optional<ManagementItem> existing)
{
    json::object body = bodyOf(values);
    ManagementCall call;
    QString path = segmentPath(module);
    if (existing) {
        path = recordPath(module, existing->id);
        call.method = "PATCH";
        // An edit sends the fingerprint of the record as it was loaded. branchId and
        // clientRequestId are ignored in this case.
        body["expected_fingerprint"] = existing->expectedFingerprint.toStdString();
    } else {
        call.method = "POST";
        if (branchId)
            body["branch_id"] = *branchId;
        // Customers are saved without the client request id, even when the caller supplies one.
        if (clientRequestId && module != ManagementModule::companies)
            body["client_request_id"] = clientRequestId->toStdString();
    }

    if (module == ManagementModule::companies) {
        // Only the customer route fixes the status, 200 for an edit and 201 for a creation. The
        // other modules leave expectedStatus at its default.
        call.expectedStatus = existing ? 200 : 201;
        call.body = json::value(std::move(body));
        // Declared outside the try block because the id check after it still needs the answer.
        json::object answer;
        try {
            answer = co_await request(session, path, call);
        } catch (const ApiFailure &failure) {
            // No answer, or a server fault: the save may or may not have happened.
            if (!failure.statusCode() || *failure.statusCode() >= 500)
                throw ManagementCustomerSaveUnverified();
            // A definite refusal, such as a 422, reaches the caller unchanged. A 503, or a failure
            // without any status, has already become the unverified error above.
            throw;
        }
        const std::optional<qint64> id = integer(answer, "id");
        // At this point the request was accepted, so a missing or wrong id does not mean that
        // nothing was saved. It is reported as unverified and not as a plain failure that would
        // invite a second attempt.
        if (!id || *id < 1 || (existing && *id != existing->id))
            throw ManagementCustomerSaveUnverified();
        co_return std::nullopt;
    }

    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, path, call);
    // Edits outside the customer route are taken as done once request() returns; the answer's
    // contents are not examined.
    if (existing)
        co_return std::nullopt;
    if (module == ManagementModule::support) {
        const json::value *created = member(answer, "created");
        // created must be present as a boolean, but both values are accepted. The id is needed in
        // either case, as it is what the caller gets back.
        if (!isPositiveInteger(member(answer, "id")) || !created || !created->is_bool())
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận yêu cầu hỗ trợ. Hãy thử lại."));
        // The first field is the permission to create an officer account, which has no meaning for
        // support requests, hence false.
        co_return ManagementCreatedRecord{false, *integer(answer, "id")};
    }
    if (module == ManagementModule::officers) {
        if (!isPositiveInteger(member(answer, "id")))
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận hồ sơ nhân sự. Hãy thử lại."));
        // Carries the permission from the answer along with the new id, so the caller can tell
        // whether creating an account for this officer is allowed.
        co_return ManagementCreatedRecord{permission(answer, "can_create_officer_account"), *integer(answer, "id")};
    }
    co_return std::nullopt;
}

// Saves the officer and the login account in a single request, with the account fields nested
// under create_account. The caller thus has one outcome to handle instead of two.
QCoro::Task<> ErpManagementApi::createOfficerWithAccount(AuthSessionPtr session, ManagementFieldValues officer,
                                                         ManagementFieldValues account, std::optional<qint64> branchId,
                                                         QString clientRequestId)
{
    json::object body = bodyOf(officer);
    if (branchId)
        body["branch_id"] = *branchId;
    body["client_request_id"] = clientRequestId.toStdString();
    body["create_account"] = bodyOf(account);
    ManagementCall call;
    call.method = "POST";
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, QStringLiteral("/officers"), call);
    // Both ids must be positive. An answer that confirms the officer but gives no account id
    // counts as a failure.
    if (apiInt(answer.if_contains("id")) <= 0 || apiInt(map(answer, "officer_account_created").if_contains("account_id")) <= 0)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận lưu hồ sơ và tài khoản."));
}

// Sends an edit of a contract or an appendix; the module picks the path. All confirmation comes
// from the answer, as nothing is returned to the caller.
QCoro::Task<> ErpManagementApi::updateContract(AuthSessionPtr session, ManagementModule module, ManagementItem existing,
                                               ManagementFieldValues values, std::optional<qint64> formBranchId)
{
    // Compares the branch the form was opened for with the session's current one before anything
    // is sent, so a form left open across a branch switch does not write into the other branch.
    requireCurrentManagementBranch(session, formBranchId, QStringLiteral("biểu mẫu hợp đồng"));
    json::object body = bodyOf(values);
    body["expected_fingerprint"] = existing.expectedFingerprint.toStdString();
    ManagementCall call;
    call.method = "PATCH";
    call.expectedStatus = 200;
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, recordPath(module, existing.id), call);
    // Three things must hold: the same id, updated set to true, and a well-formed fingerprint. A
    // status of 200 alone is not enough.
    if (!isJsonIntegerEqual(member(answer, "id"), existing.id) || !flag(answer, "updated")
        || !hexToken(answer, "expected_fingerprint"))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận thay đổi. Hãy kiểm tra lại hồ sơ."));
}

// The nonce identifies one submission of the form. A caller that retries should pass the same
// value again, as the answer is allowed to report a replay.
QCoro::Task<> ErpManagementApi::createContract(AuthSessionPtr session, ManagementModule module, ManagementFieldValues values,
                                               ManagementContractFormOptions options, QString submissionNonce)
{
    requireCurrentManagementBranch(session, options.branchId, QStringLiteral("biểu mẫu hợp đồng"));
    json::object body = bodyOf(values);
    body["submission_nonce"] = submissionNonce.toStdString();
    ManagementCall call;
    call.method = "POST";
    // Creation is expected to answer 200 here, not the 201 used for customers; the body tells a
    // new contract from a repeated one.
    call.expectedStatus = 200;
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, segmentPath(module), call);
    const json::value *created = member(answer, "created");
    const bool isCreated = created && created->is_bool() && created->get_bool();
    // A repeat is recognised only if created is a real false and replayed is true. A missing
    // created field satisfies neither case and is treated as unconfirmed.
    const bool replayed = created && created->is_bool() && !created->get_bool() && flag(answer, "replayed");
    const std::optional<qint64> id = integer(answer, "id");
    // A new contract needs an id of at least 1, while a replay passes without one. So created=true
    // with id 0 fails, and created=false with replayed=true succeeds.
    if (!(isCreated && id && *id >= 1) && !replayed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đã lưu hợp đồng. Hãy thử lại."));
}

// Returns company names keyed by their id as text. QMap sorts such keys as strings, so "10" comes
// before "9"; code that shows the list in another order must sort it itself.
QCoro::Task<QMap<QString, QString>> ErpManagementApi::officerAccountCompanies(AuthSessionPtr session,
                                                                              std::optional<qint64> branchId)
{
    ManagementCall call;
    call.query = {{QStringLiteral("account_company_options"), QStringLiteral("1")}};
    if (branchId)
        call.query.push_back({QStringLiteral("branch_id"), numberText(*branchId)});
    const json::object data = co_await request(session, QStringLiteral("/officers"), call);
    QMap<QString, QString> companies;
    for (const json::object *entry : maps(member(data, "companies"))) {
        const qint64 id = apiInt(entry->if_contains("id"));
        // Entries without a positive id are skipped and don't fail the call. If an id occurs
        // twice, the later name replaces the earlier one.
        if (id >= 1)
            companies.insert(numberText(id), string(*entry, "name"));
    }
    co_return companies;
}

// Lists the companies in an officer's scope. Permission depends on the officer as well as on the
// session, so the whole item is passed in and not just its id.
QCoro::Task<ManagementOfficerCompanyAssignments> ErpManagementApi::officerCompanyAssignments(
    AuthSessionPtr session, ManagementItem officer, std::optional<rt::CancelToken> cancel, qint64 page, QString search)
{
    if (!session || !canManageOfficerCompanyScope(*session, officer))
        throw ApiFailure(QStringLiteral("Bạn không có quyền quản lý phạm vi công ty."), 403);
    // The search limit counts code points, so a character outside the basic plane counts as one
    // and not as the two units that QString::size would give.
    if (officer.id <= 0 || page <= 0 || search.toUcs4().size() > 100)
        throw ApiFailure(QStringLiteral("Bộ lọc công ty chưa hợp lệ."));
    ManagementCall call;
    call.cancel = cancel;
    // Here q is sent even when it is empty, unlike in the list calls that use addWhenNotEmpty.
    call.query = {{QStringLiteral("page"), numberText(page)}, {QStringLiteral("q"), search}};
    const json::object data =
        co_await request(session, recordPath(ManagementModule::officers, officer.id) + QStringLiteral("/company-assignments"), call);
    // The officer, the page and the branch recorded on the officer are all given to the parser,
    // next to the data they belong to.
    co_return ManagementOfficerCompanyAssignments::parse(data, officer.officerCompanyAssignmentsBranchId, page, officer.id);
}

// Pages through the employment contracts of one officer. Unlike the company assignments, it makes
// no role check of its own.
QCoro::Task<ManagementOfficerContracts> ErpManagementApi::officerContracts(AuthSessionPtr session, qint64 officerId,
                                                                           std::optional<rt::CancelToken> cancel, qint64 page)
{
    // Rejects zero and negative values first, with a message about this list; recordPath would
    // refuse a bad id later with a more general one.
    if (officerId < 1 || page < 1)
        throw ApiFailure(QStringLiteral("Danh sách hợp đồng lao động chưa hợp lệ."));
    ManagementCall call;
    call.cancel = cancel;
    call.query = {{QStringLiteral("page"), numberText(page)}};
    const json::object data =
        co_await request(session, recordPath(ManagementModule::officers, officerId) + QStringLiteral("/contracts"), call);
    co_return ManagementOfficerContracts::parse(data, page);
}

// Decides whether an answer proves that a reply or note was stored. A receipt, if there is one,
// settles the matter alone; only without it are the listed messages searched. With note set, it
// looks for an internal note instead of a reply.
bool ErpManagementApi::confirmedSupportMessage(const json::object &answer, qint64 requestId, const QString &sent,
                                               const QString &clientMessageId, bool note)
{
    if (!isJsonIntegerEqual(member(answer, "id"), requestId))
        return false;
    // The field may be absent or false. Any other value, including one that is not a boolean,
    // means the answer was not made for the support side and proves nothing here.
    if (const json::value *requester = answer.if_contains("support_requester");
        requester && !(requester->is_bool() && !requester->get_bool()))
        return false;
    if (const json::value *receipt = answer.if_contains("support_message_receipt")) {
        // A receipt of the wrong type ends the check at once. Falling back to the message list
        // would let a broken receipt pass.
        if (!receipt->is_object())
            return false;
        const json::object &r = receipt->get_object();
        // The id the client sent must come back unchanged and the kind must fit. Because text()
        // turns a missing field into an empty string, the extra is_string test keeps an absent id
        // from matching an empty one.
        return isPositiveInteger(member(r, "message_id")) && text(member(r, "client_message_id")) == clientMessageId
            && member(r, "client_message_id") && member(r, "client_message_id")->is_string()
            && text(member(r, "kind")) == (note ? u"internal_note" : u"reply");
    }
    // Text the server may rewrite: any body then counts.
    static const QRegularExpression rewritten(QStringLiteral("[<\\x00-\\x08\\x0b\\x0c\\x0e-\\x1f\\x7f]"));
    // Tab, line feed and carriage return are not in the pattern, so ordinary multi-line text is
    // still compared exactly. "a < b" contains "<" and makes exact false.
    const bool exact = !rewritten.match(sent).hasMatch();
    for (const json::object *message : maps(member(answer, note ? "internal_notes" : "messages"))) {
        const json::value *body = member(*message, "body");
        // An entry without a positive id or a text body is passed over, and the search goes on
        // with the next one.
        if (!isPositiveInteger(member(*message, "id")) || !body || !body->is_string())
            continue;
        if (!note) {
            const json::value *fromCustomer = member(*message, "is_from_customer");
            // A reply counts only if it is explicitly marked as not coming from the customer. A
            // missing mark is not read as false. Notes skip this test.
            if (!fromCustomer || !fromCustomer->is_bool() || fromCustomer->get_bool())
                continue;
        }
        if (!exact || text(body) == sent)
            return true;
    }
    return false;
}

// Posts a reply from either side of a support request. The requester flag only selects how the
// answer is checked; the request itself is the same for both.
QCoro::Task<ManagementItem> ErpManagementApi::reply(AuthSessionPtr session, qint64 requestId, QString body,
                                                    QString clientMessageId, bool requester)
{
    ManagementCall call;
    call.method = "POST";
    call.body = json::value(json::object{{"body", body.toStdString()}, {"client_message_id", clientMessageId.toStdString()}});
    const json::object answer =
        co_await request(session, recordPath(ManagementModule::support, requestId) + QStringLiteral("/messages"), call);
    if (requester) {
        const json::value *messages = member(answer, "messages");
        // For the requester's own reply, support_requester must be true, the opposite of what
        // confirmedSupportMessage accepts. The id and the presence of a message list are checked,
        // not the text.
        if (!isJsonIntegerEqual(member(answer, "id"), requestId) || !flag(answer, "support_requester") || !messages
            || !messages->is_array())
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận phản hồi của bạn. Hãy thử lại."));
    } else if (!confirmedSupportMessage(answer, requestId, body, clientMessageId, false)) {
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận phản hồi. Hãy thử lại."));
    }
    co_return ManagementItem::fromJson(answer);
}

// Differs from reply in the path and in the last argument of the check, which makes it look at
// internal_notes and expect the kind internal_note.
QCoro::Task<ManagementItem> ErpManagementApi::addSupportNote(AuthSessionPtr session, qint64 requestId, QString body,
                                                             QString clientMessageId)
{
    ManagementCall call;
    call.method = "POST";
    call.body = json::value(json::object{{"body", body.toStdString()}, {"client_message_id", clientMessageId.toStdString()}});
    const json::object answer =
        co_await request(session, recordPath(ManagementModule::support, requestId) + QStringLiteral("/notes"), call);
    if (!confirmedSupportMessage(answer, requestId, body, clientMessageId, true))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận ghi chú nội bộ. Hãy thử lại."));
    co_return ManagementItem::fromJson(answer);
}

// ---- workers ----

QCoro::Task<json::object> ErpManagementApi::workerPage(AuthSessionPtr session, qint64 page, QString search, QString status,
                                                       std::optional<rt::CancelToken> cancel)
{
    // The plain list is the filtered one with no extra filters, so both share the paging and
    // search handling. Note that the filters come before the cancel token here.
    json::object data = co_await workerPageFiltered(session, page, search, status, {}, cancel);
    co_return data;
}

// Lists workers with arbitrary extra query items. The answer is returned as raw JSON, so reading
// and checking its fields is left to the caller.
QCoro::Task<json::object> ErpManagementApi::workerPageFiltered(AuthSessionPtr session, qint64 page, QString search,
                                                               QString status, QueryItems filters,
                                                               std::optional<rt::CancelToken> cancel)
{
    ManagementCall call;
    call.workers = true;
    call.cancel = cancel;
    // The caller's filters go in first and are not checked for names used below. A filter called
    // "page" would appear in the query twice.
    call.query = filters;
    call.query.push_back({QStringLiteral("page"), numberText(page)});
    call.query.push_back({QStringLiteral("per_page"), QString::fromLatin1(perPage)});
    addWhenNotEmpty(call.query, QStringLiteral("q"), search);
    addWhenNotEmpty(call.query, QStringLiteral("status"), status);
    json::object data = co_await request(session, QString(), call);
    co_return data;
}

// workers selects the worker endpoints, and this detail call alone also sets
// workerIdentityPreview.
QCoro::Task<json::object> ErpManagementApi::workerDetail(AuthSessionPtr session, qint64 workerId)
{
    // The path is put together by hand with the worker flag set, so the id check that recordPath
    // does elsewhere has to be made here.
    requirePathId(workerId);
    ManagementCall call;
    call.workers = true;
    call.workerIdentityPreview = true;
    json::object data = co_await request(session, u'/' + numberText(workerId), call);
    co_return data;
}

// Checks a paging cursor for the worker history and returns it unchanged, or nullopt when there is
// none. A cursor is a date or a timestamp, a "~" and a positive id, and its form depends on the
// section. Anything else throws, so a malformed cursor is not passed on.
std::optional<QString> ErpManagementApi::workerHistoryCursor(const QString &section, const json::value *cursor)
{
    if (!cursor)
        return std::nullopt;
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về con trỏ lịch sử không hợp lệ.")); };
    if (!cursor->is_string())
        throw invalid();
    const QString value = text(cursor);
    // The longest valid form is a contract cursor: 19 characters of timestamp, one "~" and up to
    // 18 digits of id, which makes 38.
    if (value.size() > 38)
        throw invalid();
    // Employment cursors hold a date only and contract cursors a date with time. Both patterns
    // must match the whole string, and an id can't start with zero.
    static const QRegularExpression employment(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{4}-\\d{2}-\\d{2})~[1-9]\\d{0,17}")));
    static const QRegularExpression contracts(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})~[1-9]\\d{0,17}")));
    // Only these two sections can load more; any other section that arrives with a cursor gets its
    // own message.
    const QRegularExpression *pattern = section == u"employment" ? &employment : section == u"contracts" ? &contracts : nullptr;
    if (!pattern)
        throw ApiFailure(QStringLiteral("Mục hồ sơ này không hỗ trợ tải thêm."));
    const QRegularExpressionMatch match = pattern->match(value);
    if (!match.hasMatch())
        throw invalid();
    // Puts the captured part into ISO form: "2024-05-01 08:30:00~77" gives "2024-05-01T08:30:00".
    // A date without time has no blank and stays as it is.
    QString captured = match.captured(1);
    if (const qsizetype blank = captured.indexOf(u' '); blank >= 0)
        captured[blank] = u'T';
    // Adds "Z" to a timestamp and midnight UTC to a bare date, so both kinds are parsed as UTC and
    // the local time zone can't shift them.
    const QString moment = captured.contains(u'T') ? captured + u'Z' : captured + QStringLiteral("T00:00:00Z");
    const QDateTime parsed = QDateTime::fromString(moment, Qt::ISODate);
    // The pattern checks the shape only; "2024-02-30" fits it but is no real date and fails here.
    // Printing the parsed moment again must also begin with the captured text, which rejects a
    // value that parsing moved to another time.
    if (!parsed.isValid() || !parsed.toUTC().toString(Qt::ISODate).startsWith(captured))
        throw invalid();
    // The original text is returned, with its blank, because the ISO form was needed for checking
    // only.
    return value;
}

// Loads one section of the worker's 360 view. Names outside the fixed set are refused, since the
// name goes straight into the path.
QCoro::Task<json::object> ErpManagementApi::workerSection(AuthSessionPtr session, qint64 workerId, QString section,
                                                          std::optional<QString> cursor)
{
    static const QSet<QString> sections{QStringLiteral("information"), QStringLiteral("profile"),  QStringLiteral("documents"),
                                        QStringLiteral("employment"),  QStringLiteral("contracts"), QStringLiteral("timeline"),
                                        QStringLiteral("activity"),    QStringLiteral("income")};
    if (workerId <= 0 || !sections.contains(section))
        throw ApiFailure(QStringLiteral("Mục hồ sơ lao động không hợp lệ."));
    requirePathId(workerId);
    ManagementCall call;
    call.workers = true;
    if (cursor) {
        // Wraps the text as JSON to reuse the check made for cursors in answers. The pointer is
        // not null, so the result holds a value and can be dereferenced; a bad cursor throws
        // instead.
        const json::value value(cursor->toStdString());
        call.query = {{QStringLiteral("cursor"), *workerHistoryCursor(section, &value)}};
    }
    json::object data = co_await request(session, u'/' + numberText(workerId) + QStringLiteral("/360/") + section, call);
    co_return data;
}

// Similar to workerSection but under "/detail/", where ManagementPaths decides which sections
// exist.
QCoro::Task<json::object> ErpManagementApi::workerDetailSection(AuthSessionPtr session, qint64 workerId, QString section)
{
    // The path is built before it is checked because the check works on the finished path. Nothing
    // is sent until both tests have passed.
    const QString path = u'/' + numberText(workerId) + QStringLiteral("/detail/") + section;
    if (workerId <= 0 || !ManagementPaths::isWorkerDetailSection(path))
        throw ApiFailure(QStringLiteral("Mục hồ sơ lao động không hợp lệ."));
    ManagementCall call;
    call.workers = true;
    json::object data = co_await request(session, path, call);
    co_return data;
}

// Only the year and month of the date are used: 15 March 2024 is sent as year=2024 and month=3,
// without a leading zero. An invalid QDate would give 0 for both, so the caller must pass a real
// date.
QCoro::Task<json::object> ErpManagementApi::workerAttendance(AuthSessionPtr session, qint64 workerId, QDate month,
                                                             std::optional<rt::CancelToken> cancel)
{
    requirePathId(workerId);
    ManagementCall call;
    call.workers = true;
    call.cancel = cancel;
    call.query = {{QStringLiteral("year"), numberText(month.year())}, {QStringLiteral("month"), numberText(month.month())}};
    json::object data = co_await request(session, u'/' + numberText(workerId) + QStringLiteral("/attendance"), call);
    co_return data;
}

// ---- customers ----

QCoro::Task<ManagementCustomerArchivePage> ErpManagementApi::archivedCustomers(AuthSessionPtr session,
                                                                               std::optional<rt::CancelToken> cancel,
                                                                               qint64 page, CustomerArchiveScope scope,
                                                                               QString search)
{
    // The scope decides whether this session may use it. The null test comes first because the
    // session is dereferenced right after it.
    if (!session || !scope.isAllowedFor(*session))
        throw ApiFailure(QStringLiteral("Bạn không có quyền khôi phục khách hàng."), 403);
    ManagementCall call;
    call.cancel = cancel;
    call.customerArchiveRestore = true;
    call.query = {{QStringLiteral("q"), search},
                  {QStringLiteral("page"), numberText(page)},
                  {QStringLiteral("per_page"), QString::fromLatin1(perPage)}};
    const json::object data = co_await request(session, QStringLiteral("/companies/archived"), call);
    // The scope is not part of the query. It is handed to the parser with the requested page,
    // which is where the answer meets what was asked for.
    co_return ManagementCustomerArchivePage::parse(data, scope, page);
}

// recordPath checks the customer id before the suffix is added, so an id of zero or less ends here
// without a request.
QCoro::Task<ManagementCustomerSites> ErpManagementApi::customerSites(AuthSessionPtr session, qint64 companyId,
                                                                     std::optional<rt::CancelToken> cancel)
{
    ManagementCall call;
    call.cancel = cancel;
    const json::object data = co_await request(session, recordPath(ManagementModule::companies, companyId) + QStringLiteral("/sites"), call);
    co_return ManagementCustomerSites::parse(data);
}

// Deletes one site of a customer and returns the sites that are left, taken from the same answer.
// The caller can refresh its list from the result without a second call.
QCoro::Task<ManagementCustomerSites> ErpManagementApi::deleteCustomerSite(AuthSessionPtr session, qint64 companyId,
                                                                          ManagementCustomerSite site)
{
    // Only the site id needs a check here; the customer id is covered by recordPath.
    requirePathId(site.id);
    ManagementCall call;
    call.method = "DELETE";
    // The DELETE carries a body with the fingerprint of the site as the user saw it.
    call.body = json::value(json::object{{"expected_fingerprint", site.expectedFingerprint.toStdString()}});
    // Stays outside the try block on purpose: a refusal by the server must reach the caller as it
    // is, while a failure to read an accepted answer becomes the unverified error.
    const json::object data = co_await request(
        session, recordPath(ManagementModule::companies, companyId) + QStringLiteral("/sites/") + numberText(site.id), call);
    ManagementCustomerSites remaining;
    try {
        remaining = ManagementCustomerSites::parse(data);
    } catch (const ApiFailure &) {
        // The server has already accepted the deletion, so an unreadable answer leaves its outcome
        // open. A plain failure would suggest that the site still exists.
        throw ManagementDeletionUnverified();
    }
    for (const ManagementCustomerSite &left : remaining.sites) {
        // If the site is still in the returned list, the deletion is not confirmed, whatever the
        // status said.
        if (left.id == site.id)
            throw ManagementDeletionUnverified();
    }
    co_return remaining;
}

} // namespace vudar
