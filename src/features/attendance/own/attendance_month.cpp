/*
 * Reads the ERP's month answer into plain records and formats them for display. Small readers turn
 * a missing or mistyped field into a default, so one bad field doesn't spoil the rest. The month
 * view collects permissions, summary and request types, and builds its two lists through a shared
 * helper that calls each record's own fromJson. Labels, clocks and totals are then derived from
 * the stored values on request.
 */
#include "features/attendance/own/attendance_month.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_request.h"
#include "core/models/json_readers.h"
#include "core/utils/json_text.h"


#include <cmath>

namespace vudar {

namespace json = boost::json;

namespace {

QString text(const json::value *value)
{
    // Strict reader: a number or other non-text value becomes empty, where anyText would keep a
    // number.
    if (!value || !value->is_string())
        return QString();
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

// Any scalar as text (a number keeps its JSON form).
QString anyText(const json::value *value)
{
    if (!value || value->is_null() || value->is_object() || value->is_array())
        return QString();
    if (value->is_string())
        return text(value);
    return jsonTextForm(*value);
}

// Only a JSON true counts; 1 or "true" reads as false, so a right is never granted by a lookalike
// value.
bool isTrue(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

// Returns a reference into the parent or to one static empty object, so callers can read an absent
// section as if it had no keys. The parent must outlive the reference.
const json::object &mapOf(const json::object &parent, std::string_view key)
{
    static const json::object empty;
    const json::value *value = parent.if_contains(key);
    return value && value->is_object() ? value->get_object() : empty;
}

double numberOf(const json::value *value)
{
    return apiNum(value).value_or(0);
}

// The hour and minute a time ends with ("HH:mm" or "HH:mm:ss"), after a blank, a "T" or at the
// start; empty otherwise.
QString endingClock(const json::value *value)
{
    if (!value || !value->is_string())
        return QString();
    const std::string_view t(value->get_string().data(), value->get_string().size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Reads five characters from the given position without a bounds check; the size tests below
    // make that valid.
    const auto clockAt = [&](std::size_t at) {
        return digit(t[at]) && digit(t[at + 1]) && t[at + 2] == ':' && digit(t[at + 3]) && digit(t[at + 4]);
    };
    // Demands a clean start, so the "30:00" at the end of "08:30:00" isn't taken for a clock.
    const auto startsHere = [&](std::size_t at) { return at == 0 || t[at - 1] == ' ' || t[at - 1] == 'T'; };
    if (t.size() >= 8) {
        // For "2024-05-07 08:30:00", 19 characters long, the clock starts at 11 after a blank and
        // yields "08:30". A zone suffix shifts the position and the match fails.
        const std::size_t at = t.size() - 8;
        if (clockAt(at) && t[at + 5] == ':' && digit(t[at + 6]) && digit(t[at + 7]) && startsHere(at))
            return QString::fromLatin1(t.data() + at, 5);
    }
    if (t.size() >= 5) {
        // For "2024-05-07T08:30", 16 characters long, the position is again 11, this time after
        // the "T".
        const std::size_t at = t.size() - 5;
        if (clockAt(at) && startsHere(at))
            return QString::fromLatin1(t.data() + at, 5);
    }
    return QString();
}

// The records of a list, all in one block that each row shares: one allocation for the month, not
// one a row. Items that are not maps are skipped.
template <typename Record>
std::vector<std::shared_ptr<const Record>> sharedRows(const json::value *list)
{
    std::vector<std::shared_ptr<const Record>> rows;
    if (!list || !list->is_array())
        return rows;
    const json::array &items = list->get_array();
    // Fills the block completely before any pointer into it is taken, because growth could move
    // the records.
    auto block = std::make_shared<std::vector<Record>>();
    block->reserve(items.size());
    for (const json::value &item : items)
        if (item.is_object())
            block->push_back(Record::fromJson(item.get_object()));
    rows.reserve(block->size());
    // Each row pointer aims at its own record but shares ownership of the whole block. Holding a
    // single row therefore keeps all records of that list alive.
    for (const Record &record : *block)
        rows.emplace_back(block, &record);
    return rows;
}

} // namespace

// The order here is the order in which AttendanceMonthView lists the offered types. The static
// list lives until the program ends, so the reference may be kept.
const QList<std::pair<QString, QString>> &attendanceRequestTypes()
{
    static const QList<std::pair<QString, QString>> types{
        {QStringLiteral("missed_checkin"), QStringLiteral("Thiếu giờ vào")},
        {QStringLiteral("missed_checkout"), QStringLiteral("Thiếu giờ ra")},
        {QStringLiteral("adjust_checkin"), QStringLiteral("Điều chỉnh giờ vào")},
        {QStringLiteral("adjust_checkout"), QStringLiteral("Điều chỉnh giờ ra")},
        {QStringLiteral("leave"), QStringLiteral("Nghỉ phép")},
        {QStringLiteral("unpaid_leave"), QStringLiteral("Nghỉ không lương")},
        {QStringLiteral("overtime"), QStringLiteral("Tăng ca")},
        {QStringLiteral("business_trip"), QStringLiteral("Công tác")},
        {QStringLiteral("customer_work"), QStringLiteral("Làm việc tại khách hàng")},
        {QStringLiteral("outside_office"), QStringLiteral("Làm việc ngoài văn phòng")},
    };
    return types;
}

// An unknown type gives an empty label, which lets AttendanceRequestRecord::fromJson go on to its
// generic one.
QString attendanceRequestTypeLabel(const QString &type)
{
    for (const auto &[value, label] : attendanceRequestTypes())
        if (value == type)
            return label;
    return QString();
}

QString attendanceClock(const json::value *value)
{
    // Only a text can begin with "HH:mm"; the text form of any other value never does.
    if (!value || !value->is_string())
        return QStringLiteral("—");
    const std::string_view t(value->get_string().data(), value->get_string().size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Looks at the start only: "08:30:15" gives "08:30", while "2024-05-07 08:30" gives the dash,
    // since its third character is no colon. endingClock handles texts that begin with a date.
    if (t.size() >= 5 && digit(t[0]) && digit(t[1]) && t[2] == ':' && digit(t[3]) && digit(t[4]))
        return QString::fromLatin1(t.data(), 5);
    return QStringLiteral("—");
}

QString attendanceNumber(double value)
{
    // NaN and infinity have no useful text form and would not survive the whole-number path, so
    // they show as zero.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // A whole number past the 64-bit range is held at its end, as whole numbers read from answers are.
    if (value == std::floor(value))
        return QString::number(apiInt(json::value(value)));
    // So 8.0 shows as "8" and 7.5 as "7.50". A value just under a whole number, such as 7.999,
    // comes here too and shows as "8.00".
    return QString::number(value, 'f', 2);
}

// Never fails on a bad field: clocks fall back to the dash, hours to 0, flags to false and texts
// to empty.
AttendanceDailyRecord AttendanceDailyRecord::fromJson(const json::object &map)
{
    AttendanceDailyRecord r;
    r.workDate = text(map.if_contains("work_date"));
    r.userName = anyText(map.if_contains("user_name"));
    r.firstCheckin = attendanceClock(map.if_contains("first_checkin"));
    r.lastCheckout = attendanceClock(map.if_contains("last_checkout"));
    r.workHours = numberOf(map.if_contains("work_hours"));
    r.statusLabel = anyText(map.if_contains("status_label"));
    r.checkinAdjusted = isTrue(map, "checkin_adjusted");
    r.checkoutAdjusted = isTrue(map, "checkout_adjusted");
    r.checkinGpsVerified = isTrue(map, "checkin_gps_verified");
    r.checkoutGpsVerified = isTrue(map, "checkout_gps_verified");
    return r;
}

std::optional<QDate> AttendanceDailyRecord::day() const
{
    return attendanceWireDate(workDate);
}

QString AttendanceDailyRecord::dateLabel() const
{
    return attendanceCalendarDateLabel(workDate).value_or(QStringLiteral("—"));
}

// Starts with a line break, so callers append it directly; it is empty when nothing was adjusted.
QString AttendanceDailyRecord::adjustedClockNote() const
{
    if (checkinAdjusted && checkoutAdjusted)
        return QStringLiteral("\nGiờ vào và giờ ra đã điều chỉnh");
    if (checkinAdjusted)
        return QStringLiteral("\nGiờ vào đã điều chỉnh");
    if (checkoutAdjusted)
        return QStringLiteral("\nGiờ ra đã điều chỉnh");
    return QString();
}

AttendanceRequestRecord AttendanceRequestRecord::fromJson(const json::object &map)
{
    AttendanceRequestRecord r;
    r.id = apiInt(map.if_contains("id"));
    r.type = anyText(map.if_contains("request_type"));
    r.label = anyText(map.if_contains("request_label"));
    // The label is the first non-empty one of request_label, request_type_label, the built-in
    // label for the type and a generic text, so it always has something to show.
    if (r.label.isEmpty())
        r.label = anyText(map.if_contains("request_type_label"));
    if (r.label.isEmpty())
        r.label = attendanceRequestTypeLabel(r.type);
    if (r.label.isEmpty())
        r.label = QStringLiteral("Yêu cầu chấm công");
    r.workDate = text(map.if_contains("work_date"));
    r.userName = anyText(map.if_contains("user_name"));
    const QString start = endingClock(map.if_contains("start_time"));
    const QString end = endingClock(map.if_contains("end_time"));
    // Two clocks form a range such as "08:00 – 12:00". With one or none, a leave request shows no
    // time, while other types take the start, then the end, then proposed_time.
    if (!start.isEmpty() && !end.isEmpty())
        r.requestedTime = start + QStringLiteral(" – ") + end;
    else if (!isAttendanceLeaveRequest(r.type))
        r.requestedTime = !start.isEmpty() ? start : !end.isEmpty() ? end : endingClock(map.if_contains("proposed_time"));
    r.status = anyText(map.if_contains("status"));
    r.reason = anyText(map.if_contains("reason"));
    const json::value *approver = map.if_contains("approver_name");
    // Accepts text only, unlike the reason above. Trimming makes a blank name empty, and the
    // request list then drops its line.
    r.approverName = approver && approver->is_string() ? text(approver).trimmed() : QString();
    const json::value *note = map.if_contains("approver_note");
    r.approverNote = note && note->is_string() ? text(note).trimmed() : QString();
    r.canCancel = isTrue(map, "can_cancel");
    r.canDecide = isTrue(map, "can_decide");
    return r;
}

// Empty for an unknown status; the request list relies on this to hide approver details.
QString AttendanceRequestRecord::statusLabel() const
{
    if (status == u"pending")
        return QStringLiteral("Chờ duyệt");
    if (status == u"regional_approved")
        return QStringLiteral("Chờ phê duyệt cuối");
    if (status == u"approved")
        return QStringLiteral("Đã duyệt");
    if (status == u"rejected")
        return QStringLiteral("Đã từ chối");
    if (status == u"cancelled")
        return QStringLiteral("Đã hủy");
    return QString();
}

AttendanceMonthView AttendanceMonthView::fromJson(const json::object &data)
{
    AttendanceMonthView m;
    const json::object &permissions = mapOf(data, "permissions");
    m.canViewTeam = isTrue(permissions, "can_view_team");
    m.canCapture = isTrue(permissions, "can_capture");
    m.canCreateRequest = isTrue(permissions, "can_create_request");
    m.canRequestHalfDay = isTrue(permissions, "can_request_half_day");
    m.monthLocked = isTrue(permissions, "month_locked");
    m.reviewOnly = isTrue(data, "review_only");
    const json::object &summary = mapOf(data, "summary");
    // Remembers whether the key was sent at all, since a missing count would otherwise look like
    // zero worked days.
    m.hasWorkedDays = summary.contains("worked_days");
    m.workedDays = apiInt(summary.if_contains("worked_days"));
    m.records = apiInt(summary.if_contains("records"));
    m.workHours = numberOf(summary.if_contains("work_hours"));
    const json::object &types = mapOf(data, "request_types");
    // Walks the built-in table rather than the answer, which fixes the order and drops unknown
    // types. Only the key's presence matters, not its value.
    for (const auto &[type, label] : attendanceRequestTypes())
        if (types.contains(type.toStdString()))
            m.requestTypes.append(type);
    m.daily = sharedRows<AttendanceDailyRecord>(data.if_contains("daily"));
    m.requests = sharedRows<AttendanceRequestRecord>(data.if_contains("requests"));
    m.requestTotal = apiInt(data.if_contains("request_total"));
    m.totalPages = apiInt(data.if_contains("total_pages"));
    return m;
}

qint64 AttendanceMonthView::pageCount() const
{
    // Rounds up: 60 requests give 89 / 30 = 2 pages and 61 give 90 / 30 = 3. A total of zero or
    // less adds no pages, leaving the stated number to decide.
    const qint64 byTotal = requestTotal > 0 ? (requestTotal + 29) / 30 : 0;
    return std::max(totalPages, byTotal);
}

QString AttendanceMonthView::summaryLine() const
{
    // Uses the worked-day count when the answer had one, even if it is zero, and otherwise the
    // count of days with data.
    const QString days = hasWorkedDays ? QString::number(workedDays) + QStringLiteral(" ngày có công")
                                       : QString::number(records) + QStringLiteral(" ngày có dữ liệu");
    return days + QStringLiteral(" · ") + attendanceNumber(workHours) + QStringLiteral(" giờ làm");
}

// Searches the loaded page only. The pointer is borrowed from requests and stays valid while that
// list, or another holder, keeps the row; null when the id isn't there.
const AttendanceRequestRecord *AttendanceMonthView::request(qint64 id) const
{
    for (const AttendanceRequestPtr &r : requests)
        if (r->id == id)
            return r.get();
    return nullptr;
}

} // namespace vudar
