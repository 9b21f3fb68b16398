/*
 * Shows one month of GPS attendance history and reloads it when today's record changes. The
 * session captured at the start and the month form the key for the history provider, and rebuild
 * turns that provider's result into a mode, a subtitle and the model's rows. Controller changes
 * reach onTodayChanged, which compares signatures and invalidates the provider entry only for a
 * real difference within the month. The open or closed state lives outside the object, so a
 * recreated card finds it again.
 */
#include "features/attendance/own/smart_attendance_history_card_state.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/smart_attendance_controller.h"
#include "core/providers/auth_controller.h"
#include "core/utils/vietnam_time.h"
#include "runtime/provider.h"
#include "shared/widgets/panels/panels.h"

#include <QHash>

namespace vudar {

namespace {

// Whether a month's card is open, kept for the process under "smart-attendance-history".
QHash<QString, bool> &openCards()
{
    static QHash<QString, bool> store;
    return store;
}

QString storageKey(const std::optional<SmartHistoryKey> &key)
{
    // No key gives an empty string, which setExpanded refuses to store, so expanded then falls
    // back to false.
    if (!key)
        return QString();
    return QStringLiteral("smart-attendance-history|") + key->principal + u'|' + key->generation + u'|' + key->month;
}

QString clock(const std::optional<QDateTime> &time)
{
    return time ? VietnamTime::format(*time) : QStringLiteral("—");
}

} // namespace

int SmartAttendanceHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_days.size());
}

QVariant SmartAttendanceHistoryModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, rows out of range and indexes with a parent, so the row can be used
    // below unchecked.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SmartAttendanceHistoryDay &day = m_days[std::size_t(index.row())];
    switch (role) {
    case TitleRole:
        return attendanceCalendarDateLabel(attendanceCalendarDate(day.date)).value_or(QStringLiteral("—"));
    // Two to four lines: times and status are present for each day, the branch only when named,
    // the review notice only when required.
    case TextRole: {
        QStringList lines;
        if (!day.branchName.isEmpty())
            lines.append(day.branchName);
        lines.append(QStringLiteral("Vào ") + clock(day.checkInAt) + QStringLiteral(" · Ra ") + clock(day.checkOutAt));
        lines.append(day.statusLabel());
        if (day.reviewRequired)
            lines.append(QStringLiteral("Cần quản lý kiểm tra"));
        return lines.join(u'\n');
    }
    case ReviewRole:
        return day.reviewRequired;
    default:
        return {};
    }
}

QHash<int, QByteArray> SmartAttendanceHistoryModel::roleNames() const
{
    return {{TitleRole, "title"}, {TextRole, "text"}, {ReviewRole, "reviewRequired"}};
}

void SmartAttendanceHistoryModel::setDays(std::vector<SmartAttendanceHistoryDay> days)
{
    // An equal list skips the reset, which would make attached views rebuild their rows.
    if (days == m_days)
        return;
    beginResetModel();
    m_days = std::move(days);
    endResetModel();
}

SmartAttendanceHistoryCardState::SmartAttendanceHistoryCardState(QObject *parent)
    : ScreenState(Life{OnNewContainer::Restart}, parent) {}

SmartAttendanceHistoryCardState::~SmartAttendanceHistoryCardState() = default;

QObject *SmartAttendanceHistoryCardState::controllerObject() const
{
    return m_controller.data();
}

void SmartAttendanceHistoryCardState::setController(QObject *controller)
{
    auto *next = qobject_cast<SmartAttendanceController *>(controller);
    if (next == m_controller)
        return;
    disconnect(m_controllerConnection);
    m_controller = next;
    if (next)
        m_controllerConnection =
            connect(next, &SmartAttendanceController::changed, this, &SmartAttendanceHistoryCardState::onTodayChanged);
    // The new controller's present state becomes the baseline, so attaching it does not count as a
    // change and causes no reload.
    m_signature = signatureOf(m_controller, m_month);
    emit changed();
}

void SmartAttendanceHistoryCardState::setMonth(const QString &month)
{
    if (month == m_month)
        return;
    // The month is set before the rebuild because key() reads it, and the signature is taken anew
    // because it depends on the month too.
    m_month = month;
    m_signature = signatureOf(m_controller, m_month);
    rebuildNow();
    emit changed();
}

bool SmartAttendanceHistoryCardState::expanded() const
{
    return openCards().value(storageKey(key()), false);
}

void SmartAttendanceHistoryCardState::setExpanded(bool expanded)
{
    const QString k = storageKey(key());
    if (k.isEmpty() || expanded == this->expanded())
        return;
    openCards().insert(k, expanded);
    emit changed();
}

std::optional<SmartHistorySignature> SmartAttendanceHistoryCardState::signatureOf(const SmartAttendanceController *controller,
                                                                                  const QString &month)
{
    // The trailing dash makes the prefix match a whole month: "2024-05" matches a work date of
    // "2024-05-17", while a date in June gives no signature.
    if (!controller || !controller->today() || !controller->today()->workDate.startsWith(month + u'-'))
        return std::nullopt;
    const SmartAttendanceToday &today = *controller->today();
    return SmartHistorySignature{today.workDate, today.status, today.checkInAt, today.checkOutAt, today.reviewRequired};
}

void SmartAttendanceHistoryCardState::onTodayChanged()
{
    const std::optional<SmartHistorySignature> next = signatureOf(m_controller, m_month);
    // The controller also signals for things the history does not show, such as its loading flag;
    // equal signatures filter those out.
    if (next == m_signature)
        return;
    m_signature = next;
    // A signature that vanishes, for instance when today moves into another month, is stored above
    // but reloads nothing.
    if (next && container() && watching())
        if (const std::optional<SmartHistoryKey> k = key())
            container()->container().invalidate(smartAttendanceHistoryProvider(*k));
}

void SmartAttendanceHistoryCardState::starting(rt::ProviderContainer &c)
{
    // The card belongs to the session it was made for.
    m_session = c.read(currentSessionProvider);
}

void SmartAttendanceHistoryCardState::retry()
{
    // The container is reached only while watching, and invalidating the entry makes the provider
    // fetch it afresh.
    if (container() && watching())
        if (const std::optional<SmartHistoryKey> k = key())
            container()->container().invalidate(smartAttendanceHistoryProvider(*k));
}

void SmartAttendanceHistoryCardState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const std::optional<SmartHistoryKey> mine = key();
    m_subtitle.clear();
    // The key of the current session must equal the key of the captured one. After another sign-in
    // they differ, so the rows are emptied and the history provider is not watched.
    if (!current || !mine || smartHistoryKey(current, m_month) != mine) {
        m_mode = Mode::Hidden;
        m_days.setDays({});
        emit changed();
        return;
    }
    const rt::AsyncValue<SmartAttendanceHistory> history = w.watch(smartAttendanceHistoryProvider(*mine));
    if (history.isLoading()) {
        m_mode = Mode::Loading;
    } else if (history.hasError()) {
        // Statuses 401, 403 and 404 mean this user has no history to see, so the card disappears;
        // other errors show as failed and leave room for a retry.
        const std::optional<int> status = widgets::PanelError::from(history.error()).statusCode;
        m_mode = status == 401 || status == 403 || status == 404 ? Mode::Hidden : Mode::Failed;
    } else if (!history.value().available) {
        m_mode = Mode::Hidden;
    } else if (history.value().days.empty()) {
        m_mode = Mode::Empty;
    } else {
        m_mode = Mode::Days;
        const std::vector<SmartAttendanceHistoryDay> &days = history.value().days;
        const auto review = std::count_if(days.begin(), days.end(), [](const auto &d) { return d.reviewRequired; });
        // With 12 days of which 2 need review the subtitle reads "12 ngày có dữ liệu · 2 cần kiểm
        // tra"; with none to review the second part is left out.
        m_subtitle = QString::number(days.size()) + QStringLiteral(" ngày có dữ liệu");
        if (review > 0)
            m_subtitle += QStringLiteral(" · ") + QString::number(review) + QStringLiteral(" cần kiểm tra");
        m_days.setDays(days);
    }
    emit changed();
}

} // namespace vudar
