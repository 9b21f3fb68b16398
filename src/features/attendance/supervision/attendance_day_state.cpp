/*
 * Shows one employee's attendance for one day, with its map links and photos. Session, target and
 * branch are set before watching begins; starting() then fills in a missing session and notes the
 * additional management branch. rebuild() picks the body by owner, then connection, then the state
 * of the loaded day, and applyDay() turns that day into two event cards, the links and the photo
 * list. The date choice, the map and the gallery check the owner again before they act, because
 * the session may have changed since the last rebuild.
 */
#include "features/attendance/supervision/attendance_day_state.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/management/management_branch_selection.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QDesktopServices>

namespace vudar {

namespace json = boost::json;

namespace {

// Ties the names an event has in the loaded data to the title and icon of its card. The title
// holds Vietnamese text and is read as UTF-8, the slot and icon as Latin-1.
struct EventKind {
    const char *slot;
    const char *timeKey;
    const char *title;
    const char *icon;
};

// The position here is the index into m_events: 0 for arriving, 1 for leaving.
const EventKind events[2] = {{"checkin", "check_in_at", "Đến làm việc", "schedule"},
                             {"checkout", "check_out_at", "Kết thúc ca", "logout"}};

// A missing or unreadable time becomes a dash, so a card's time is not left empty.
QString timeOf(const json::value *value)
{
    const std::optional<QDateTime> instant = value ? parseApiTime(value) : std::nullopt;
    return instant ? VietnamTime::format(*instant, QStringLiteral("HH:mm · dd/MM/yyyy")) : QStringLiteral("—");
}

// A number, null or object gives an empty text, not its JSON form.
QString textOf(const json::value *value)
{
    return value && value->is_string() ? jsonTextForm(*value).trimmed() : QString();
}

QUrl viewUrl(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/") + QString::fromLatin1(file));
}

} // namespace

ExternalLinkOpener build::externalLinkOpener(rt::Ref &)
{
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

AttendanceDayState::AttendanceDayState(QObject *parent) : ScreenState(parent) {}

AttendanceDayState::~AttendanceDayState() = default;

void AttendanceDayState::setSessionValue(const QVariant &value)
{
    // The session is part of key(), so once watching has begun a new value is dropped without a
    // signal; the target and the branch follow the same rule.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

QVariant AttendanceDayState::targetValue() const
{
    // This is the target as it was set; a day chosen through pickDay goes to m_chosen and does not
    // show here.
    return QVariantMap{{QStringLiteral("employeeId"), m_target.employeeId},
                       {QStringLiteral("workDate"), m_target.workDate}};
}

void AttendanceDayState::setTargetValue(const QVariant &value)
{
    if (watching())
        return;
    const QVariantMap map = value.toMap();
    const std::optional<SmartAttendanceTarget> target = SmartAttendanceTarget::forEmployeeDate(
        map.value(QStringLiteral("employeeId")).toString(), map.value(QStringLiteral("workDate")).toString());
    // A refused id or date leaves a default target, not the previous one.
    m_target = target.value_or(SmartAttendanceTarget());
    emit changed();
}

QVariant AttendanceDayState::branchIdValue() const
{
    return m_branchId ? QVariant(*m_branchId) : QVariant();
}

void AttendanceDayState::setBranchIdValue(const QVariant &value)
{
    if (watching())
        return;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    // Null, an invalid value or text that is not a number means no branch.
    m_branchId = value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

// Not part of key(), so unlike the session it may change while the day is shown; the same holds
// for the latest date.
void AttendanceDayState::setCanChooseDate(bool value)
{
    if (m_canChooseDate == value)
        return;
    m_canChooseDate = value;
    emit changed();
}

void AttendanceDayState::setLatestDate(const QString &value)
{
    if (m_latestDate == value)
        return;
    m_latestDate = value;
    emit changed();
}

void AttendanceDayState::starting(rt::ProviderContainer &c)
{
    // A shell route gives no session: the day is the signed-in session's.
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    // Must follow the session fallback, because the selection is looked up for that owner. The
    // result stays fixed, so openMap can tell a later change of branch.
    m_openedBranch = additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(m_session));
}

// Built from the fields on each call, so reload() invalidates the very entry that rebuild()
// watches.
AttendanceDetailKey AttendanceDayState::key() const
{
    return AttendanceDetailKey{m_branchId, m_session, m_openedBranch, currentTarget()};
}

// Without a container the answer is false, which makes late calls do nothing.
bool AttendanceDayState::stillOwner() const
{
    rt::ProviderContainer *c = providers();
    return c && isCurrentDetailOwner(m_session, c->read(currentSessionProvider));
}

qint64 AttendanceDayState::accessRevision() const
{
    rt::ProviderContainer *c = providers();
    // The -1 only marks a missing container; pickDay tests providers() itself before it compares
    // revisions.
    return c ? c->read(managementAccessRevisionProvider) : -1;
}

std::optional<qint64> AttendanceDayState::reviewBranchNow() const
{
    rt::ProviderContainer *c = providers();
    return c ? additionalManagementBranchId(c->read(managementBranchSelectionProvider.notifier())->forOwner(m_session))
             : std::nullopt;
}

void AttendanceDayState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    m_online = !knownOffline(w.watch(connectivityProvider));
    // The value is not used here: watching it makes a change of access run rebuild() again.
    w.watch(managementAccessRevisionProvider);
    m_error = {};
    // The owner comes before the connection, so after a change of session the screen says so even
    // when offline. The day itself is watched only when both checks pass.
    if (!isCurrentDetailOwner(m_session, current)) {
        m_body = Body::OwnerChanged;
        clearDay();
    } else if (!m_online) {
        m_body = Body::Offline;
        clearDay();
    } else {
        const rt::AsyncValue<std::optional<json::object>> day = w.watch(attendanceDayDetailProvider(key()));
        if (day.isLoading()) {
            // Loading alone leaves the previous fields in place; the other bodies clear or refill
            // them.
            m_body = Body::Loading;
        } else if (day.hasError()) {
            m_body = Body::Failed;
            m_error = widgets::PanelError::from(day.error()).toVariant();
            clearDay();
        } else if (const std::optional<json::object> *data = day.valueOrNull(); data && *data) {
            m_body = Body::Content;
            applyDay(**data);
        } else {
            // Reached when the load ended without an error but brought no object.
            m_body = Body::Unavailable;
            clearDay();
        }
    }
    emit changed();
}

void AttendanceDayState::clearDay()
{
    m_name.clear();
    m_branchName.clear();
    m_noData = false;
    m_lastObserved.clear();
    m_reviewRequired = false;
    m_events[0].clear();
    m_events[1].clear();
    m_photos.clear();
    m_mapLinks.clear();
}

void AttendanceDayState::applyDay(const json::object &data)
{
    // The photo list is appended to below, so without this each rebuild would add the same photos
    // again.
    clearDay();
    const QString name = textOf(data.if_contains("subject_display_name"));
    m_name = name.isEmpty() ? QStringLiteral("Nhân viên") : name;
    m_branchName = textOf(data.if_contains("branch_name"));
    const json::value *review = data.if_contains("review_required");
    // Only a real JSON true counts; a missing value or the text "true" does not.
    m_reviewRequired = review && review->is_bool() && review->get_bool();
    // Goes by which keys are present, and a required review alone already counts as data.
    m_noData = !data.contains("check_in_at") && !data.contains("check_out_at") && !data.contains("last_observed_at")
        && !m_reviewRequired;
    m_lastObserved = timeOf(data.if_contains("last_observed_at"));
    const json::value *branch = data.if_contains("branch_id");
    const qint64 branchId = branch && branch->is_int64() ? branch->get_int64() : 0;
    const json::value *cameraValue = data.if_contains("camera_events");
    // Stands in for a missing or malformed object, so the loop needs no special case. It must
    // outlive the loop because camera and event may refer to it.
    const json::object noEvents;
    const json::object &camera = cameraValue && cameraValue->is_object() ? cameraValue->get_object() : noEvents;
    for (int i = 0; i < 2; ++i) {
        const EventKind &kind = events[i];
        const json::value *eventValue = camera.if_contains(kind.slot);
        const json::object &event = eventValue && eventValue->is_object() ? eventValue->get_object() : noEvents;
        const json::value *available = event.if_contains("photo_available");
        // The photo ref carries the branch id, so a positive one is required: without branch_id it
        // is 0, and photo_available true still gives no photo.
        const bool photo = branchId > 0 && available && available->is_bool() && available->get_bool();
        // The time comes from the day itself, status and location from the camera event, so a card
        // may show a time with an empty status.
        QVariantMap card{{QStringLiteral("slot"), QString::fromLatin1(kind.slot)},
                         {QStringLiteral("title"), QString::fromUtf8(kind.title)},
                         {QStringLiteral("icon"), QString::fromLatin1(kind.icon)},
                         {QStringLiteral("time"), timeOf(data.if_contains(kind.timeKey))},
                         {QStringLiteral("status"), textOf(event.if_contains("status"))},
                         {QStringLiteral("location"), textOf(event.if_contains("location"))}};
        if (const std::optional<QUrl> link = attendanceMapUrl(event.if_contains("coordinates"))) {
            // The card only learns that a link exists; openMap finds the address by slot.
            m_mapLinks.insert(QString::fromLatin1(kind.slot), *link);
            card.insert(QStringLiteral("hasMap"), true);
        } else {
            card.insert(QStringLiteral("hasMap"), false);
        }
        if (photo) {
            const AttendancePhotoRef ref{branchId, m_session, m_openedBranch, QString::fromLatin1(kind.slot),
                                         currentTarget()};
            // Arrival is handled first, so the gallery shows its photo before the one of leaving.
            m_photos.append(ref);
            card.insert(QStringLiteral("photo"), QVariant::fromValue(ref));
        } else {
            card.insert(QStringLiteral("photo"), QVariant());
        }
        m_events[i] = card;
    }
}

QString AttendanceDayState::dateLine() const
{
    // The date is left out only when it cannot be chosen and no branch was given.
    if (!m_canChooseDate && !m_branchId)
        return QString();
    return attendanceCalendarDateLabel(currentTarget().workDate).value_or(QString());
}

QString AttendanceDayState::latestDay() const
{
    // A latest date that does not read as a date falls back to today, so pickDay still has an
    // upper limit.
    if (attendanceWireDate(m_latestDate))
        return m_latestDate;
    return attendanceCalendarDate(attendanceToday());
}

void AttendanceDayState::reload()
{
    if (rt::ProviderContainer *c = providers())
        c->invalidate(attendanceDayDetailProvider(key()));
}

bool AttendanceDayState::beginDateChoice()
{
    if (!m_canChooseDate || !m_online || !stillOwner())
        return false;
    // Noted so that pickDay can refuse the day if access changed while the user was choosing.
    m_choiceRevision = accessRevision();
    return true;
}

void AttendanceDayState::pickDay(const QString &day)
{
    // The noted revision is used up here, even when the pick is refused, so each pick needs its
    // own beginDateChoice().
    const std::optional<qint64> revision = std::exchange(m_choiceRevision, std::nullopt);
    if (!providers() || !revision || *revision != accessRevision() || !m_online || !stillOwner())
        return;
    // Year, month and day with leading zeros sort as text in date order: "2024-09-30" comes before
    // "2024-10-01".
    if (day > latestDay() || day < u"2000-01-01")
        return;
    const std::optional<SmartAttendanceTarget> next = SmartAttendanceTarget::forEmployeeDate(m_target.employeeId, day);
    // Choosing the day already shown changes nothing and causes no rebuild.
    if (!next || next->workDate == currentTarget().workDate)
        return;
    m_chosen = next;
    rebuildNow();
}

void AttendanceDayState::openMap(const QString &slot)
{
    const QUrl link = m_mapLinks.value(slot);
    rt::ProviderContainer *c = providers();
    // An unknown slot gives an empty link and stops here, as does a management branch that differs
    // from the one noted at the start.
    if (!c || link.isEmpty() || m_body != Body::Content || !m_online || !stillOwner()
        || reviewBranchNow() != m_openedBranch)
        return;
    bool opened = false;
    // An opener that throws is treated like one that returns false: both end in the same message.
    try {
        opened = c->read(attendanceMapOpenerProvider)(link);
    } catch (const std::exception &) {
        opened = false;
    }
    if (!opened)
        if (rt::SnackBars *bars = rt::SnackBars::of(this))
            bars->show(QStringLiteral("Không mở được Google Maps."), std::chrono::seconds(4));
}

void AttendanceDayState::openGallery(const QString &slot)
{
    if (m_photos.isEmpty() || !stillOwner())
        return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        return;
    QVariantList photos;
    QStringList photoSlots;
    int index = 0;
    for (const AttendancePhotoRef &photo : std::as_const(m_photos)) {
        // The size before appending is the photo's own index. A slot without a photo leaves 0, so
        // the gallery opens at the first one.
        if (photo.slot == slot)
            index = int(photos.size());
        photos.append(QVariant::fromValue(photo));
        photoSlots.append(photo.slot);
    }
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(container())},
                           {QStringLiteral("photos"), photos},
                           {QStringLiteral("photoSlots"), photoSlots},
                           {QStringLiteral("initialIndex"), index}};
    navigator->push(rt::Route::page(viewUrl("AttendancePhotoGallery.qml"), std::move(properties)));
}

} // namespace vudar
