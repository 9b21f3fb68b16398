// Writes on a whole management record, each confirmed by the ERP's answer: status changes, the
// customer active flag, the legal-entity status, soft deletes and the vendor approval; and the
// create-form choices and a branch director's branches.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"
#include "core/utils/checked_math.h"

#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Used where a failed write needs a second look: no status code or a 503 may hide a completed
// change, while a 409 is passed on unchanged as a refusal.
bool uncertain(const ApiFailure &failure)
{
    return !failure.statusCode() || *failure.statusCode() >= 500;
}

// A new fingerprint: well-formed and not the one sent.
bool freshFingerprint(const json::object &answer, const QString &sent)
{
    // A missing or malformed fingerprint fails just like an unchanged one, since neither shows
    // that the record moved to a new version.
    const std::optional<QString> fingerprint = hexToken(answer, "expected_fingerprint");
    return fingerprint && *fingerprint != sent;
}

// Missing and non-string values both read as empty. A comparison with a value that may itself be
// empty therefore needs its own is_string check, as the officer status has.
QString text(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

// Every write here on a single record starts from this path; the status changes add "/status" to
// it.
QString recordPath(ManagementModule module, qint64 id)
{
    return ManagementPaths::withId(u'/' + managementModuleSegment(module) + u'/', id);
}

} // namespace

// Takes one of three routes. Companies go to changeCustomerStatus, officers have their answer
// checked in full, and for other modules a request that does not throw is enough. A resignation
// may also have to prove that the officer's account lock is scheduled.
QCoro::Task<> ErpManagementApi::changeRecordStatus(AuthSessionPtr session, ManagementModule module, ManagementItem item,
                                                   QString status, std::optional<QString> resignationDate,
                                                   std::optional<QString> resignationReason)
{
    // The resignation date and reason play no part for companies and are not passed on.
    if (module == ManagementModule::companies) {
        const json::value wanted(status.toStdString());
        co_await changeCustomerStatus(session, item, QStringLiteral("status"), wanted);
        co_return;
    }
    const bool officer = module == ManagementModule::officers;
    json::object body{{"status", status.toStdString()}, {"expected_fingerprint", item.expectedFingerprint.toStdString()}};
    if (resignationDate)
        body["resignation_date"] = resignationDate->toStdString();
    if (resignationReason)
        body["resignation_reason"] = resignationReason->toStdString();
    ManagementCall call;
    call.method = "PATCH";
    call.body = json::value(std::move(body));
    const bool resigned = status == u"resigned";
    if (officer) {
        call.passiveSession = true;
        call.expectedStatus = 200;
        // The receipt is asked for only when this change is a resignation and the item says the
        // account lock can be scheduled.
        call.officerOffboardReceipt = resigned && item.canScheduleOfficerAccountLock;
    }
    json::object answer;
    try {
        answer = co_await request(session, recordPath(module, item.id) + QStringLiteral("/status"), call);
    } catch (const ApiFailure &failure) {
        // Only officers get the unverified exception; for other modules the original failure goes
        // on whatever its status.
        if (officer && uncertain(failure))
            throw ManagementOfficerStatusUnverified();
        throw;
    }
    if (!officer)
        co_return;
    // The is_string test is needed beside the text comparison, because an empty wanted status
    // would otherwise match a missing one.
    if (!isJsonIntegerEqual(member(answer, "id"), item.id) || text(member(answer, "status")) != status
        || !member(answer, "status") || !member(answer, "status")->is_string()
        || !freshFingerprint(answer, item.expectedFingerprint))
        throw ManagementOfficerStatusUnverified();
    // The lock is examined if the item promised one or the answer carries one anyway. A
    // resignation with neither is complete here, and so is any other status.
    if (!resigned || (!item.canScheduleOfficerAccountLock && !answer.contains("officer_offboard_account_lock")))
        co_return;
    const std::optional<ManagementOfficerOffboardLock> lock = ManagementOfficerOffboardLock::parse(answer);
    const json::value date(resignationDate.value_or(QString()).toStdString());
    // The date is wrapped as a JSON value because managementCivilDate reads one. With no date, or
    // one it cannot read, resignedOn stays empty and the resignation counts as unverified.
    const std::optional<QDate> resignedOn = resignationDate ? managementCivilDate(&date) : std::nullopt;
    // The lock has to take effect on the very day that was sent: a resignation on the 15th with a
    // lock on the 16th is not accepted.
    if (!lock || !resignedOn || lock->effectiveDate != *resignedOn)
        throw ManagementOfficerStatusUnverified();
}

// Shared by the status text and the active flag. The key names both the field sent and the field
// the answer must echo, so one check serves both.
QCoro::Task<> ErpManagementApi::changeCustomerStatus(AuthSessionPtr session, ManagementItem item, QString key,
                                                     json::value value)
{
    ManagementCall call;
    call.method = "PATCH";
    // The value is copied into the body, not moved, because the echo is compared with it after the
    // request.
    call.body = json::value(json::object{{key.toStdString(), value}, {"expected_fingerprint", item.expectedFingerprint.toStdString()}});
    json::object answer;
    try {
        answer = co_await request(session, recordPath(ManagementModule::companies, item.id) + QStringLiteral("/status"), call);
    } catch (const ApiFailure &failure) {
        if (uncertain(failure))
            throw ManagementCustomerStatusUnverified();
        throw;
    }
    // The comparison is between JSON values, so the type counts too: a sent true is not matched by
    // "true" or by 1.
    const json::value *echoed = answer.if_contains(key.toStdString());
    if (!isJsonIntegerEqual(member(answer, "id"), item.id) || !echoed || *echoed != value
        || !freshFingerprint(answer, item.expectedFingerprint))
        throw ManagementCustomerStatusUnverified();
}

// Sends a JSON boolean under "active"; the fingerprint handling and the unverified outcome come
// from changeCustomerStatus.
QCoro::Task<> ErpManagementApi::setCustomerActive(AuthSessionPtr session, ManagementItem item, bool active)
{
    const json::value wanted(active);
    co_await changeCustomerStatus(session, item, QStringLiteral("active"), wanted);
}

// The wish is sent as a boolean but answered as a word: true must come back as "active" and false
// as "inactive". An ApiFailure from the request goes on to the caller unchanged.
QCoro::Task<> ErpManagementApi::changeLegalStatus(AuthSessionPtr session, ManagementItem item, bool active)
{
    ManagementCall call;
    call.method = "PATCH";
    call.body = json::value(json::object{{"desired_status", active}, {"expected_fingerprint", item.expectedFingerprint.toStdString()}});
    const json::object answer =
        co_await request(session, recordPath(ManagementModule::legalEntities, item.id) + QStringLiteral("/status"), call);
    const json::value *status = member(answer, "status");
    if (!isJsonIntegerEqual(member(answer, "id"), item.id) || !status || !status->is_string()
        || text(status) != (active ? u"active" : u"inactive"))
        throw ManagementLegalStatusUnverified();
}

// Each module proves its version in its own way: support by a version number, officers by an
// archive fingerprint, the rest by the usual fingerprint. Sending the wrong kind would leave out
// the key chosen for that module.
QCoro::Task<> ErpManagementApi::deleteRecord(AuthSessionPtr session, ManagementModule module, ManagementItem item)
{
    json::object body;
    if (module == ManagementModule::support) {
        // Permission is checked before the request and refused with 403, the status a denial from
        // the ERP would carry.
        if (!item.canHideSupport())
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận quyền và phiên bản để ẩn yêu cầu hỗ trợ."), 403);
        body["expected_version"] = item.expectedVersion;
    } else if (module == ManagementModule::officers) {
        // The archive fingerprint is a separate field from expectedFingerprint, and permission
        // alone is not enough: an empty one also stops the deletion.
        if (!item.canDelete || item.officerArchiveFingerprint.isEmpty())
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận quyền xóa mềm hồ sơ nhân sự."), 403);
        body["expected_fingerprint"] = item.officerArchiveFingerprint.toStdString();
    } else {
        body["expected_fingerprint"] = item.expectedFingerprint.toStdString();
    }
    ManagementCall call;
    call.method = "DELETE";
    call.customerArchiveRestore = module == ManagementModule::companies;
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, recordPath(module, item.id), call);
    // Both the id and the "deleted" flag are required, so an answer about another record, or one
    // that merely succeeds, does not count as a deletion.
    if (!isJsonIntegerEqual(member(answer, "id"), item.id) || !flag(answer, "deleted"))
        throw ManagementDeletionUnverified();
}

// Approves the vendor review that the item carries, against the review's version. The answer must
// show the approved state and exactly the next version.
QCoro::Task<> ErpManagementApi::approveOfficerVendor(AuthSessionPtr session, ManagementItem item, QString password,
                                                     QString reason)
{
    const QString trimmedReason = reason.trimmed();
    // A reason made only of spaces is refused. The password is demanded only when the review
    // requires one, yet it is sent whenever the caller gives one.
    if (!item.officerVendorReview || trimmedReason.isEmpty() || (item.officerVendorReview->requiresPassword && password.isEmpty()))
        throw ApiFailure(QStringLiteral("Hãy kiểm tra thông tin xác nhận duyệt Vendor."));
    const qint64 version = item.officerVendorReview->version;
    json::object body{{"action", "approve_vendor"}, {"expected_version", version}, {"reason", trimmedReason.toStdString()}};
    if (!password.isEmpty())
        body["password"] = password.toStdString();
    ManagementCall call;
    call.method = "POST";
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, recordPath(ManagementModule::officers, item.id), call);
    // Version 7 must come back as 8. If adding one would overflow, there is no next version and
    // the approval stays unconfirmed.
    const std::optional<qint64> next = checkedAdd(version, 1);
    if (!isJsonIntegerEqual(member(answer, "id"), item.id) || text(member(answer, "state")) != u"approved" || !next
        || !isJsonIntegerEqual(member(answer, "version"), *next))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận kết quả duyệt Vendor."));
}

QCoro::Task<ManagementContractFormOptions> ErpManagementApi::contractForm(AuthSessionPtr session, ManagementModule module)
{
    // Read before the request, so the answer is parsed for the branch chosen at the time of
    // asking, even if the selection changes while the request is under way.
    const std::optional<qint64> branch = selectedManagementBranch(session);
    ManagementCall call;
    call.query = {{QStringLiteral("form"), QStringLiteral("1")}};
    const json::object answer = co_await request(session, u'/' + managementModuleSegment(module), call);
    co_return ManagementContractFormOptions::parse(answer, branch);
}

// Anyone who is not a branch director gets an empty list without a request. For a director an
// empty list is an error, so the two cases cannot be confused.
QCoro::Task<QList<ManagementBranchChoice>> ErpManagementApi::directorBranches(AuthSessionPtr session)
{
    if (!session || !session->user().isBranchDirector())
        co_return QList<ManagementBranchChoice>();
    const ManagementCall call;
    const json::object answer = co_await request(session, QStringLiteral("/branch-context"), call);
    const auto invalid = [] { return ApiFailure(QStringLiteral("Danh sách chi nhánh không hợp lệ.")); };
    const json::value *branches = member(answer, "branches");
    if (!branches || !branches->is_array() || branches->get_array().empty())
        throw invalid();
    QList<ManagementBranchChoice> out;
    QSet<qint64> seen;
    int primaries = 0;
    for (const json::value &value : branches->get_array()) {
        const json::object &entry = map(&value);
        const std::optional<qint64> id = integer(entry, "id");
        const QString name = string(entry, "name");
        const json::value *primary = member(entry, "primary");
        // One bad entry refuses the whole list. An id seen twice is bad too, so the returned ids
        // are unique as well as positive.
        if (!id || *id < 1 || seen.contains(*id) || name.isEmpty() || !primary || !primary->is_bool())
            throw invalid();
        seen.insert(*id);
        primaries += primary->get_bool() ? 1 : 0;
        out.push_back({*id, name, primary->get_bool()});
    }
    // Exactly one branch must be primary; a list with none or with two is refused, so callers can
    // count on finding a single one.
    if (primaries != 1)
        throw invalid();
    co_return out;
}

} // namespace vudar
