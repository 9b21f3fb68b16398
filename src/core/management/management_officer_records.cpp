/*
 * Turns an officer's record, and the company and contract lists around it, into typed values,
 * refusing malformed input more often than repairing it. The parsers of account actions share one
 * path: a positive record id, the matching permission, then the fields of the action's own block;
 * a miss gives nullopt. The company and contract parsers throw ApiFailure instead. Versions and
 * revisions are checked for form and carried along in the result. Account status also depends on
 * the offboard lock, and creating an account shares its username rule with editing one.
 */
#include "core/management/management_officer_records.h"

#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

// The keys are the ones ManagementOfficerAccountIdentity::parse stores and the kinds normalize
// accepts, so a new field has to be added in all three places.
const QList<std::pair<QString, QString>> officerAccountIdentityFields{
    {QStringLiteral("username"), QStringLiteral("Tên đăng nhập")},
    {QStringLiteral("email"), QStringLiteral("Email đăng nhập")},
    {QStringLiteral("phone"), QStringLiteral("Số điện thoại đăng nhập")},
};

// The financial parser walks this list to know which fields to read. It does not apply the limits,
// so text longer than its limit is still read whole.
const QList<std::pair<QString, int>> officerFinancialFieldLimits{
    {QStringLiteral("bank_name"), 190},          {QStringLiteral("bank_account_number"), 100},
    {QStringLiteral("bank_account_holder"), 190}, {QStringLiteral("bank_branch"), 190},
    {QStringLiteral("social_insurance_number"), 100}, {QStringLiteral("social_insurance_status"), 50},
    {QStringLiteral("social_insurance_joined_at"), 10},
};

// A field listed here is read from the masked key on the right and filed in masked under the key
// on the left; a value sent under the unmasked key is ignored.
const QMap<QString, QString> officerFinancialMaskedKeys{
    {QStringLiteral("bank_account_number"), QStringLiteral("bank_account_number_masked")},
    {QStringLiteral("social_insurance_number"), QStringLiteral("social_insurance_number_masked")},
};

namespace {

QRegularExpression anchored(const QString &pattern)
{
    // The pattern has to cover the whole text. Unanchored, the role pattern would accept "a b"
    // because it finds "a" in it.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// The record's id when it is an integer above 0.
std::optional<qint64> recordId(const json::object &record)
{
    const std::optional<qint64> id = integer(record, "id");
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

bool atLeast(const std::optional<qint64> &value, qint64 floor)
{
    // An absent value fails too, so a caller may dereference the optional once this has returned
    // true.
    return value && *value >= floor;
}

// All or nothing: every element a choice, distinct, each assignable.
std::optional<QList<ManagementChoice>> roleChoices(const json::value *value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    const QList<ManagementChoice> choices = statuses(value);
    // statuses drops entries it cannot use, and the size shows it: three elements with one lacking
    // a label give two choices, and the list is refused. An empty array passes, so a caller that
    // needs at least one role has to check for that itself.
    if (choices.size() != qsizetype(value->get_array().size()))
        return std::nullopt;
    QSet<QString> seen;
    for (const ManagementChoice &c : choices) {
        if (seen.contains(c.value) || !ManagementOfficerAccountRole::isAssignable(c.value))
            return std::nullopt;
        seen.insert(c.value);
    }
    return choices;
}

bool nonEmptyObject(const json::object &record, std::string_view key)
{
    // Null, another kind and {} all count as having no content, the same as a missing key.
    const json::value *value = record.if_contains(key);
    return value && value->is_object() && !value->get_object().empty();
}

QString rawText(const json::value &value)
{
    // The value must already be known to hold a string. Surrounding blanks are kept, unlike with
    // string(), so a code or state with a stray space fails its comparison.
    const json::string &text = value.get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

std::optional<ManagementOfficerAccountIdentity> ManagementOfficerAccountIdentity::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    if (!id || !permission(record, "can_edit_officer_account_identity"))
        return std::nullopt;
    const json::object &block = map(record, "officer_account_identity");
    const std::optional<qint64> account = integer(block, "account_id");
    const std::optional<qint64> version = integer(block, "expected_version");
    if (!atLeast(account, 1) || !atLeast(version, 1))
        return std::nullopt;
    ManagementOfficerAccountIdentity out{*id, *account, *version, {}};
    for (const char *key : {"username", "email", "phone"}) {
        // Looks the key up directly because member would hide a difference that matters here: a
        // missing key refuses the record, while null stands for an email or phone that is not set.
        const json::value *value = block.if_contains(key);
        if (!value || !(value->is_null() || value->is_string()))
            return std::nullopt;
        if (QLatin1StringView(key) == u"username" && !value->is_string())
            return std::nullopt;
        // An unset email or phone is stored as empty text, which equals what normalize returns for
        // a blank one, so the two can be compared directly.
        out.values.insert(QString::fromLatin1(key), value->is_string() ? rawText(*value) : QString());
    }
    return out;
}

// Brings typed text to one comparable form. nullopt means refused, while an empty string means the
// email or phone is cleared; a username cannot be cleared, since validUsername needs at least
// three characters. An unknown kind is refused.
std::optional<QString> ManagementOfficerAccountIdentity::normalize(const QString &kind, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (kind == u"username") {
        // Lowered before the check because validUsername refuses capitals: "Kho.HN" is accepted as
        // "kho.hn".
        const QString lower = trimmed.toLower();
        if (!ManagementOfficerAccountCreate::validUsername(lower))
            return std::nullopt;
        return lower;
    }
    if (kind == u"email") {
        if (trimmed.isEmpty())
            return QString();
        static const QRegularExpression email = anchored(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+"));
        if (trimmed.size() >= 255 || !email.match(trimmed).hasMatch())
            return std::nullopt;
        return trimmed.toLower();
    }
    if (kind == u"phone") {
        if (trimmed.isEmpty())
            return QString();
        static const QRegularExpression allowed = anchored(QStringLiteral("[+0-9().\\s-]+"));
        // Checked before separators are stripped, so text with letters is refused instead of being
        // reduced to its digits. A plus sign in the middle gets through here and fails the
        // international pattern below.
        if (!allowed.match(trimmed).hasMatch())
            return std::nullopt;
        QString number = trimmed;
        number.remove(QRegularExpression(QStringLiteral("[().\\s-]+")));
        // Handles the international 00 prefix: "0084 912 345 678" has become "0084912345678" by
        // now and turns into "+84912345678".
        if (number.startsWith(u"00"))
            number = u'+' + number.sliced(2);
        static const QRegularExpression national = anchored(QStringLiteral("0[1-9][0-9]{8,9}"));
        static const QRegularExpression country = anchored(QStringLiteral("84[1-9][0-9]{8,9}"));
        // Both domestic spellings end in the same form: "0912 345 678" loses its leading 0 and
        // "84912345678" gains a plus, and each gives "+84912345678". A number that already starts
        // with a plus matches neither pattern and is left as it is.
        if (national.match(number).hasMatch())
            number = QStringLiteral("+84") + number.sliced(1);
        else if (country.match(number).hasMatch())
            number = u'+' + number;
        static const QRegularExpression international = anchored(QStringLiteral("\\+[1-9][0-9]{7,14}"));
        // The last gate for every route above: a plus and 8 to 15 digits, the first not 0. Digits
        // that matched no domestic form still lack the plus, so "12345678" is refused.
        if (!international.match(number).hasMatch())
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

bool ManagementOfficerAccountRole::isAssignable(const QString &code)
{
    static const QRegularExpression pattern = anchored(QStringLiteral("[a-z0-9_]{1,64}"));
    static const QSet<QString> leading{QStringLiteral("admin"),    QStringLiteral("administrator"),
                                       QStringLiteral("super_admin"), QStringLiteral("director"),
                                       QStringLiteral("giam_doc"), QStringLiteral("branch_director")};
    // The listed codes have a valid shape but are still refused. One of them among the offered
    // roles makes roleChoices reject the whole list, and an officer who holds one gets no role
    // block from parse.
    return pattern.match(code).hasMatch() && !leading.contains(code);
}

std::optional<ManagementOfficerAccountRole> ManagementOfficerAccountRole::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    if (!id || !permission(record, "can_edit_officer_account_role"))
        return std::nullopt;
    const json::object &block = map(record, "officer_account_role");
    const std::optional<qint64> account = integer(block, "account_id");
    const std::optional<qint64> version = integer(block, "expected_version");
    const json::value *role = member(block, "role");
    // Version 0 is accepted here, as it is for status and password, while identity and sessions
    // need at least 1.
    if (!atLeast(account, 1) || !atLeast(version, 0) || !role || !role->is_string())
        return std::nullopt;
    const QString code = rawText(*role);
    if (!isAssignable(code))
        return std::nullopt;
    const std::optional<QList<ManagementChoice>> roles = roleChoices(member(block, "roles"));
    if (!roles)
        return std::nullopt;
    // The label looked up from the code is a fallback for when the offered roles do not include
    // the current one; otherwise the loop replaces it with the label from the list.
    ManagementOfficerAccountRole out{*id, *account, code, UserRole::labelForCode(code), *version, {}};
    for (const ManagementChoice &c : *roles) {
        // The current role is not offered as a change: with roles a, b and c and current role b,
        // assignableRoles holds a and c in their original order.
        if (c.value == code)
            out.roleLabel = c.label;
        else
            out.assignableRoles.push_back(c);
    }
    return out;
}

std::optional<ManagementOfficerAccountStatus> ManagementOfficerAccountStatus::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    if (!id || !permission(record, "can_change_officer_account_status"))
        return std::nullopt;
    const std::optional<ManagementOfficerOffboardLock> lock = ManagementOfficerOffboardLock::parse(record);
    // A lock in force withdraws the status action altogether, whatever the permission says. One
    // that is merely scheduled leaves it available.
    if (lock && lock->locked)
        return std::nullopt;
    const json::object &block = map(record, "officer_account_status");
    const std::optional<qint64> account = integer(block, "account_id");
    const std::optional<qint64> version = integer(block, "expected_version");
    const json::value *active = member(block, "active");
    if (!atLeast(account, 1) || !atLeast(version, 0) || !active || !active->is_bool())
        return std::nullopt;
    return ManagementOfficerAccountStatus{*id, *account, active->get_bool(), *version};
}

std::optional<ManagementOfficerAccountPassword> ManagementOfficerAccountPassword::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    if (!id || !permission(record, "can_reset_officer_account_password"))
        return std::nullopt;
    const json::object &block = map(record, "officer_account_password");
    const std::optional<qint64> account = integer(block, "account_id");
    const std::optional<qint64> version = integer(block, "expected_version");
    if (!atLeast(account, 1) || !atLeast(version, 0))
        return std::nullopt;
    // The flag is read leniently: when it is missing or not a boolean it counts as false, whereas
    // a bad account or version refuses the block.
    return ManagementOfficerAccountPassword{*id, *account, *version, flag(block, "force_password_change")};
}

std::optional<ManagementOfficerAccountSessions> ManagementOfficerAccountSessions::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    if (!id || !permission(record, "can_revoke_officer_account_sessions"))
        return std::nullopt;
    const json::object &block = map(record, "officer_account_sessions");
    const std::optional<qint64> account = integer(block, "account_id");
    const std::optional<qint64> version = integer(block, "expected_version");
    if (!atLeast(account, 1) || !atLeast(version, 1))
        return std::nullopt;
    return ManagementOfficerAccountSessions{*id, *account, *version};
}

std::optional<QDateTime> ManagementOfficerAccountActivity::time(const json::value *value)
{
    // Fixes the shape and the clock range: hours to 23, minutes and seconds to 59, up to nine
    // fraction digits, and a zero offset written as Z or +00:00. A time ending in +07:00 is
    // refused even though it names a valid instant.
    static const QRegularExpression utc = anchored(QStringLiteral(
        "(\\d{4}-\\d{2}-\\d{2})T(?:[01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d(?:\\.\\d{1,9})?(?:Z|\\+00:00)"));
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = rawText(*value);
    const QRegularExpressionMatch match = utc.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks the day's digits but not the calendar, so "2024-02-30T08:00:00Z" matches.
    // The captured day is wrapped in a JSON value to reuse managementCivilDate, which rejects it.
    const json::value day(match.captured(1).toStdString());
    if (!managementCivilDate(&day))
        return std::nullopt;
    return parseApiTime(text);
}

std::optional<ManagementOfficerAccountActivity> ManagementOfficerAccountActivity::parse(const json::object &record)
{
    if (!recordId(record) || !permission(record, "can_view_officer_account_activity"))
        return std::nullopt;
    const json::object &block = map(record, "officer_account_activity");
    if (!atLeast(integer(block, "account_id"), 1))
        return std::nullopt;
    const json::value *state = member(block, "state");
    // A missing state or one that is not text becomes an empty name and is refused below.
    // "unknown" is valid and assigns nothing, so out.state keeps its initial value.
    const QString name = state && state->is_string() ? rawText(*state) : QString();
    ManagementOfficerAccountActivity out;
    if (name == u"recent")
        out.state = ManagementOfficerActivityState::recent;
    else if (name == u"inactive")
        out.state = ManagementOfficerActivityState::inactive;
    else if (name != u"unknown")
        return std::nullopt;
    // Both keys must be present. Null means no time is known and leaves the field empty, but a
    // value that time() rejects refuses the whole block, so an empty field does not hide a
    // malformed time.
    for (const auto &[key, field] : {std::pair{"last_login_at", &out.lastLoginAt}, std::pair{"last_activity_at", &out.lastActivityAt}}) {
        const json::value *value = block.if_contains(key);
        if (!value)
            return std::nullopt;
        if (value->is_null())
            continue;
        *field = time(value);
        if (!*field)
            return std::nullopt;
    }
    return out;
}

bool ManagementOfficerAccountCreate::validUsername(const QString &text)
{
    // One letter and then 2 to 63 more characters give a length of 3 to 64. Only lower case
    // passes, so callers have to lower typed text first.
    static const QRegularExpression pattern = anchored(QStringLiteral("[a-z][a-z0-9._-]{2,63}"));
    return pattern.match(text).hasMatch();
}

std::optional<ManagementOfficerAccountCreate> ManagementOfficerAccountCreate::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    if (!id || !permission(record, "can_create_officer_account"))
        return std::nullopt;
    // Content in one of these blocks means that the record already describes an account, so
    // creating one is refused even when the permission is set. An empty or null block does not
    // stand in the way.
    for (const char *key : {"officer_account_role", "officer_account_status", "officer_account_password", "officer_account_created"}) {
        if (nonEmptyObject(record, key))
            return std::nullopt;
    }
    const json::object &block = map(record, "officer_account_create");
    const std::optional<QString> revision = hexToken(block, "expected_revision");
    const std::optional<QList<ManagementChoice>> roles = roleChoices(member(block, "roles"));
    // Creation needs a role to choose, so the empty list that roleChoices lets through is refused
    // here; ManagementOfficerAccountRole::parse accepts it.
    if (!revision || !roles || roles->isEmpty())
        return std::nullopt;
    return ManagementOfficerAccountCreate{*id, *revision, *roles};
}

std::optional<ManagementOfficerOffboardLock> ManagementOfficerOffboardLock::parse(const json::object &record)
{
    // Neither the record id nor a permission is consulted, so a caller sees the lock whatever the
    // user is allowed to do.
    const json::object &block = map(record, "officer_offboard_account_lock");
    const std::optional<QDate> date = managementCivilDate(member(block, "effective_date"));
    const json::value *state = member(block, "state");
    const QString name = state && state->is_string() ? rawText(*state) : QString();
    if (!date || (name != u"scheduled" && name != u"locked"))
        return std::nullopt;
    // The state alone decides whether the lock is in force; the effective date is not compared
    // with today.
    return ManagementOfficerOffboardLock{*date, name == u"locked"};
}

std::optional<ManagementOfficerVendorReview> ManagementOfficerVendorReview::parse(const json::value *value)
{
    const json::object &block = map(value);
    const std::optional<qint64> version = integer(block, "version");
    const json::value *password = member(block, "requires_password");
    // The version and the password flag are required, while a missing name is passed on as empty
    // text.
    if (!atLeast(version, 1) || !password || !password->is_bool())
        return std::nullopt;
    return ManagementOfficerVendorReview{*version, string(block, "proposed_name"), string(block, "organization_name"),
                                         password->get_bool()};
}

std::optional<ManagementOfficerFinancialProfile> ManagementOfficerFinancialProfile::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    if (!id || !permission(record, "can_view_officer_financial_profile"))
        return std::nullopt;
    const json::object &block = map(record, "officer_financial_profile");
    // A missing block and an empty one look alike, because map returns an empty object for both.
    if (block.empty())
        return std::nullopt;
    // Eight asterisks, optionally followed by four letters or digits: "********" and
    // "********1234" pass. A number sent unmasked does not match and refuses the whole profile, so
    // it does not reach masked.
    static const QRegularExpression maskedPattern = anchored(QStringLiteral("\\*{8}(?:[A-Za-z0-9]{4})?"));
    ManagementOfficerFinancialProfile out;
    out.id = *id;
    for (const auto &[field, limit] : officerFinancialFieldLimits) {
        Q_UNUSED(limit);
        if (const auto masked = officerFinancialMaskedKeys.constFind(field); masked != officerFinancialMaskedKeys.cend()) {
            const json::value *value = member(block, masked->toStdString());
            // An absent masked value leaves no entry in masked, whereas a plain field below still
            // gets an entry in values, with empty text.
            if (!value)
                continue;
            if (!value->is_string() || !maskedPattern.match(rawText(*value)).hasMatch())
                return std::nullopt;
            out.masked.insert(field, rawText(*value));
            continue;
        }
        const json::value *value = member(block, field.toStdString());
        if (value && !value->is_string())
            return std::nullopt;
        QString text = value ? rawText(*value).trimmed() : QString();
        // A joining date that names no real day, such as "2024-02-30", is blanked while the rest
        // of the profile is kept. A value that is not text was already refused above.
        if (field == u"social_insurance_joined_at" && value && !managementCivilDate(value))
            text.clear();
        out.values.insert(field, text);
    }
    // The revision sits on the record, not in the block. Without the edit permission, or with a
    // malformed token, it stays empty and the profile can still be shown.
    if (permission(record, "can_edit_officer_financial_profile"))
        out.financialRevision = hexToken(record, "financial_revision");
    return out;
}

std::optional<ManagementOfficerContractAccess> ManagementOfficerContractAccess::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    const std::optional<QString> revision = hexToken(record, "officer_contract_revision");
    // Creating a contract also requires the right to view contracts; the create permission alone
    // is not enough.
    if (!id || !permission(record, "can_view_officer_contracts") || !permission(record, "can_create_officer_contract")
        || !revision)
        return std::nullopt;
    return ManagementOfficerContractAccess{*id, *revision};
}

std::optional<ManagementOfficerDocumentUpload> ManagementOfficerDocumentUpload::parse(const json::object &record)
{
    const std::optional<qint64> id = recordId(record);
    const std::optional<QString> revision = hexToken(record, "officer_document_upload_revision");
    const std::optional<qint64> bytes = integer(record, "officer_document_upload_max_bytes");
    if (!id || !permission(record, "can_view_officer_documents") || !permission(record, "can_upload_officer_document")
        || !revision || !atLeast(bytes, 1))
        return std::nullopt;
    // The server can lower the upload limit but not raise it above maxBytes.
    return ManagementOfficerDocumentUpload{*id, *revision, std::min(*bytes, maxBytes)};
}

ManagementOfficerCompanyAssignments ManagementOfficerCompanyAssignments::parse(const json::object &answer,
                                                                               std::optional<qint64> expectedBranchId,
                                                                               qint64 page, qint64 officerId)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về danh sách công ty chưa hợp lệ.")); };
    if (officerId <= 0)
        throw invalid();
    const json::value *branch = member(answer, "branch_id");
    // The answer has to be about the branch that was asked for. With no expected branch it must
    // not name one, and a null branch_id counts as not named because member folds null into
    // absence.
    if (expectedBranchId ? integer(branch) != expectedBranchId : branch != nullptr)
        throw invalid();
    ManagementOfficerCompanyAssignments out;
    out.officerId = officerId;
    out.branchId = expectedBranchId;
    const std::optional<qint64> account = integer(answer, "account_id");
    const std::optional<QString> revision = hexToken(answer, "expected_revision");
    const json::value *selected = member(answer, "selected_company_ids");
    const json::value *primary = member(answer, "primary_company_id");
    const std::optional<qint64> minimum = integer(answer, "minimum_selected");
    const json::value *items = member(answer, "items");
    const json::value *more = member(answer, "has_more");
    // Everything dereferenced below is checked here first. The primary company may be absent but
    // must be a positive integer when given, and the page must echo the requested one, so an
    // answer to another page is not taken for this one.
    if (!atLeast(account, 1) || !revision || !selected || !selected->is_array() || (primary && !atLeast(integer(primary), 1))
        || !minimum || (*minimum != 0 && *minimum != 1) || integer(answer, "page") != page || !items || !items->is_array()
        || !more || !more->is_bool())
        throw invalid();
    out.accountId = *account;
    out.expectedRevision = *revision;
    out.minimumSelected = int(*minimum);
    out.hasMore = more->get_bool();
    for (const json::value &value : selected->get_array()) {
        const std::optional<qint64> id = integer(&value);
        // A repeated id is refused, so the set has as many entries as the array it came from.
        if (!atLeast(id, 1) || out.selectedCompanyIds.contains(*id))
            throw invalid();
        out.selectedCompanyIds.insert(*id);
    }
    if (primary) {
        out.primaryCompanyId = integer(primary);
        // Has to come after the loop that fills selectedCompanyIds, since the primary company must
        // be one of the selected ones.
        if (!out.selectedCompanyIds.contains(*out.primaryCompanyId))
            throw invalid();
    }
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        // An element that is not an object reads as an empty one and fails the id check, so it is
        // refused, not skipped. The items are one page of companies, so a selected id that does
        // not appear among them is no error.
        const json::object &item = map(&value);
        const std::optional<qint64> id = integer(item, "id");
        const QString name = string(item, "name");
        if (!atLeast(id, 1) || seen.contains(*id) || name.isEmpty())
            throw invalid();
        seen.insert(*id);
        out.companies.push_back({*id, name});
    }
    return out;
}

ManagementOfficerContract ManagementOfficerContract::parse(const json::object &contract, std::optional<qint64> expectedId)
{
    const std::optional<qint64> id = integer(contract, "id");
    const json::value *type = member(contract, "contract_type");
    // expectedId ties the answer to one requested contract; without it a positive id is enough.
    // The type must be text but may be empty. The remaining fields are lenient: an unusable date
    // becomes nullopt and other missing text becomes empty.
    if (!atLeast(id, 1) || (expectedId && id != expectedId) || !type || !type->is_string())
        throw ApiFailure(QStringLiteral("ERP trả về hợp đồng lao động không khớp."));
    return ManagementOfficerContract{*id,
                                     rawText(*type).trimmed(),
                                     string(contract, "contract_no"),
                                     managementCivilDate(member(contract, "effective_date")),
                                     managementCivilDate(member(contract, "expiry_date")),
                                     string(contract, "status")};
}

ManagementOfficerContracts ManagementOfficerContracts::parse(const json::object &answer, qint64 page)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về hợp đồng lao động chưa hợp lệ.")); };
    const json::value *items = member(answer, "items");
    const json::value *more = member(answer, "has_more");
    if (!items || !items->is_array() || integer(answer, "page") != page || !more || !more->is_bool())
        throw invalid();
    ManagementOfficerContracts out;
    out.hasMore = more->get_bool();
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        // Called without an expected id. One malformed contract throws from inside this call, with
        // that method's message, and fails the whole page; an element that is not an object does
        // the same, having no id.
        ManagementOfficerContract contract = ManagementOfficerContract::parse(map(&value));
        // Checked within this page; seen starts empty on each call, so an id repeated across pages
        // is not noticed here.
        if (seen.contains(contract.id))
            throw invalid();
        seen.insert(contract.id);
        out.contracts.push_back(std::move(contract));
    }
    return out;
}

} // namespace vudar
