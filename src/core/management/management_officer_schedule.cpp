/*
 * Turns the ERP's JSON about weekly attendance schedules into checked values and confirms that a
 * batch apply took effect. A single snapshot goes through fromSnapshot, which reads the branch's
 * week and the optional override with OfficerWeeklySchedule::parse; a batch runs the same reader
 * over its targets and then checks them against the requested ids and against each other. The week
 * reader answers with none on bad input, while the snapshot and batch readers turn that into an
 * ApiFailure. An apply is checked by calling verifyApply on the batch parsed from its answer, with
 * the batch parsed earlier as the preview.
 */
#include "core/management/management_officer_schedule.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/management/management_json.h"
#include "core/network/api_failure.h"

#include <QSet>
#include <boost/json/array.hpp>

#include <stdexcept>

namespace vudar {

namespace json = boost::json;

namespace {

ApiFailure invalidSnapshot()
{
    return ApiFailure(QStringLiteral("ERP trả về lịch làm việc không đúng hồ sơ hoặc không hợp lệ."));
}

ApiFailure invalidBatch()
{
    return ApiFailure(QStringLiteral("ERP chưa xác nhận đúng danh sách nhân sự và chi nhánh."));
}

// Zero and negative ids count as absent, so callers need only one test for a missing or unusable
// id.
std::optional<qint64> positive(const json::object &map, std::string_view key)
{
    const std::optional<qint64> value = mjson::integer(map, key);
    return value && *value > 0 ? value : std::nullopt;
}

} // namespace

std::optional<OfficerWeeklySchedule> OfficerWeeklySchedule::parse(const json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const json::object &map = value->get_object();
    // The size limits come before any element is read: a week has at most 7 days, so a longer list
    // must hold a repeat or a bad number, and more than 6 shifts are refused outright.
    const json::value *weekdays = map.if_contains("weekdays");
    const json::value *schedule = map.if_contains("schedule");
    if (!weekdays || !weekdays->is_array() || weekdays->get_array().size() > 7 || !schedule || !schedule->is_array()
        || schedule->get_array().size() > 6)
        return std::nullopt;
    OfficerWeeklySchedule parsed;
    for (const json::value &day : weekdays->get_array()) {
        const std::optional<qint64> number = mjson::integer(&day);
        // This bound only makes the narrowing to int safe; the real 1 to 7 range is enforced by
        // isValid below. A day of 9 passes here and is refused there.
        if (!number || *number < 0 || *number > 100)
            return std::nullopt;
        parsed.weekdays.append(int(*number));
    }
    for (const json::value &entry : schedule->get_array()) {
        if (!entry.is_object())
            return std::nullopt;
        const json::value *start = entry.get_object().if_contains("start");
        const json::value *end = entry.get_object().if_contains("end");
        if (!start || !start->is_string() || !end || !end->is_string())
            return std::nullopt;
        parsed.shifts.append(AttendanceShift{mjson::exactString(start), mjson::exactString(end)});
    }
    // Sorting gives weekdays the ascending order the struct promises, which the defaulted
    // operator== depends on: [5,1,3] is stored as [1,3,5]. Shifts keep the order received.
    std::sort(parsed.weekdays.begin(), parsed.weekdays.end());
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// Needs at least one weekday, each from 1 to 7 and none repeated, so [1,1,2] fails at the second
// 1. The shifts are judged by areValidAttendanceShifts, the attendance settings' own rule.
bool OfficerWeeklySchedule::isValid() const
{
    if (weekdays.isEmpty())
        return false;
    QSet<int> seen;
    for (const int day : weekdays) {
        if (day < 1 || day > 7 || seen.contains(day))
            return false;
        seen.insert(day);
    }
    return areValidAttendanceShifts(shifts);
}

bool OfficerWeeklySchedule::matches(const OfficerWeeklySchedule &other) const
{
    // Comparing sets lets a schedule built in another weekday order match a parsed one, unlike
    // operator==, which compares the lists position by position.
    return QSet<int>(weekdays.cbegin(), weekdays.cend()) == QSet<int>(other.weekdays.cbegin(), other.weekdays.cend())
        && shifts == other.shifts;
}

json::object OfficerWeeklySchedule::toJson() const
{
    // Sorts a copy, since the object is const and may hold days in the order they were picked.
    QList<int> days = weekdays;
    std::sort(days.begin(), days.end());
    json::array weekdayList;
    for (const int day : days)
        weekdayList.push_back(day);
    json::array shiftList;
    for (const AttendanceShift &shift : shifts)
        shiftList.push_back(json::object{{"start", shift.start.toStdString()}, {"end", shift.end.toStdString()}});
    json::object out;
    out["weekdays"] = std::move(weekdayList);
    out["schedule"] = std::move(shiftList);
    return out;
}

std::optional<QString> ManagementOfficerAttendanceSchedule::date(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    // Wraps the single value in a one-element array so that the day reader for attendance days off
    // decides what a valid day is, keeping one date rule for both. The original text is returned,
    // not a reformatted date.
    const json::value list = json::array{*value};
    if (!readAttendanceDaysOff(&list))
        return std::nullopt;
    return mjson::exactString(value);
}

ManagementOfficerAttendanceSchedule ManagementOfficerAttendanceSchedule::parse(const json::object &data, qint64 profileId)
{
    return fromSnapshot(data.if_contains("officer_attendance_schedule"), profileId);
}

// Throws on the first missing or malformed part, so a returned schedule is complete. Without a
// profileId any positive profile is accepted; the batch reader uses that form and matches the ids
// itself.
ManagementOfficerAttendanceSchedule ManagementOfficerAttendanceSchedule::fromSnapshot(const json::value *snapshot,
                                                                                      std::optional<qint64> profileId)
{
    if (!snapshot || !snapshot->is_object())
        throw invalidSnapshot();
    const json::object &map = snapshot->get_object();
    ManagementOfficerAttendanceSchedule s;
    const std::optional<qint64> profile = positive(map, "profile_id");
    const std::optional<qint64> branch = positive(map, "branch_id");
    const json::value *revision = map.if_contains("revision");
    const std::optional<OfficerWeeklySchedule> branchSchedule = OfficerWeeklySchedule::parse(map.if_contains("branch_schedule"));
    const std::optional<QString> next = date(map.if_contains("next_effective_date"));
    // The key has to be present even when there is no override: an explicit null means the officer
    // follows the branch, while a missing key is a malformed answer.
    const json::value *overrideValue = map.if_contains("override");
    if (!profile || (profileId && *profile != *profileId) || !branch || !revision || !revision->is_string()
        || !mjson::isHexToken(mjson::exactString(revision)) || !branchSchedule || !next || !overrideValue)
        throw invalidSnapshot();
    s.profileId = *profile;
    s.branchId = *branch;
    s.revision = mjson::exactString(revision);
    s.branchSchedule = *branchSchedule;
    s.nextEffectiveDate = *next;
    if (!overrideValue->is_null()) {
        s.overrideSchedule = OfficerWeeklySchedule::parse(overrideValue);
        s.overrideEffectiveDate = overrideValue->is_object() ? date(overrideValue->get_object().if_contains("effective_date"))
                                                             : std::nullopt;
        // Schedule and date must both be readable, which keeps overrideEffectiveDate present
        // exactly when overrideSchedule is. An override that is not an object fails here too,
        // because parse returns none for it.
        if (!s.overrideSchedule || !s.overrideEffectiveDate)
            throw invalidSnapshot();
    }
    return s;
}

// No schedule asks whether the officer follows the branch. An override that happens to equal the
// branch's week therefore does not count as following it.
bool ManagementOfficerAttendanceSchedule::holds(const std::optional<OfficerWeeklySchedule> &schedule) const
{
    if (!schedule)
        return !overrideSchedule;
    return overrideSchedule && overrideSchedule->matches(*schedule);
}

const OfficerWeeklySchedule &ManagementOfficerAttendanceScheduleBatch::branchSchedule() const
{
    // Calling this on an empty batch is a programming error, hence logic_error and not an
    // ApiFailure. The returned reference points into targets and lasts only until that list
    // changes.
    if (targets.isEmpty())
        throw std::logic_error("a schedule batch without targets");
    return targets.constFirst().branchSchedule;
}

QList<qint64> ManagementOfficerAttendanceScheduleBatch::profileIds() const
{
    QList<qint64> ids;
    for (const ManagementOfficerAttendanceSchedule &target : targets)
        ids.append(target.profileId);
    return ids;
}

bool ManagementOfficerAttendanceScheduleBatch::validIds(const QList<qint64> &ids)
{
    if (ids.isEmpty() || ids.size() > 20)
        return false;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (id <= 0 || seen.contains(id))
            return false;
        seen.insert(id);
    }
    return true;
}

ManagementOfficerAttendanceScheduleBatch ManagementOfficerAttendanceScheduleBatch::parse(const json::object &data,
                                                                                         const QList<qint64> &ids)
{
    const json::value *batchValue = data.if_contains("officer_attendance_schedule_batch");
    if (!batchValue || !batchValue->is_object() || !validIds(ids))
        throw invalidBatch();
    const json::object &map = batchValue->get_object();
    const std::optional<qint64> branch = positive(map, "branch_id");
    const std::optional<QString> next = ManagementOfficerAttendanceSchedule::date(map.if_contains("next_effective_date"));
    const json::value *targets = map.if_contains("targets");
    // Equal counts are half of the proof that the answer covers the request; the removals from
    // awaited below are the other half.
    if (!branch || !next || !targets || !targets->is_array() || qsizetype(targets->get_array().size()) != ids.size())
        throw invalidBatch();
    ManagementOfficerAttendanceScheduleBatch batch;
    batch.branchId = *branch;
    batch.nextEffectiveDate = *next;
    QSet<qint64> awaited(ids.cbegin(), ids.cend());
    for (const json::value &entry : targets->get_array()) {
        ManagementOfficerAttendanceSchedule target = ManagementOfficerAttendanceSchedule::fromSnapshot(&entry);
        // Removing each id as it is met refuses both strangers and repeats: for ids 4 and 7,
        // targets 4 and 4 fail at the second 4. The emptiness test must precede branchSchedule(),
        // which throws on a batch without targets. The first target thus sets the branch week that
        // the later ones must match.
        if (!awaited.remove(target.profileId) || target.branchId != batch.branchId
            || target.nextEffectiveDate != batch.nextEffectiveDate
            || (!batch.targets.isEmpty() && !batch.branchSchedule().matches(target.branchSchedule)))
            throw invalidBatch();
        batch.targets.append(std::move(target));
    }
    return batch;
}

void ManagementOfficerAttendanceScheduleBatch::verifyApply(const ManagementOfficerAttendanceScheduleBatch &preview,
                                                           const std::optional<OfficerWeeklySchedule> &schedule) const
{
    const ApiFailure unconfirmed(QStringLiteral("ERP chưa xác nhận đã áp dụng lịch cho tất cả hồ sơ."));
    if (branchId != preview.branchId || nextEffectiveDate != preview.nextEffectiveDate)
        throw unconfirmed;
    // Walks the targets of the answer, so covering the whole preview relies on this batch having
    // been parsed with the preview's ids.
    for (const ManagementOfficerAttendanceSchedule &target : targets) {
        const ManagementOfficerAttendanceSchedule *before = nullptr;
        for (const ManagementOfficerAttendanceSchedule &p : preview.targets) {
            if (p.profileId == target.profileId)
                before = &p;
        }
        if (!before || !target.holds(schedule))
            throw unconfirmed;
        // An officer who was already in the requested state may keep the old revision and the old
        // effective date, as nothing had to change for them.
        if (before->holds(schedule))
            continue;
        // A real change must show a new revision, and a new override must start on the announced
        // day. When returning to the branch there is no override date to compare, so the revision
        // alone is the evidence.
        if (target.revision == before->revision || (schedule && target.overrideEffectiveDate != nextEffectiveDate))
            throw unconfirmed;
    }
}

} // namespace vudar
