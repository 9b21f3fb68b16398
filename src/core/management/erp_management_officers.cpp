// Writes on the parts of an officer record beside its login account: restoring an archived
// officer, labour contracts, the bank and social-insurance profile, the identity-card data and the
// weekly attendance schedule of one officer or of a batch.
// Each is confirmed by its answer; the profile and identity saves turn every failure into a
// fixed text that keeps the HTTP status.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

QString officerPath(qint64 id, const QString &rest = {})
{
    return ManagementPaths::withId(QStringLiteral("/officers/"), id, rest);
}

// Counts whole characters, not UTF-16 units: an emoji outside the basic plane counts as 1, where
// QString::size would say 2.
qsizetype codePoints(const QString &text)
{
    return text.toUcs4().size();
}

// Wraps the text in a JSON value so that typed dates go through the same reader as dates received
// from the ERP.
std::optional<QDate> civilDate(const QString &text)
{
    const json::value value(text.toStdString());
    return managementCivilDate(&value);
}

bool isNonce(const QString &nonce)
{
    return isHexToken(nonce);
}

// Serves both as length limits, in code points, and as the list of permitted keys: validContract
// refuses a field that is not listed.
const QList<std::pair<QString, int>> contractFieldLimits{
    {QStringLiteral("contract_type"), 100}, {QStringLiteral("contract_no"), 100},
    {QStringLiteral("effective_date"), 10}, {QStringLiteral("expiry_date"), 10},
    {QStringLiteral("contract_status"), 50}, {QStringLiteral("contract_note"), 2000},
};

// An empty result means the field is unknown, which callers treat as invalid and not as unlimited.
std::optional<int> limitOf(const QList<std::pair<QString, int>> &limits, const QString &key)
{
    for (const auto &[field, limit] : limits) {
        if (field == key)
            return limit;
    }
    return std::nullopt;
}

bool validContract(const QMap<QString, QString> &fields, const QString &nonce)
{
    // QMap::value gives an empty string for an absent key, so a missing contract type and a blank
    // one fail alike.
    if (fields.value(QStringLiteral("contract_type")).trimmed().isEmpty() || !isNonce(nonce))
        return false;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const std::optional<int> limit = limitOf(contractFieldLimits, it.key());
        if (!limit || codePoints(it.value()) > *limit)
            return false;
    }
    std::optional<QDate> effective, expiry;
    // A date key that is present must hold a readable date. A contract without this date has to
    // leave the key out.
    if (fields.contains(QStringLiteral("effective_date"))) {
        effective = civilDate(fields.value(QStringLiteral("effective_date")));
        if (!effective)
            return false;
    }
    if (fields.contains(QStringLiteral("expiry_date"))) {
        expiry = civilDate(fields.value(QStringLiteral("expiry_date")));
        if (!expiry)
            return false;
    }
    // A contract may start and end on the same day, and either date may stand alone. Only when
    // both are known must the start not come after the end.
    return !effective || !expiry || *effective <= *expiry;
}

// What the ERP shows of a number it keeps masked: eight asterisks and the last four letters or digits.
QString maskedForm(const QString &value)
{
    QString kept;
    for (const QChar c : value) {
        // Only ASCII letters and digits count; spaces and separators are dropped before the last
        // four are taken.
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            kept.append(c);
    }
    const QString stars(8, u'*');
    // "12-34 567" keeps 1234567 and gives "********4567". With four characters or fewer only the
    // stars remain, since the last four would reveal the whole value.
    return kept.size() >= 5 ? stars + kept.right(4) : stars;
}

// With no status or a 5xx the write may still have been carried out, so its outcome is unknown.
// Other statuses count as a definite answer.
bool uncertain(const ApiFailure &failure)
{
    return !failure.statusCode() || *failure.statusCode() >= 500;
}

// Replaces the message with a fixed text while keeping the status, even an absent one. The caller
// diverts uncertain failures beforehand, so the default case serves remaining codes such as 429.
ApiFailure financeFailure(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    const auto keep = [&status](const char *message) { return ApiFailure(QString::fromUtf8(message), status); };
    switch (status.value_or(0)) {
    case 400:
    case 422:
        return keep("Thông tin ngân hàng hoặc BHXH chưa hợp lệ.");
    case 401:
    case 403:
    case 404:
        return keep("Quyền sửa thông tin ngân hàng và BHXH đã thay đổi.");
    case 409:
        return keep("Hồ sơ đã thay đổi. Hãy mở lại trước khi lưu.");
    default:
        return keep("Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ.");
    }
}

// Unlike the finance path, no separate unverified exception exists here: server errors and missing
// statuses come through this function too and end in the default text.
ApiFailure identityMetadataFailure(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    const auto keep = [&status](const char *message) { return ApiFailure(QString::fromUtf8(message), status); };
    switch (status.value_or(0)) {
    case 400:
    case 422:
        return keep("Thông tin CCCD chưa hợp lệ. Hãy kiểm tra lại.");
    case 401:
    case 403:
    case 404:
        return keep("Quyền sửa thông tin CCCD đã thay đổi.");
    case 409:
        return keep("Không thể lưu vì dữ liệu đã thay đổi hoặc số bị trùng.");
    default:
        return keep("Chưa xác nhận được thông tin CCCD đã lưu. Hãy mở lại hồ sơ.");
    }
}

} // namespace

QCoro::Task<> ErpManagementApi::restoreOfficer(AuthSessionPtr session, ManagementItem record)
{
    // The version guards the restore, so a record loaded without one cannot be used; the user is
    // told to reload the list.
    if (record.id <= 0 || record.status != u"archived" || record.expectedVersion <= 0)
        throw ApiFailure(QStringLiteral("Hãy tải lại danh sách hồ sơ lưu trữ."));
    ManagementCall call;
    call.method = "POST";
    call.body = json::value(json::object{{"expected_version", record.expectedVersion}});
    const json::object answer = co_await request(session, officerPath(record.id), call);
    // A successful request is not enough: the answer must name the same officer and set the
    // restored flag.
    if (!isJsonIntegerEqual(member(answer, "id"), record.id) || !flag(answer, "restored"))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận hồ sơ đã được khôi phục."));
}

QCoro::Task<ManagementOfficerContract> ErpManagementApi::officerContract(AuthSessionPtr session, qint64 officerId,
                                                                         qint64 contractId,
                                                                         std::optional<rt::CancelToken> cancel)
{
    // Contract ids are limited to 18 digits; the officer id only has to be positive here.
    if (officerId < 1 || contractId < 1 || QString::number(contractId).size() > 18)
        throw ApiFailure(QStringLiteral("Hợp đồng lao động chưa hợp lệ."));
    ManagementCall call;
    call.passiveSession = true;
    call.expectedStatus = 200;
    call.cancel = cancel;
    const json::object answer =
        co_await request(session, officerPath(officerId, QStringLiteral("/contracts/") + QString::number(contractId)), call);
    co_return ManagementOfficerContract::parse(answer, contractId);
}

// Creates a contract from the fields that are present; omitted ones are not sent. The access
// revision ties the write to the state that was loaded, and the nonce identifies this submission.
QCoro::Task<> ErpManagementApi::createOfficerContract(AuthSessionPtr session, ManagementOfficerContractAccess access,
                                                      std::optional<rt::CancelToken> cancel,
                                                      QMap<QString, QString> fields, QString submissionNonce)
{
    if (!validContract(fields, submissionNonce))
        throw ApiFailure(QStringLiteral("Thông tin hợp đồng lao động chưa hợp lệ."));
    json::object body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        body[it.key().toStdString()] = it.value().toStdString();
    body["expected_revision"] = access.revision.toStdString();
    body["submission_nonce"] = submissionNonce.toStdString();
    ManagementCall call;
    call.method = "POST";
    call.cancel = cancel;
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, officerPath(access.id, QStringLiteral("/contracts")), call);
    const json::value *replayed = member(answer, "replayed");
    // The replayed member must be a boolean, but either value is accepted. A repeat that the ERP
    // reports as replayed thus still counts as saved, provided created is set.
    if (!flag(answer, "created") || !replayed || !replayed->is_bool())
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đã lưu hợp đồng lao động."));
}

// Filters and checks the changes, sends them under the loaded revision, then compares the answer
// field by field. Once the request has been answered, every doubt is raised as
// ManagementOfficerFinanceUnverified, because the data may already be stored.
QCoro::Task<> ErpManagementApi::updateOfficerFinancialProfile(AuthSessionPtr session,
                                                              ManagementOfficerFinancialProfile profile,
                                                              std::optional<rt::CancelToken> cancel,
                                                              QMap<QString, QString> changes)
{
    // An empty masked field keeps the stored number, so it is not sent.
    QMap<QString, QString> sent;
    // Without a revision the write could not be tied to the loaded state, so such a profile is not
    // editable.
    bool valid = profile.financialRevision.has_value();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // Unknown and overlong fields invalidate the whole save. An empty field that is not masked
        // is kept, since it means clearing the stored value.
        const std::optional<int> limit = limitOf(officerFinancialFieldLimits, it.key());
        if (!limit || codePoints(it.value()) > *limit)
            valid = false;
        else if (!(officerFinancialMaskedKeys.contains(it.key()) && it.value().isEmpty()))
            sent.insert(it.key(), it.value());
    }
    // If the only changes were empty masked fields nothing is left to send, and that is refused as
    // well.
    if (!valid || sent.isEmpty())
        throw ApiFailure(QStringLiteral("Thông tin hoặc quyền sửa hồ sơ tài chính chưa hợp lệ."));
    const QString joined = sent.value(QStringLiteral("social_insurance_joined_at"));
    if (!joined.isEmpty() && !civilDate(joined))
        throw ApiFailure(QStringLiteral("Ngày tham gia BHXH chưa hợp lệ."));

    const QString revision = *profile.financialRevision;
    json::object body{{"expected_fingerprint", revision.toStdString()}};
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        body[it.key().toStdString()] = it.value().toStdString();
    ManagementCall call;
    call.method = "PATCH";
    call.passiveSession = true;
    call.expectedStatus = 200;
    call.cancel = cancel;
    call.body = json::value(std::move(body));
    json::object answer;
    // Only the request sits inside the try. The checks after it throw their own exception, which
    // must not be translated by this handler.
    try {
        answer = co_await request(session, officerPath(profile.id, QStringLiteral("/financial-profile")), call);
    } catch (const ApiFailure &failure) {
        // Separates "possibly saved" from "refused": a 503 or a lost connection becomes
        // unverified, a 409 gets the fixed conflict text.
        if (uncertain(failure))
            throw ManagementOfficerFinanceUnverified();
        throw financeFailure(failure);
    }
    const std::optional<ManagementOfficerFinancialProfile> saved = ManagementOfficerFinancialProfile::parse(answer);
    if (!saved || saved->id != profile.id || !saved->financialRevision)
        throw ManagementOfficerFinanceUnverified();
    const json::object &raw = map(answer, "officer_financial_profile");
    bool changed = false;
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        if (officerFinancialMaskedKeys.contains(it.key())) {
            // The full number is not returned, so the masked form of what was sent is compared:
            // "0123456789" must come back as "********6789".
            if (saved->masked.value(it.key()) != maskedForm(it.value()))
                throw ManagementOfficerFinanceUnverified();
            // The old number is known only in masked form, so a submitted one is counted as a
            // change even if it happens to be the same.
            changed = true;
            continue;
        }
        changed = changed || it.value() != profile.values.value(it.key());
        const json::value *echoed = raw.if_contains(it.key().toStdString());
        // A cleared field must come back as JSON null, a filled one as exactly the text sent. A
        // missing member fails in both cases.
        const bool matches = echoed
            && (it.value().isEmpty() ? echoed->is_null()
                                     : echoed->is_string() && QString::fromUtf8(echoed->get_string().data(),
                                                                                qsizetype(echoed->get_string().size()))
                                             == it.value());
        if (!matches)
            throw ManagementOfficerFinanceUnverified();
    }
    // A real change must produce a new revision. If every value sent equals the loaded one, the
    // same revision is accepted.
    if (changed && *saved->financialRevision == revision)
        throw ManagementOfficerFinanceUnverified();
}

QCoro::Task<> ErpManagementApi::updateOfficerIdentityMetadata(AuthSessionPtr session, ManagementOfficerIdentity identity,
                                                              std::optional<rt::CancelToken> cancel,
                                                              std::optional<QString> issueDate,
                                                              std::optional<QString> issuePlace, QString number)
{
    if (!identity.metadata)
        throw ApiFailure(QStringLiteral("Tài khoản chưa có quyền sửa thông tin CCCD."));
    json::object body{{"expected_fingerprint", identity.metadata->revision.toStdString()}};
    // An empty number means "leave it as it is" and is omitted. Date and place are optionals
    // instead, so an empty string in them is still sent; only an absent value is omitted.
    if (!number.isEmpty())
        body["cccd"] = number.toStdString();
    if (issueDate)
        body["cccd_issue_date"] = issueDate->toStdString();
    if (issuePlace)
        body["cccd_issue_place"] = issuePlace->toStdString();
    ManagementCall call;
    call.method = "PATCH";
    call.cancel = cancel;
    call.body = json::value(std::move(body));
    // The check of the answer lies inside the try on purpose of flow: its "unconfirmed" failure is
    // caught below and replaced by a fixed text, so that word does not reach the user.
    try {
        const json::object answer =
            co_await request(session, officerPath(identity.id, QStringLiteral("/identity/metadata")), call);
        const ManagementItem record = ManagementItem::fromJson(answer);
        if (record.id != identity.id || !record.officerIdentity || !record.officerIdentity->metadata)
            throw ApiFailure(QStringLiteral("unconfirmed"));
    } catch (const ApiFailure &failure) {
        throw identityMetadataFailure(failure);
    }
}

QCoro::Task<ManagementOfficerAttendanceSchedule> ErpManagementApi::officerAttendanceSchedule(AuthSessionPtr session,
                                                                                             qint64 officerId,
                                                                                             std::optional<rt::CancelToken> cancel)
{
    ManagementCall call;
    call.cancel = cancel;
    const json::object answer = co_await request(session, officerPath(officerId, QStringLiteral("/attendance-schedule")), call);
    // The officer id is passed along so the parser can relate the answer to the officer requested.
    co_return ManagementOfficerAttendanceSchedule::parse(answer, officerId);
}

namespace {

ApiFailure invalidScheduleDraft()
{
    return ApiFailure(QStringLiteral("Ngày làm việc hoặc ca làm việc chưa hợp lệ."));
}

// "inherit_branch", and with a schedule its weekdays and shifts.
void putSchedule(json::object &body, const std::optional<OfficerWeeklySchedule> &schedule)
{
    // The flag is sent in both cases: true without a schedule, which returns the officer to the
    // branch's hours, and false with one.
    body["inherit_branch"] = !schedule;
    if (!schedule)
        return;
    for (auto &member : schedule->toJson())
        body[member.key()] = member.value();
}

} // namespace

QCoro::Task<ManagementOfficerAttendanceSchedule> ErpManagementApi::updateOfficerAttendanceSchedule(
    AuthSessionPtr session, ManagementOfficerAttendanceSchedule current, std::optional<OfficerWeeklySchedule> schedule,
    std::optional<rt::CancelToken> cancel)
{
    // No schedule at all is a valid request, meaning inheritance from the branch. Only a schedule
    // that is present has to be valid.
    if (schedule && !schedule->isValid())
        throw invalidScheduleDraft();
    json::object body{{"expected_revision", current.revision.toStdString()}};
    putSchedule(body, schedule);
    ManagementCall call;
    call.method = "PATCH";
    call.cancel = cancel;
    call.body = json::value(std::move(body));
    const json::object answer =
        co_await request(session, officerPath(current.profileId, QStringLiteral("/attendance-schedule")), call);
    ManagementOfficerAttendanceSchedule saved = ManagementOfficerAttendanceSchedule::parse(answer, current.profileId);
    // The branch and next effective date must be those the user saw, and the revision must have
    // moved on. An own schedule must also start on that date. If the date has rolled over since
    // loading, the save is reported as unconfirmed even though the ERP answered.
    const bool confirmed = saved.branchId == current.branchId && saved.nextEffectiveDate == current.nextEffectiveDate
        && saved.revision != current.revision && saved.holds(schedule)
        && (!schedule || saved.overrideEffectiveDate == current.nextEffectiveDate);
    if (!confirmed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận lịch làm việc đã lưu."));
    co_return saved;
}

// Loads the current schedules of the chosen officers as one batch. The result is what
// applyOfficerScheduleBatch needs, since it holds each officer's revision.
QCoro::Task<ManagementOfficerAttendanceScheduleBatch> ErpManagementApi::previewOfficerScheduleBatch(
    AuthSessionPtr session, QList<qint64> ids, std::optional<rt::CancelToken> cancel)
{
    if (!ManagementOfficerAttendanceScheduleBatch::validIds(ids))
        throw ApiFailure(QStringLiteral("Chọn từ 1 đến 20 hồ sơ nhân sự khác nhau."));
    json::array profileIds;
    for (const qint64 id : ids)
        profileIds.push_back(id);
    ManagementCall call;
    call.method = "POST";
    call.cancel = cancel;
    call.body = json::value(json::object{{"profile_ids", std::move(profileIds)}});
    const json::object answer = co_await request(session, QStringLiteral("/officers/attendance-schedule/batch"), call);
    // The requested ids go to the parser with the answer, as the batch is tied to this selection.
    co_return ManagementOfficerAttendanceScheduleBatch::parse(answer, ids);
}

QCoro::Task<ManagementOfficerAttendanceScheduleBatch> ErpManagementApi::applyOfficerScheduleBatch(
    AuthSessionPtr session, ManagementOfficerAttendanceScheduleBatch preview, std::optional<OfficerWeeklySchedule> schedule,
    std::optional<rt::CancelToken> cancel)
{
    if (schedule && !schedule->isValid())
        throw invalidScheduleDraft();
    json::array targets;
    // Every officer travels with the revision from the preview, so the write refers to the state
    // shown there and not to whatever is current.
    for (const ManagementOfficerAttendanceSchedule &target : preview.targets)
        targets.push_back(json::object{{"profile_id", target.profileId}, {"expected_revision", target.revision.toStdString()}});
    json::object body{{"targets", std::move(targets)}};
    putSchedule(body, schedule);
    ManagementCall call;
    call.method = "PATCH";
    call.cancel = cancel;
    call.body = json::value(std::move(body));
    const json::object answer = co_await request(session, QStringLiteral("/officers/attendance-schedule/batch"), call);
    // The expected ids come from the preview, not from the answer, so the result is read against
    // the same selection.
    ManagementOfficerAttendanceScheduleBatch applied = ManagementOfficerAttendanceScheduleBatch::parse(answer, preview.profileIds());
    // Compares the result with the preview and the requested schedule. It has to pass before the
    // batch is returned, so callers do not receive an unconfirmed one.
    applied.verifyApply(preview, schedule);
    co_return applied;
}

} // namespace vudar
