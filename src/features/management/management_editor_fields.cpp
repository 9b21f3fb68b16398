/*
 * Defines the record editor's form as data: the ordered fields for a module and mode, the
 * presentation rules of each key, and the checks on entered text. The field key links these parts,
 * since the lookups and validators compare the same strings that the field list emits; renaming a
 * key in one place silently drops its rules in the others. Dates have three forms: the stored text
 * is parsed leniently, the display form strictly, and the wire form is written as an ISO date.
 */
#include "features/management/management_editor_fields.h"

#include "core/utils/iso_day.h"
#include "core/utils/vietnam_time.h"
#include "features/management/management_design.h"

#include <QRegularExpression>
#include <QSet>

namespace vudar {

namespace {

using Spec = ManagementEditorFieldSpec;

// The labels hold Vietnamese letters, so the bytes are decoded explicitly as UTF-8.
Spec spec(const char *key, const char *label)
{
    return {QString::fromUtf8(key), QString::fromUtf8(label)};
}

} // namespace

// Fields appear in the order they are pushed. For officers and companies, editing shows the
// optional groups regardless of their flags; the flags matter only in the other modes.
QList<ManagementEditorFieldSpec> managementEditorFields(const ManagementFieldMapInput &in)
{
    const bool editing = in.mode == ManagementEditorMode::edit;
    QList<Spec> fields;
    switch (in.module) {
    case ManagementModule::officers:
        fields.push_back(spec("display_name", "Họ và tên"));
        // The code needs both conditions: it is not offered on creation, even with the flag set.
        if (editing && in.editableOfficerCode)
            fields.push_back(spec("officer_code", "Mã nhân sự"));
        if (editing || in.officerWorkFields) {
            fields.push_back(spec("work_location", "Địa điểm làm việc"));
            // A vendor sees another label under the same key, so date handling and validation are
            // unaffected.
            fields.push_back(in.vendor ? spec("employment_start_date", "Ngày bắt đầu hợp tác")
                                       : spec("employment_start_date", "Ngày vào làm"));
            fields.push_back(spec("probation_start_date", "Ngày bắt đầu thử việc"));
            fields.push_back(spec("probation_end_date", "Ngày kết thúc thử việc"));
        }
        if (editing || in.officerContactFields) {
            fields.push_back(spec("personal_phone", "Điện thoại cá nhân"));
            fields.push_back(spec("personal_email", "Email cá nhân"));
        }
        if (editing || in.officerProfileFields) {
            fields.push_back(spec("date_of_birth", "Ngày sinh"));
            fields.push_back(spec("gender", "Giới tính"));
            fields.push_back(spec("hometown", "Quê quán"));
            fields.push_back(spec("permanent_address", "Địa chỉ thường trú"));
            fields.push_back(spec("current_address", "Địa chỉ hiện tại"));
            fields.push_back(spec("emergency_contact_name", "Người liên hệ khẩn cấp"));
            fields.push_back(spec("emergency_contact_phone", "Điện thoại khẩn cấp"));
        }
        break;
    case ManagementModule::companies:
        fields = {spec("name", "Tên khách hàng"), spec("short_name", "Tên viết tắt"), spec("tax_code", "Mã số thuế"),
                  spec("region", "Khu vực"), spec("address", "Địa chỉ")};
        if (editing || in.customerOptions) {
            fields += {spec("legal_representative", "Người đại diện pháp luật"),
                       spec("legal_representative_title", "Chức vụ người đại diện"),
                       spec("contact_person_name", "Người liên hệ"),
                       spec("contact_person_phone", "Số điện thoại liên hệ"),
                       spec("contact_person_email", "Email liên hệ"),
                       spec("payment_terms", "Điều khoản thanh toán"),
                       spec("fixed_payment_day", "Ngày thanh toán hằng tháng"),
                       spec("credit_limit", "Hạn mức tín dụng"),
                       spec("notes", "Ghi chú")};
        }
        break;
    case ManagementModule::legalEntities:
        fields = {spec("name", "Tên pháp nhân"),          spec("short_name", "Tên viết tắt"),
                  spec("code", "Mã pháp nhân"),           spec("tax_code", "Mã số thuế"),
                  spec("phone", "Số điện thoại"),         spec("address", "Địa chỉ"),
                  spec("representative_name", "Người đại diện"), spec("representative_position", "Chức vụ người đại diện")};
        break;
    case ManagementModule::support:
        // Every mode other than supportCreate gets the single `body` field, and internalNote
        // changes just its label.
        if (in.mode == ManagementEditorMode::supportCreate)
            fields = {spec("subject", "Tiêu đề"), spec("description", "Nội dung yêu cầu")};
        else
            fields = {in.internalNote ? spec("body", "Nội dung ghi chú") : spec("body", "Nội dung phản hồi")};
        break;
    case ManagementModule::contracts:
    case ManagementModule::contractAppendices:
        // The number can be entered only while the record is being created; an edit form leaves it
        // out.
        if (!editing)
            fields.push_back(spec("contract_no", "Số hợp đồng"));
        fields += {spec("title", "Tên / nội dung"), spec("signed_date", "Ngày ký"), spec("effective_date", "Ngày hiệu lực"),
                   spec("expiry_date", "Ngày hết hạn"), spec("amount", "Giá trị"), spec("note", "Ghi chú")};
        break;
    // These modules have no fields in this editor, so the result is an empty list.
    case ManagementModule::workers:
    case ManagementModule::documentLibrary:
        break;
    }
    return fields;
}

namespace editorField {

// A new date field has to be added to this set as well, or it is treated as plain text.
bool isDate(const QString &key)
{
    static const QSet<QString> keys{QStringLiteral("date_of_birth"),      QStringLiteral("employment_start_date"),
                                    QStringLiteral("probation_start_date"), QStringLiteral("probation_end_date"),
                                    QStringLiteral("signed_date"),        QStringLiteral("effective_date"),
                                    QStringLiteral("expiry_date")};
    return keys.contains(key);
}

bool isMultiLine(const QString &key)
{
    static const QSet<QString> keys{QStringLiteral("address"), QStringLiteral("permanent_address"), QStringLiteral("current_address"),
                                    QStringLiteral("body"),    QStringLiteral("description"),       QStringLiteral("notes"),
                                    QStringLiteral("note"),    QStringLiteral("payment_terms")};
    return keys.contains(key);
}

int minimumLines(const QString &key)
{
    // Four lines are for the two long support texts. Other multi-line keys, such as `note`, start
    // at a single line.
    return key == u"body" || key == u"description" ? 4 : 1;
}

int maximumLength(const QString &key)
{
    // A key that is missing here has no limit, as the lookup then gives 0; `name` and
    // `display_name` are such keys. The limit for officer_code matches the 50 that
    // validateManagementField enforces.
    static const QHash<QString, int> limits{
        {QStringLiteral("work_location"), 255},         {QStringLiteral("officer_code"), 50},
        {QStringLiteral("contract_no"), 100},           {QStringLiteral("title"), 255},
        {QStringLiteral("note"), 16000},                {QStringLiteral("amount"), 128},
        {QStringLiteral("body"), 4000},                 {QStringLiteral("description"), 4000},
        {QStringLiteral("phone"), 50},                  {QStringLiteral("personal_email"), 190},
        {QStringLiteral("gender"), 20},                 {QStringLiteral("hometown"), 255},
        {QStringLiteral("permanent_address"), 2000},    {QStringLiteral("current_address"), 2000},
        {QStringLiteral("emergency_contact_name"), 190}, {QStringLiteral("emergency_contact_phone"), 50},
        {QStringLiteral("representative_name"), 255},   {QStringLiteral("representative_position"), 255},
    };
    return limits.value(key, 0);
}

// The hints only suggest a keyboard. They do not validate, so pasted text can still hold other
// characters.
int inputHints(const QString &key)
{
    if (key == u"phone" || key == u"personal_phone" || key == u"emergency_contact_phone" || key == u"contact_person_phone")
        return Qt::ImhDialableCharactersOnly;
    if (key == u"personal_email" || key == u"contact_person_email")
        return Qt::ImhEmailCharactersOnly;
    if (key == u"fixed_payment_day")
        return Qt::ImhDigitsOnly;
    if (key == u"credit_limit" || key == u"amount")
        return Qt::ImhFormattedNumbersOnly;
    return Qt::ImhNone;
}

bool isMainOfficerField(const QString &key)
{
    return key == u"display_name" || key == u"employment_start_date" || key == u"personal_phone";
}

bool isGeneratedOfficerCode(const QString &code)
{
    // The match ignores case, so "off-" followed by 32 lower-case hexadecimal digits counts as
    // generated too. The anchors require the whole code to have this shape.
    static const QRegularExpression pattern(QStringLiteral("^OFF-[A-F0-9]{32}$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(code).hasMatch();
}

std::optional<QDate> storedDate(const QString &value)
{
    const QString text = value.trimmed();
    // An ISO date takes ten characters; this check also guarantees that the slice below is
    // complete.
    if (text.size() < 10)
        return std::nullopt;
    const std::optional<QDate> day = isoDay(QStringView(text).left(10));
    if (!day)
        return std::nullopt;
    if (text.size() == 10)
        return day;
    // A date-time counts by its own date, whatever its zone.
    const QChar separator = text.at(10);
    // Longer text must be a readable date-time, not a date with something appended.
    // "2024-03-05T23:30:00Z" gives 5 March with no shift to local time, while "2024-03-05x" gives
    // none because of its separator.
    if ((separator != u'T' && separator != u' ') || !parseApiTime(text))
        return std::nullopt;
    return day;
}

QString display(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QDate> fromDisplay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}/[0-9]{2}/[0-9]{4}$"));
    // The pattern insists on padded digits, so "5/3/2024" is refused before any parsing.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    // The pattern alone would accept "31/02/2024"; the calendar check turns that into none.
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

QString wire(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace editorField

// Apart from officer_code, only blank text can be refused here. Length and format of the other
// fields are not examined, and a blank value is accepted for any key without a rule below, such as
// `short_name`.
std::optional<QString> validateManagementField(const QString &key, const QString &text, const ManagementFieldRuleInput &in)
{
    const QString trimmed = text.trimmed();
    if (key == u"officer_code") {
        static const QRegularExpression controls(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        // Length is counted in code points, so a character stored as two UTF-16 units counts once.
        // Control characters are searched in the untrimmed text, which means a trailing tab is
        // refused although trimming would have removed it.
        if (trimmed.isEmpty() || trimmed.toUcs4().size() > 50 || controls.match(text).hasMatch())
            return QStringLiteral("Mã nhân sự phải có từ 1 đến 50 ký tự hợp lệ.");
        // A code shaped like a system-issued one cannot be typed in by hand.
        if (editorField::isGeneratedOfficerCode(trimmed))
            return QStringLiteral("Mã nhân sự do hệ thống cấp không thể gán thủ công.");
        return std::nullopt;
    }
    if (!trimmed.isEmpty())
        return std::nullopt;
    if (key == u"display_name")
        return QStringLiteral("Hãy nhập họ và tên.");
    // The phone is required only when an officer is created; an edit may leave it blank.
    if (key == u"personal_phone" && in.creatingOfficer)
        return QStringLiteral("Hãy nhập số điện thoại.");
    // The module's noun completes the sentence, for example "Hãy nhập tên khách hàng." for
    // companies.
    if (key == u"name")
        return QStringLiteral("Hãy nhập tên ") + recordNoun(in.module) + u'.';
    if (key == u"body")
        return in.note ? QStringLiteral("Hãy nhập nội dung ghi chú.") : QStringLiteral("Hãy nhập nội dung phản hồi.");
    if (key == u"subject")
        return QStringLiteral("Hãy nhập tiêu đề.");
    if (key == u"title")
        return QStringLiteral("Hãy nhập tên hợp đồng.");
    // An appendix may leave its number blank; only contracts require one.
    if (key == u"contract_no" && in.module == ManagementModule::contracts)
        return QStringLiteral("Hãy nhập số hợp đồng.");
    if (key == u"description")
        return QStringLiteral("Hãy nhập nội dung yêu cầu.");
    return std::nullopt;
}

std::optional<QString> validateAccountUsername(const QString &text)
{
    // One leading letter plus 2 to 63 further characters makes a length of 3 to 64. "ab" is
    // refused and "a.b" accepted.
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z][a-zA-Z0-9._-]{2,63}$"));
    // Spaces around the name are ignored for the check, but the caller's text is not changed, so
    // it has to be trimmed separately before use.
    if (pattern.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return QStringLiteral("Kiểm tra tên đăng nhập.");
}

} // namespace vudar
