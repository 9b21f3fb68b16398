/*
 * Presents the month's daily records and requests as list models for QML. New rows and their
 * context enter through setRows, and the shared base compares them with the old rows by position,
 * using the field comparisons here, to decide which rows to announce. Reads then combine the
 * stored record with the context, so a title, a text or an offered action can change while the
 * record stays the same.
 */
#include "features/attendance/own/attendance_list_models.h"

#include "core/attendance/attendance_calendar_date.h"

namespace vudar {

namespace {

// Covers all the record's fields. A field added to the record must be added here too, or a change
// in it alone would not refresh the row.
bool sameDaily(const AttendanceDailyRecord &a, const AttendanceDailyRecord &b)
{
    return a.workDate == b.workDate && a.userName == b.userName && a.firstCheckin == b.firstCheckin
        && a.lastCheckout == b.lastCheckout && a.workHours == b.workHours && a.statusLabel == b.statusLabel
        && a.checkinAdjusted == b.checkinAdjusted && a.checkoutAdjusted == b.checkoutAdjusted
        && a.checkinGpsVerified == b.checkinGpsVerified && a.checkoutGpsVerified == b.checkoutGpsVerified;
}

// Has the same duty as sameDaily: a field missing here would leave an old value on screen.
bool sameRequest(const AttendanceRequestRecord &a, const AttendanceRequestRecord &b)
{
    return a.id == b.id && a.label == b.label && a.type == b.type && a.workDate == b.workDate
        && a.userName == b.userName && a.requestedTime == b.requestedTime && a.status == b.status
        && a.reason == b.reason && a.approverName == b.approverName && a.approverNote == b.approverNote
        && a.canCancel == b.canCancel && a.canDecide == b.canDecide;
}

} // namespace

QStringList attendanceCorrectionOptions(const AttendanceDailyRecord &record, const AttendanceRowContext &context)
{
    const std::optional<QDate> day = record.day();
    // With today at 2025-03-10, days from 2023-01-01 to 2025-03-10 pass. A work date that can't be
    // read as a day offers nothing.
    if (!context.correctionsAllowed || !day || *day > context.today
        || *day < QDate(context.today.year() - 2, 1, 1))
        return {};
    QStringList options;
    // The dash is what attendanceClock gives when there is no time, so this must stay the same
    // character as there.
    if (context.requestTypes.contains(QStringLiteral("adjust_checkin")) && record.firstCheckin != u"—")
        options.append(QStringLiteral("adjust_checkin"));
    if (context.requestTypes.contains(QStringLiteral("adjust_checkout")) && record.lastCheckout != u"—")
        options.append(QStringLiteral("adjust_checkout"));
    return options;
}

QVariant AttendanceDailyModel::data(const QModelIndex &index, int role) const
{
    // Rejects foreign, out-of-range and child indexes, which keeps the row lookup below within
    // bounds. The rows themselves must not hold null pointers.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AttendanceDailyRecord &r = *m_rows[std::size_t(index.row())];
    switch (role) {
    case TitleRole:
        return m_context.team ? r.dateLabel() + QStringLiteral(" · ") + r.userName : r.dateLabel();
    case TextRole:
        // Times 08:00 and 17:30 with 8.5 hours give "Vào 08:00 · Ra 17:30", then "8.50 giờ" and
        // the status on the next line. The adjustment note brings its own line break.
        return QStringLiteral("Vào ") + r.firstCheckin + QStringLiteral(" · Ra ") + r.lastCheckout + u'\n'
            + attendanceNumber(r.workHours) + QStringLiteral(" giờ · ") + r.statusLabel + r.adjustedClockNote();
    case GpsVerifiedRole:
        return r.gpsVerified();
    case CorrectionRole:
        // Depends on the context as well as the record, which is why a changed context must
        // announce all rows.
        return !attendanceCorrectionOptions(r, m_context).isEmpty();
    case WorkDateRole:
        return r.workDate;
    default:
        return {};
    }
}

// QML delegates bind to these names, so renaming one means changing the delegates too.
QHash<int, QByteArray> AttendanceDailyModel::roleNames() const
{
    return {{TitleRole, "title"},
            {TextRole, "text"},
            {GpsVerifiedRole, "gpsVerified"},
            {CorrectionRole, "canCorrect"},
            {WorkDateRole, "workDate"}};
}

void AttendanceDailyModel::setRows(std::vector<AttendanceDailyPtr> rows, AttendanceRowContext context)
{
    replaceRows(std::move(rows), std::move(context), sameDaily);
}

// Builds one line per known fact and leaves out the lines for an empty time, approver or note.
QString AttendanceRequestModel::textOf(const AttendanceRequestRecord &r, bool team)
{
    QStringList lines;
    QString date = attendanceCalendarDateLabel(r.workDate).value_or(QStringLiteral("—"));
    if (team)
        date += QStringLiteral(" · ") + r.userName;
    lines.append(date);
    if (!r.requestedTime.isEmpty())
        lines.append(QStringLiteral("Giờ đề nghị ") + r.requestedTime);
    lines.append(r.reason.isEmpty() ? r.statusLabel() : r.statusLabel() + QStringLiteral(" · ") + r.reason);
    // Approver details appear only for a known status past pending, which includes
    // regional_approved.
    if (!r.statusLabel().isEmpty() && r.status != u"pending") {
        if (!r.approverName.isEmpty())
            lines.append(QStringLiteral("Người xử lý ") + r.approverName);
        if (!r.approverNote.isEmpty())
            lines.append(QStringLiteral("Ghi chú xử lý ") + r.approverNote);
    }
    return lines.join(u'\n');
}

QVariant AttendanceRequestModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AttendanceRequestRecord &r = *m_rows[std::size_t(index.row())];
    switch (role) {
    case TitleRole:
        return r.label;
    case TextRole:
        return textOf(r, m_context.team);
    case CanCancelRole:
        // Needs an open month, the record's own right and a status that is still open; deciding
        // relies on the first two alone.
        return m_context.actionsAllowed && r.canCancel && r.open();
    case CanDecideRole:
        return m_context.actionsAllowed && r.canDecide;
    case RequestIdRole:
        return r.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> AttendanceRequestModel::roleNames() const
{
    return {{TitleRole, "title"},
            {TextRole, "text"},
            {CanCancelRole, "canCancel"},
            {CanDecideRole, "canDecide"},
            {RequestIdRole, "requestId"}};
}

void AttendanceRequestModel::setRows(std::vector<AttendanceRequestPtr> rows, AttendanceRowContext context)
{
    replaceRows(std::move(rows), std::move(context), sameRequest);
}

// Gives shared ownership, so the record outlives a later setRows. Null when the id isn't among the
// current rows.
AttendanceRequestPtr AttendanceRequestModel::byId(qint64 id) const
{
    for (const AttendanceRequestPtr &r : m_rows)
        if (r->id == id)
            return r;
    return nullptr;
}

} // namespace vudar
