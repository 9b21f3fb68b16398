/*
 * Holds the draft of one attendance request, keeps its dates within the limits of the chosen type
 * and turns it into the JSON body to send. The type drives the rest: leave() and interval() each
 * claim a group of types, and correction() is whatever neither claims. Setters drop input that is
 * out of range and emit changed() once they store a value, so the bound dialog reads the draft
 * again. sendNow() checks the draft, hands body() to the submit function given at construction and
 * ends in finished() or an error text.
 */
#include "features/attendance/own/attendance_request_form_state.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_request.h"
#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"
#include "features/attendance/own/attendance_month.h"
#include "shared/widgets/write_guard.h"

#include <QPointer>

namespace vudar {

namespace json = boost::json;

namespace {

// Each pair is the value put in the body and the label shown for it. The dialog selects by
// position, so label order and index order must stay the same.
const QList<std::pair<QString, QString>> leaveKinds{
    {QStringLiteral("annual"), QStringLiteral("Phép năm")},
    {QStringLiteral("personal"), QStringLiteral("Việc riêng")},
    {QStringLiteral("sick"), QStringLiteral("Nghỉ ốm")},
};

const QList<std::pair<QString, QString>> leavePeriods{
    {QStringLiteral("full_day"), QStringLiteral("Nghỉ cả ngày")},
    {QStringLiteral("morning"), QStringLiteral("Nghỉ buổi sáng")},
    {QStringLiteral("afternoon"), QStringLiteral("Nghỉ buổi chiều")},
};

// Both ends have four-digit years, which the "yyyy-MM-dd" texts exchanged with the pickers need.
const QDate firstSelectable(1000, 1, 1);
const QDate lastSelectable(9999, 12, 31);

QString displayDate(const QDate &day)
{
    return attendanceCalendarDateLabel(attendanceCalendarDate(day)).value_or(QStringLiteral("—"));
}

// Gives -1 when the value is not in the list, which a view can take as no selection.
int indexIn(const QList<std::pair<QString, QString>> &list, const QString &value)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].first == value)
            return i;
    return -1;
}

QStringList labelsOf(const QList<std::pair<QString, QString>> &list)
{
    QStringList labels;
    for (const auto &[value, label] : list)
        labels.append(label);
    return labels;
}

json::string wire(const QString &text)
{
    return json::string(text.toStdString());
}

} // namespace

AttendanceRequestFormState::AttendanceRequestFormState(QStringList types, QDate today, bool halfDayAllowed,
                                                       std::optional<QDate> initialDay, Submit submit, QObject *parent)
    : QObject(parent), m_types(std::move(types)), m_today(today), m_halfDayAllowed(halfDayAllowed),
      m_submit(std::move(submit))
{
    // value(0) gives an empty type for an empty list instead of reading past its end. The
    // constructor argument has already been moved from here, so only m_types may be read.
    m_type = m_types.value(0);
    m_day = initialDay.value_or(today);
    m_endDay = m_day;
}

QStringList AttendanceRequestFormState::typeLabels() const
{
    QStringList labels;
    for (const QString &type : m_types)
        labels.append(attendanceRequestTypeLabel(type));
    return labels;
}

bool AttendanceRequestFormState::leave() const
{
    return isAttendanceLeaveRequest(m_type);
}

// A type added to this list needs a start and an end time in ready() and body(); one left out of
// both this list and leave() is handled as a correction with a single proposed time.
bool AttendanceRequestFormState::interval() const
{
    return m_type == u"overtime" || m_type == u"business_trip" || m_type == u"customer_work"
        || m_type == u"outside_office";
}

QStringList AttendanceRequestFormState::leaveKindLabels() const
{
    return labelsOf(leaveKinds);
}

int AttendanceRequestFormState::leaveKindIndex() const
{
    return indexIn(leaveKinds, m_leaveKind);
}

QStringList AttendanceRequestFormState::periodLabels() const
{
    return labelsOf(leavePeriods);
}

int AttendanceRequestFormState::periodIndex() const
{
    return indexIn(leavePeriods, m_period);
}

QString AttendanceRequestFormState::dayLabel() const
{
    return showEndDay() ? QStringLiteral("Ngày bắt đầu") : QStringLiteral("Ngày yêu cầu");
}

QString AttendanceRequestFormState::dayText() const
{
    return displayDate(m_day);
}

QDate AttendanceRequestFormState::firstDay() const
{
    // A correction reaches back to 1 January two years before today: with today at 2025-03-10 the
    // first day is 2023-01-01. It also ends at today, while the other types have the full range.
    return correction() ? QDate(m_today.year() - 2, 1, 1) : firstSelectable;
}

QDate AttendanceRequestFormState::lastDay() const
{
    return correction() ? m_today : lastSelectable;
}

QString AttendanceRequestFormState::endDayText() const
{
    return displayDate(m_endDay);
}

QDate AttendanceRequestFormState::latestLeaveEnd() const
{
    // The last day is 30 days after the first, so a leave covers at most 31 days counting both
    // ends: from 1 March it may run to 31 March. Near the year 9999 the sum passes the last
    // selectable day and is cut back to it.
    const QDate latest = m_day.addDays(30);
    return latest > lastSelectable || !latest.isValid() ? lastSelectable : latest;
}

void AttendanceRequestFormState::setReason(const QString &reason)
{
    const QString limited = reason.left(reasonLimit);
    if (limited == m_reason)
        return;
    m_reason = limited;
    // The error goes away as soon as there is something other than blanks in the reason, without
    // waiting for the next send.
    if (!m_reasonError.isEmpty() && !m_reason.trimmed().isEmpty())
        m_reasonError.clear();
    emit changed();
}

// Tells only whether the needed times are filled in. A blank reason and a wrong time order are
// left to sendNow(), which answers them with a message.
bool AttendanceRequestFormState::ready() const
{
    if (leave())
        return true;
    if (interval())
        return m_start && m_end;
    return m_proposed.has_value();
}

// The fixed two-digit form makes text order equal time order, "09:30" before "10:00", and
// sendNow() compares on that basis. An unset time gives an empty text.
QString AttendanceRequestFormState::clock(const std::optional<QTime> &time)
{
    return time ? time->toString(QStringLiteral("HH:mm")) : QString();
}

// An end day that no longer fits falls back to the start day. With leave from 10 to 12 May, moving
// the start to 15 May gives a leave of 15 May alone.
void AttendanceRequestFormState::keepLeaveDatesInRange()
{
    if (m_endDay < m_day || m_endDay > latestLeaveEnd())
        m_endDay = m_day;
}

void AttendanceRequestFormState::edited()
{
    m_error.clear();
    emit changed();
}

void AttendanceRequestFormState::selectType(int index)
{
    if (m_sending || index < 0 || index >= m_types.size() || m_types[index] == m_type)
        return;
    m_type = m_types[index];
    // A day that was fine for leave may lie in the future or too far back for a correction. It is
    // moved to today first, because the end day is then checked against it.
    if (correction() && (m_day > m_today || m_day < firstDay()))
        m_day = m_today;
    keepLeaveDatesInRange();
    edited();
}

void AttendanceRequestFormState::selectLeaveKind(int index)
{
    if (m_sending || index < 0 || index >= leaveKinds.size())
        return;
    m_leaveKind = leaveKinds[index].first;
    emit changed();
}

void AttendanceRequestFormState::selectPeriod(int index)
{
    if (m_sending || index < 0 || index >= leavePeriods.size())
        return;
    m_period = leavePeriods[index].first;
    edited();
}

void AttendanceRequestFormState::pickDay(const QDate &day)
{
    if (m_sending || !day.isValid() || day < firstDay() || day > lastDay())
        return;
    m_day = day;
    keepLeaveDatesInRange();
    edited();
}

void AttendanceRequestFormState::pickEndDay(const QDate &day)
{
    if (m_sending || !day.isValid() || day < m_day || day > latestLeaveEnd())
        return;
    m_endDay = day;
    edited();
}

void AttendanceRequestFormState::pickTime(const QString &field, int hour, int minute)
{
    // QTime is invalid for values such as hour 24 or minute 60, and those are dropped below.
    const QTime time(hour, minute);
    if (m_sending || !time.isValid())
        return;
    if (field == u"start")
        m_start = time;
    else if (field == u"end")
        m_end = time;
    else if (field == u"proposed")
        m_proposed = time;
    else
        return;
    edited();
}

QVariantMap AttendanceRequestFormState::pickerTime(const QString &field) const
{
    // A name other than "start" or "end" reads the proposed time, while pickTime() ignores unknown
    // names.
    const std::optional<QTime> &value = field == u"start" ? m_start : field == u"end" ? m_end : m_proposed;
    const QTime time = value ? *value : VietnamTime::wallClock(QDateTime::currentDateTimeUtc()).time();
    return {{QStringLiteral("hour"), time.hour()}, {QStringLiteral("minute"), time.minute()}};
}

void AttendanceRequestFormState::pickDayText(const QString &day)
{
    if (const std::optional<QDate> d = attendanceWireDate(day))
        pickDay(*d);
}

void AttendanceRequestFormState::pickEndDayText(const QString &day)
{
    if (const std::optional<QDate> d = attendanceWireDate(day))
        pickEndDay(*d);
}

QString AttendanceRequestFormState::dayWire() const
{
    return attendanceCalendarDate(m_day);
}

QString AttendanceRequestFormState::firstDayWire() const
{
    return attendanceCalendarDate(firstDay());
}

QString AttendanceRequestFormState::lastDayWire() const
{
    return attendanceCalendarDate(lastDay());
}

QString AttendanceRequestFormState::endDayWire() const
{
    return attendanceCalendarDate(m_endDay);
}

QString AttendanceRequestFormState::latestLeaveEndWire() const
{
    return attendanceCalendarDate(latestLeaveEnd());
}

json::object AttendanceRequestFormState::body() const
{
    json::object body;
    body["request_type"] = wire(m_type);
    body["work_date"] = wire(attendanceCalendarDate(m_day));
    body["reason"] = wire(m_reason.trimmed());
    // A half day ends on the day it starts, even if m_endDay still holds a later day picked while
    // the period was the full day. That later day comes back if the full day is chosen again.
    if (leave())
        body["leave_to_date"] = wire(attendanceCalendarDate(halfDay() ? m_day : m_endDay));
    if (m_type == u"leave")
        body["leave_type"] = wire(m_leaveKind);
    if (halfDay())
        body["leave_period"] = wire(m_period);
    if (interval()) {
        body["start_time"] = wire(clock(m_start));
        body["end_time"] = wire(clock(m_end));
    }
    if (correction())
        body["proposed_time"] = wire(clock(m_proposed));
    return body;
}

void AttendanceRequestFormState::send()
{
    sendNow();
}

// Runs one send from check to result. m_sending blocks a second send while one is under way, and
// m_done blocks any after a success; a failure leaves the draft in place to be sent again.
QCoro::Task<> AttendanceRequestFormState::sendNow()
{
    if (m_sending || m_done || !ready() || revoked())
        co_return;
    if (m_reason.trimmed().isEmpty()) {
        m_reasonError = QStringLiteral("Nhập lý do cho yêu cầu.");
        emit changed();
        co_return;
    }
    // Compared as "HH:mm" texts: an interval cannot run past midnight.
    if (interval() && !(clock(m_start) < clock(m_end))) {
        // The comparison is strict, so 09:00 to 09:00 is refused as well.
        m_error = QStringLiteral("Giờ kết thúc phải sau giờ bắt đầu.");
        emit changed();
        co_return;
    }
    m_sending = true;
    m_error.clear();
    emit changed();
    // The form can be destroyed while the send is awaited, so members are touched afterwards only
    // through this pointer or once it has been checked.
    QPointer<AttendanceRequestFormState> self(this);
    // The body is fixed here; a reason typed during the send does not change what is sent.
    const json::object payload = body();
    std::optional<QString> confirmation;
    std::optional<QString> failure;
    try {
        QString text = co_await widgets::guardWrite(m_submit(payload));
        confirmation = std::move(text);
    } catch (const ApiFailure &f) {
        failure = f.message();
    } catch (...) {
        // Failures other than ApiFailure go on to the caller, but the form is unlocked first so
        // that it does not stay in its sending state.
        if (self) {
            self->m_sending = false;
            emit self->changed();
        }
        throw;
    }
    if (!self)
        co_return;
    m_sending = false;
    if (confirmation) {
        // Set before finished() is emitted, since a listener may close the dialog or call back
        // into the form. Nothing is touched after that signal.
        m_done = true;
        emit changed();
        emit finished(*confirmation);
        co_return;
    }
    m_error = failure.value_or(QString());
    emit changed();
}

void AttendanceRequestFormState::revoke(const QString &message)
{
    // The first message stays. An empty one is ignored because revoked() is derived from the text
    // being non-empty.
    if (!m_revokedMessage.isEmpty() || message.isEmpty())
        return;
    m_revokedMessage = message;
    emit changed();
}

} // namespace vudar
