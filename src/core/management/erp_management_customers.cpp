// Writes on a customer company: restoring it from the archive in the scope the archive was read
// for, saving one of its sites, and reading, saving and pausing its recruitment needs.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// The rest argument brings its own leading slash, as in "/sites" or "/restore"; left out, the path
// ends at the company.
QString companyPath(qint64 companyId, const QString &rest = {})
{
    return ManagementPaths::withId(QStringLiteral("/companies/"), companyId, rest);
}

// Callers pass a collection path without a trailing slash, such as the one ending in
// "/recruitment-needs", so the slash before the id is added here.
QString withId(const QString &path, qint64 id)
{
    return ManagementPaths::withId(path + u'/', id);
}

// Every value becomes a JSON string, even one that looks like a number. Callers write their typed
// keys after this call, so those replace a form field of the same name.
json::object fieldsJson(const QMap<QString, QString> &fields)
{
    json::object body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        body[it.key().toStdString()] = it.value().toStdString();
    return body;
}

// The fingerprint counts as part of the identity: a row with the same id and branch but another
// fingerprint is a different version and does not match.
bool sameArchived(const ManagementArchivedCustomer &a, const ManagementArchivedCustomer &b)
{
    return a.id == b.id && a.branchId == b.branchId && a.expectedFingerprint == b.expectedFingerprint;
}

} // namespace

// The page is passed along with the customer because its scope decides both who may restore and
// which branch the server is told to expect. The checks run before the request, and the answer is
// then compared with the same customer and scope.
QCoro::Task<> ErpManagementApi::restoreArchivedCustomer(AuthSessionPtr session, ManagementArchivedCustomer customer,
                                                        ManagementCustomerArchivePage page)
{
    if (!session || !page.scope.isAllowedFor(*session))
        throw ApiFailure(QStringLiteral("Bạn không có quyền khôi phục khách hàng."), 403);
    // The customer must be a row of this very page; otherwise the page's scope would say nothing
    // about where that customer was read.
    const bool listed = std::any_of(page.items.cbegin(), page.items.cend(),
                                    [&customer](const ManagementArchivedCustomer &item) { return sameArchived(item, customer); });
    // The branch is optional on an archived customer, and it is dereferenced just below, so an
    // empty one has to stop here.
    if (!customer.branchId || !listed)
        throw ApiFailure(QStringLiteral("Vui lòng tải lại hồ sơ khách hàng."));
    json::object body{{"expected_fingerprint", customer.expectedFingerprint.toStdString()},
                      {"expected_customer_branch_id", *customer.branchId}};
    // The key is sent in both cases: a scope without a branch is written as an explicit null, not
    // left out.
    if (page.scope.branchId)
        body["expected_branch_id"] = *page.scope.branchId;
    else
        body["expected_branch_id"] = nullptr;
    ManagementCall call;
    call.method = "POST";
    call.customerArchiveRestore = true;
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, companyPath(customer.id, QStringLiteral("/restore")), call);
    // An answer alone is not taken as success: it must name the same customer, the same customer
    // branch and the scope of the page. This error comes after the server has answered, so it does
    // not show that nothing was restored.
    if (!isJsonIntegerEqual(member(answer, "id"), customer.id) || integer(answer, "branch_id") != customer.branchId
        || !page.scope.matches(answer, "restore_branch_id"))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đúng hồ sơ đã khôi phục."));
}

// The optional site selects the operation: with one, its own path is patched; without one, a new
// site is posted to the collection. Either way the result is parsed as the company's sites, not as
// a single site.
QCoro::Task<ManagementCustomerSites> ErpManagementApi::saveCustomerSite(AuthSessionPtr session, qint64 companyId, bool active,
                                                                        std::optional<ManagementCustomerSite> site,
                                                                        bool isDefault, QMap<QString, QString> fields)
{
    json::object body = fieldsJson(fields);
    // Both flags are set after the form fields, so a text value under the same key cannot stand in
    // for the boolean.
    body["is_active"] = active;
    body["is_default"] = isDefault;
    // Only an edit has an earlier version to compare with, so a new site carries no fingerprint.
    if (site)
        body["expected_fingerprint"] = site->expectedFingerprint.toStdString();
    ManagementCall call;
    call.method = site ? "PATCH" : "POST";
    call.body = json::value(std::move(body));
    const QString sites = companyPath(companyId, QStringLiteral("/sites"));
    const QString path = site ? withId(sites, site->id) : sites;
    const json::object answer = co_await request(session, path, call);
    co_return ManagementCustomerSites::parse(answer);
}

QCoro::Task<ManagementRecruitmentNeeds> ErpManagementApi::recruitmentNeeds(AuthSessionPtr session, qint64 companyId,
                                                                           qint64 page, std::optional<rt::CancelToken> cancel)
{
    ManagementCall call;
    call.cancel = cancel;
    call.query = {{QStringLiteral("page"), QString::number(page)},
                  {QStringLiteral("limit"), QString::number(ManagementRecruitmentNeeds::limit)}};
    const json::object answer = co_await request(session, companyPath(companyId, QStringLiteral("/recruitment-needs")), call);
    // The requested company and page go to the parser with the answer, so it knows what was asked
    // for.
    co_return ManagementRecruitmentNeeds::fromApi(json::value(answer), companyId, page);
}

QCoro::Task<ManagementRecruitmentNeed> ErpManagementApi::recruitmentNeed(AuthSessionPtr session, qint64 companyId, qint64 needId,
                                                                         std::optional<rt::CancelToken> cancel)
{
    ManagementCall call;
    call.cancel = cancel;
    const json::object answer =
        co_await request(session, withId(companyPath(companyId, QStringLiteral("/recruitment-needs")), needId), call);
    co_return ManagementRecruitmentNeed::fromApi(json::value(answer), companyId, needId);
}

// Creating and editing share this method. An edit is tied to the version that was read through its
// fingerprint, a creation to the caller's request id; only one of the two is sent.
QCoro::Task<ManagementRecruitmentNeed> ErpManagementApi::saveRecruitmentNeed(AuthSessionPtr session, qint64 companyId,
                                                                             std::optional<QString> clientRequestId,
                                                                             std::optional<ManagementRecruitmentNeed> need,
                                                                             QMap<QString, QString> fields)
{
    // The request id is required only for a creation and is checked before anything is sent. For
    // an edit it is ignored, even when given.
    if (!need && (!clientRequestId || clientRequestId->isEmpty()))
        throw ApiFailure(QStringLiteral("Thiếu mã yêu cầu tạo nhu cầu tuyển dụng."));
    json::object body = fieldsJson(fields);
    // The number of people travels as a number, as the need comes back.
    if (fields.contains(QStringLiteral("quantity"))) {
        // The field arrives here as a string from fieldsJson. "12" is replaced by the number 12,
        // while "2.5" or an empty text does not parse and the key is removed, so quantity never
        // leaves as a string.
        bool whole = false;
        const qint64 quantity = fields.value(QStringLiteral("quantity")).toLongLong(&whole);
        if (whole)
            body["quantity"] = quantity;
        else
            body.erase("quantity");
    }
    if (need)
        body["expected_fingerprint"] = need->expectedFingerprint.toStdString();
    else
        body["client_request_id"] = clientRequestId->toStdString();
    ManagementCall call;
    call.method = need ? "PATCH" : "POST";
    call.body = json::value(std::move(body));
    const QString needs = companyPath(companyId, QStringLiteral("/recruitment-needs"));
    const QString path = need ? withId(needs, need->id) : needs;
    const json::object answer = co_await request(session, path, call);
    // A new need has no id until the server assigns one, so the parser gets none to expect.
    co_return ManagementRecruitmentNeed::fromApi(json::value(answer), companyId,
                                                 need ? std::optional<qint64>(need->id) : std::nullopt);
}

QCoro::Task<> ErpManagementApi::pauseRecruitmentNeed(AuthSessionPtr session, qint64 companyId, ManagementRecruitmentNeed need)
{
    ManagementCall call;
    call.method = "DELETE";
    // The DELETE carries a body: the fingerprint names the version of the need that the user saw.
    call.body = json::value(json::object{{"expected_fingerprint", need.expectedFingerprint.toStdString()}});
    const json::object answer =
        co_await request(session, withId(companyPath(companyId, QStringLiteral("/recruitment-needs")), need.id), call);
    // Paused, not erased: the need comes back with its new status.
    const ManagementRecruitmentNeed paused = ManagementRecruitmentNeed::fromApi(json::value(answer), companyId, need.id);
    // The returned status is compared with this exact text, so any other status, even after a
    // successful answer, is reported as an unconfirmed pause.
    if (paused.status != u"Tạm dừng")
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận nhu cầu đã tạm dừng."));
}

} // namespace vudar
