/*
 * Fetches attendance positions for one signed-in viewer, drops each person as their visibility
 * expires, and turns the rest into numbered map areas and a list of people cards. Every load goes
 * through fetch(), whether it comes from the timer, the app resuming, the network returning, a
 * filter change or the user. A generation counter, raised by fetch() and clear(), makes answers to
 * superseded requests worthless. Expiry is judged against an estimate of the server's time, not
 * the device's date. After m_people or the selection changes, showPeople() must run to rebuild
 * both list models, followed by changed() for the properties.
 */
#include "features/attendance/supervision/team_map_state.h"

#include "core/management/management_branch_selection.h"
#include "core/models/app_notification.h"
#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/vietnam_time.h"
#include "runtime/navigator.h"
#include "shared/widgets/panels/panels.h"

#include <QHash>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace vudar {

namespace {

// Age is checked once per tick, so a reload starts at the first tick where the data is at least 45
// s old. Data that arrived 2 s after a tick is 43 s old at the third tick and is reloaded at the
// next, aged 58 s.
constexpr auto tickPeriod = std::chrono::seconds(15);
constexpr qint64 reloadAgeMs = 45'000;
constexpr int maxPages = 5;
constexpr double buttonSize = 46;

// The company role code wins where there is one, so a change in either the code or the built-in
// role makes matchesViewer() see a different viewer.
QString roleOf(const AuthSessionPtr &session)
{
    const AppUser &user = session->user();
    return user.companyRoleCode ? *user.companyRoleCode : user.role.name();
}

QString offlineText()
{
    return QStringLiteral("Đang ngoại tuyến. Kết nối mạng để tải bản đồ.");
}

QString vietnamDay(const QDateTime &instant)
{
    return VietnamTime::format(instant, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Areas.

int TeamMapAreaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_areas.size());
}

// Flat projection around the middle of the bounds. Dividing by 360 halves the latitude sum and
// converts it to radians at once: latitudes 10 and 11 give cos(10.5°), about 0.98, which shrinks
// longitude to match. One scale serves both axes, so distances keep their proportions.
QPointF TeamMapAreaModel::place(const Area &area) const
{
    const double c = std::cos(M_PI * (m_minLat + m_maxLat) / 360);
    // The 0.001 floor avoids a division by zero when all areas share a coordinate. A lone area
    // then has offset 0 and lands in the centre: at width 400 its left edge is 200 - 23 = 177.
    const double sx = std::max(m_width - 80, 1.0) / std::max((m_maxLng - m_minLng) * c, 0.001);
    const double sy = (height - 74) / std::max(m_maxLat - m_minLat, 0.001);
    const double s = std::min(sx, sy);
    const double left = (area.longitude - (m_minLng + m_maxLng) / 2) * c * s + m_width / 2 - buttonSize / 2;
    // Latitude grows northwards while y grows downwards, hence the subtraction. Half the button
    // size turns the centre point into the button's corner.
    const double top = height / 2 - (area.latitude - (m_minLat + m_maxLat) / 2) * s - buttonSize / 2;
    return {left, top};
}

QVariant TeamMapAreaModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Area &a = m_areas.at(index.row());
    switch (role) {
    case NumberRole:
        return index.row() + 1;
    case LeftRole:
        return place(a).x();
    case TopRole:
        return place(a).y();
    case SelectedRole:
        return m_selected == a.key;
    case TipRole:
        return QStringLiteral("Khu vực %1, %2 nhân viên").arg(index.row() + 1).arg(a.people);
    default:
        return {};
    }
}

QHash<int, QByteArray> TeamMapAreaModel::roleNames() const
{
    return {{NumberRole, "number"}, {LeftRole, "areaX"}, {TopRole, "areaY"}, {SelectedRole, "selected"}, {TipRole, "tip"}};
}

// The bounds are recomputed inside the reset because every button's position depends on all areas,
// not just its own. An empty list leaves the old bounds in place, as there is no row left to
// position.
void TeamMapAreaModel::setAreas(QList<Area> areas, std::optional<AttendanceAreaKey> selected)
{
    beginResetModel();
    m_areas = std::move(areas);
    m_selected = selected;
    if (!m_areas.isEmpty()) {
        m_minLat = m_maxLat = m_areas.first().latitude;
        m_minLng = m_maxLng = m_areas.first().longitude;
        for (const Area &a : std::as_const(m_areas)) {
            m_minLat = std::min(m_minLat, a.latitude);
            m_maxLat = std::max(m_maxLat, a.latitude);
            m_minLng = std::min(m_minLng, a.longitude);
            m_maxLng = std::max(m_maxLng, a.longitude);
        }
    }
    endResetModel();
}

void TeamMapAreaModel::setWidth(double width)
{
    // qFuzzyCompare does not work against zero, so both sides are shifted by 1.
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    m_width = width;
    // A new width moves buttons but changes no area, so the two position roles are announced
    // instead of resetting the model and rebuilding its delegates.
    if (!m_areas.isEmpty())
        emit dataChanged(index(0), index(int(m_areas.size()) - 1), {LeftRole, TopRole});
}

// People.

int TeamMapPeopleModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant TeamMapPeopleModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card &c = m_cards.at(index.row());
    switch (role) {
    case NameRole:
        return c.name;
    case SubtitleRole:
        return c.subtitle;
    case OpensRole:
        return c.opens;
    case EmployeeRole:
        return c.employeeId;
    default:
        return {};
    }
}

QHash<int, QByteArray> TeamMapPeopleModel::roleNames() const
{
    return {{NameRole, "name"}, {SubtitleRole, "subtitle"}, {OpensRole, "opens"}, {EmployeeRole, "employeeId"}};
}

void TeamMapPeopleModel::setCards(QList<Card> cards)
{
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
}

// The pointer refers into the card list and is valid until the next setCards(). Null for a row out
// of range.
const TeamMapPeopleModel::Card *TeamMapPeopleModel::at(int row) const
{
    return row >= 0 && row < m_cards.size() ? &m_cards.at(row) : nullptr;
}

// The screen.

TeamMapState::TeamMapState(QObject *parent) : ScreenState(parent) {}

TeamMapState::~TeamMapState()
{
    m_shown = false;
}

// Ignored once the page is watching, so the viewer cannot be swapped under loaded data. If none
// was set by then, starting() takes the current session.
void TeamMapState::setSessionValue(const QVariant &value)
{
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void TeamMapState::setDiagramWidth(double width)
{
    if (qFuzzyCompare(m_diagramWidth + 1, width + 1))
        return;
    m_diagramWidth = width;
    m_areas.setWidth(width);
    emit changed();
}

AuthSessionPtr TeamMapState::currentSession() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(currentSessionProvider) : nullptr;
}

// False if either session is missing. A changed role counts as another viewer even within the same
// notification session, since it may alter what they are allowed to see.
bool TeamMapState::matchesViewer(const AuthSessionPtr &session) const
{
    return session && m_session && roleOf(m_session) == roleOf(session) && isSameNotificationSession(m_session, session);
}

// m_sessionChanged is a latch set by rebuild(): signing back in as the same user does not bring
// the page back to life.
bool TeamMapState::sameOwner() const
{
    return !m_sessionChanged && matchesViewer(currentSession());
}

// Asked after each suspension in fetch(). A result may be stored only if no newer fetch() or
// clear() has run, the app is in the foreground and the viewer is unchanged.
bool TeamMapState::accept(qint64 generation) const
{
    return m_shown && generation == m_generation && m_resumed && sameOwner();
}

// Having no container counts as offline, so callers that pass this check can use providers().
bool TeamMapState::offline() const
{
    rt::ProviderContainer *c = providers();
    return !c || knownOffline(c->read(connectivityProvider));
}

// Server time at the last load plus the time elapsed since on the map clock. With 08:00:00 stored
// at clock reading 10 s, a reading of 40 s gives 08:00:30. Empty after clear() or when the last
// load gave no usable time.
std::optional<QDateTime> TeamMapState::estimatedServerTime() const
{
    if (!m_serverTime || !m_clockStart || !m_clockSource)
        return std::nullopt;
    return m_serverTime->addMSecs((m_clockSource->elapsed() - *m_clockStart).count());
}

void TeamMapState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    m_clockSource = c.read(attendanceMapClockProvider);
    // Baseline for rebuild(), which treats any other revision as a change of access.
    m_policyRevision = c.read(managementAccessRevisionProvider);
    m_lastLifecycle = rt::AppLifecycle::instance().state();
    m_lifecycle = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState state) { onLifecycle(state); });
}

void TeamMapState::containerGone()
{
    m_shown = false;
    m_poller.cancel();
    m_expiryTimer.cancel();
}

void TeamMapState::started()
{
    fetch();
    // A single shot that tick() arms again each time; containerGone() ends the chain.
    m_poller = m_clockSource->singleShot(tickPeriod, [this] { tick(); });
}

// Reacts to changes of session, connectivity and access revision. All three are watched before the
// early return, otherwise the first run would leave some of them without a subscription.
void TeamMapState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    const std::optional<bool> now = connectivity.hasData() ? std::optional<bool>(connectivity.value()) : std::nullopt;
    const std::optional<bool> before = m_lastConnectivity;
    const bool first = !m_watching;
    m_watching = true;
    // While connectivity has no value yet, the last known one is kept, so offline, unknown, online
    // still counts as a reconnect and reloads.
    if (now)
        m_lastConnectivity = now;
    // The first run just records what it saw; started() does the initial load.
    if (first)
        return;

    bool reload = false;
    if (!m_sessionChanged && !matchesViewer(current)) {
        m_sessionChanged = true;
        clear();
    }
    // Going from unknown to offline counts as a loss, but only a known offline state followed by
    // online triggers a reload.
    if (now == false && before != false) {
        clear();
        m_error = widgets::PanelError::from(ApiFailure(offlineText())).toVariant();
        m_errorStatus.reset();
    } else if (now == true && before == false) {
        reload = true;
    }
    // New access rights may remove branches, so the branch list, the filter and the page count go
    // along with the people. Clearing the error here is fine while offline, because the fetch()
    // below sets the offline message again.
    if (revision != m_policyRevision) {
        m_policyRevision = revision;
        clear();
        m_branches.clear();
        m_branchId.reset();
        m_pages = 1;
        m_error = {};
        m_errorStatus.reset();
        reload = true;
    }
    showPeople();
    emit changed();
    // If the viewer has changed, fetch() refuses by itself through sameOwner().
    if (reload)
        fetch();
}

// Leaving the foreground wipes the positions and invalidates any running request; coming back
// loads them anew. Repeated reports of the same state are ignored so they don't cause extra loads.
void TeamMapState::onLifecycle(rt::AppLifecycleState state)
{
    if (m_lastLifecycle == state)
        return;
    m_lastLifecycle = state;
    if (state == rt::AppLifecycleState::resumed) {
        m_resumed = true;
        fetch();
    } else {
        m_resumed = false;
        clear();
        showPeople();
        emit changed();
    }
}

void TeamMapState::tick()
{
    if (!m_shown || !m_clockSource)
        return;
    // Armed before the conditions are checked, so a tick that has nothing to do does not stop the
    // polling.
    m_poller = m_clockSource->singleShot(tickPeriod, [this] { tick(); });
    // Needs a usable snapshot. After a failure clear() has removed it, so the timer does not retry
    // and the error stays until something else calls fetch().
    if (m_resumed && sameOwner() && m_snapshot && m_snapshot->available && m_clockStart
        && (m_clockSource->elapsed() - *m_clockStart).count() >= reloadAgeMs)
        fetch();
}

// Raising the generation makes a running fetch() discard its answer, and dropping m_loading lets a
// new one start right away. The error, filter, branch list and page count are left alone; callers
// reset those they need to.
void TeamMapState::clear()
{
    ++m_generation;
    m_people.clear();
    m_snapshot.reset();
    m_serverTime.reset();
    m_loading = false;
    m_cursor.reset();
    m_selectedArea.reset();
    m_clockStart.reset();
    m_expiryTimer.cancel();
}

// Removes people whose time is up and sets a timer for the next one. At 08:00:00 with expiries at
// 08:00:20 and 08:01:00, it fires after 20 s, then arms itself for another 40 s.
void TeamMapState::purgeExpired()
{
    m_expiryTimer.cancel();
    const std::optional<QDateTime> now = estimatedServerTime();
    // Without a server time nobody's expiry can be judged, so nobody is shown.
    if (!now) {
        m_people.clear();
        return;
    }
    m_people.removeIf([&](const AttendanceAreaPerson &p) { return !p.isVisibleAt(*now); });
    std::optional<qint64> soonest;
    for (const AttendanceAreaPerson &p : std::as_const(m_people)) {
        const qint64 left = now->msecsTo(p.expiresAt);
        if (!soonest || left < *soonest)
            soonest = left;
    }
    if (!soonest)
        return;
    // At least 1 ms, so that an expiry falling exactly now does not ask for a zero or negative
    // delay.
    m_expiryTimer = m_clockSource->singleShot(std::chrono::milliseconds(std::max<qint64>(*soonest, 1)), [this] {
        if (!m_shown || !sameOwner() || !m_resumed)
            return;
        purgeExpired();
        showPeople();
        emit changed();
    });
}

// With more set, fetches one further page and appends it. Otherwise reloads from the start as many
// pages as were open, so a refresh after two "load more" calls asks for up to three pages. The old
// data stays visible until the new set is complete.
QCoro::Task<> TeamMapState::fetch(bool more)
{
    if (!m_shown || !m_resumed || !sameOwner() || m_loading)
        co_return;
    if (offline()) {
        clear();
        m_error = widgets::PanelError::from(ApiFailure(offlineText())).toVariant();
        m_errorStatus.reset();
        showPeople();
        emit changed();
        co_return;
    }
    const qint64 generation = ++m_generation;
    m_loading = true;
    m_error = {};
    m_errorStatus.reset();
    emit changed();

    std::optional<qint64> cursor = more ? m_cursor : std::nullopt;
    QList<AttendanceAreaPerson> found;
    // Maps an employee to their index in found. Someone who turns up again on a later page
    // replaces their earlier entry in place instead of appearing twice.
    QHash<QString, qsizetype> position;
    if (more) {
        for (const AttendanceAreaPerson &p : std::as_const(m_people)) {
            position.insert(p.employeeId, found.size());
            found.append(p);
        }
    }
    const int pageCount = more ? 1 : m_pages;
    // Copied to locals because the object may be destroyed while the coroutine is suspended; self
    // must be tested after each wait before any member is touched.
    const std::optional<qint64> branchFilter = m_branchId;
    const std::shared_ptr<rt::Clock> clock = m_clockSource;
    const SmartAttendanceLocationApiPtr api = providers()->read(smartAttendanceLocationApiProvider);
    const AuthSessionPtr session = m_session;
    QPointer<TeamMapState> self(this);
    qint64 waitedMs = 0;
    std::optional<QDateTime> candidate;
    std::optional<AttendanceMapSnapshot> last;
    std::exception_ptr failure;
    try {
        for (int i = 0; i < pageCount; ++i) {
            const std::chrono::milliseconds asked = clock->elapsed();
            AttendanceMapSnapshot page = co_await api->map(session, branchFilter, cursor);
            if (!self)
                co_return;
            waitedMs += (clock->elapsed() - asked).count();
            if (!accept(generation))
                co_return;
            const bool available = page.available;
            last = std::move(page);
            // An unavailable answer also discards what earlier pages of this run had gathered.
            if (!available) {
                found.clear();
                position.clear();
                cursor.reset();
                break;
            }
            if (last->generatedAt) {
                // Adds the whole waiting time so far, leaning towards a late estimate, which hides
                // people sooner rather than later. If two pages both carry 08:00:00 and took 2 s
                // and 1 s, the estimates are 08:00:02 and 08:00:03, and the later one is kept.
                const QDateTime estimate = last->generatedAt->addMSecs(waitedMs);
                if (!candidate || estimate > *candidate)
                    candidate = estimate;
            }
            for (const AttendanceAreaPerson &p : std::as_const(last->people)) {
                if (branchFilter && p.branchId != *branchFilter)
                    continue;
                const auto at = position.constFind(p.employeeId);
                if (at != position.constEnd()) {
                    found[*at] = p;
                } else {
                    position.insert(p.employeeId, found.size());
                    found.append(p);
                }
            }
            // A cursor that does not advance would fetch the same page over and over. Asking from
            // 40 and getting 40 back therefore ends the list, just like having no cursor.
            if (!last->nextCursor || (cursor && *last->nextCursor <= *cursor)) {
                cursor.reset();
                break;
            }
            cursor = last->nextCursor;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again because an exception skips the test inside the loop.
    if (!self)
        co_return;
    if (failure) {
        if (!accept(generation))
            co_return;
        // A failed reload removes the people already shown too, leaving just the error.
        clear();
        const widgets::PanelError error = widgets::PanelError::from(failure);
        m_error = error.toVariant();
        m_errorStatus = error.statusCode;
        showPeople();
        emit changed();
        co_return;
    }
    if (!last || !accept(generation))
        co_return;
    // The estimate never moves backwards.
    const std::optional<QDateTime> now = estimatedServerTime();
    // If the running estimate is 08:01:00 and the new answer suggests 08:00:58, the former is
    // kept, so a person who expired at 08:00:59 does not reappear.
    if (now && (!candidate || *now > *candidate))
        candidate = now;
    const bool available = last->available;
    // An empty branch list under an active filter keeps the previous names, so the picker does not
    // lose the selected branch.
    if (!last->branches.isEmpty() || !m_branchId)
        m_branches = last->branches;
    m_snapshot = std::move(last);
    m_people = std::move(found);
    m_cursor = cursor;
    // Counted after success, so a failed "load more" does not enlarge later reloads.
    if (more)
        ++m_pages;
    // Server time and clock reading form a pair and must both be set before purgeExpired(), which
    // would otherwise remove everyone or measure from the wrong moment.
    m_serverTime = available ? candidate : std::nullopt;
    m_clockStart = clock->elapsed();
    purgeExpired();
    m_loading = false;
    showPeople();
    emit changed();
}

// The chosen area counts only while someone is in it. When it empties, the list shows everybody
// again, but the choice is remembered and applies once a person returns there, unless clear() ran
// in between.
std::optional<AttendanceAreaKey> TeamMapState::visibleSelection() const
{
    if (!m_selectedArea)
        return std::nullopt;
    for (const AttendanceAreaPerson &p : std::as_const(m_people)) {
        if (p.branchId == m_selectedArea->branchId && p.officeId == m_selectedArea->officeId)
            return m_selectedArea;
    }
    return std::nullopt;
}

// Groups people by branch and office, numbering areas in order of first appearance and placing
// each at its first person's coordinates. People in offices 5, 7, 5 of one branch give area 1 with
// two people and area 2 with one.
void TeamMapState::showPeople()
{
    QList<TeamMapAreaModel::Area> areas;
    QHash<QPair<qint64, qint64>, int> numberOf;
    for (const AttendanceAreaPerson &p : std::as_const(m_people)) {
        const QPair<qint64, qint64> key(p.branchId, p.officeId);
        auto at = numberOf.find(key);
        if (at == numberOf.end()) {
            at = numberOf.insert(key, int(areas.size()));
            areas.append({{p.branchId, p.officeId}, p.latitude, p.longitude, 0});
        }
        ++areas[*at].people;
    }
    const std::optional<AttendanceAreaKey> selected = visibleSelection();
    const std::optional<QDateTime> generated = m_snapshot ? m_snapshot->generatedAt : std::nullopt;
    QList<TeamMapPeopleModel::Card> cards;
    for (const AttendanceAreaPerson &p : std::as_const(m_people)) {
        if (selected && !(selected->branchId == p.branchId && selected->officeId == p.officeId))
            continue;
        QStringList lines;
        if (!p.branchName.isEmpty())
            lines << p.branchName;
        // Numbers come from the grouping over all people, before the selection filter, so a card
        // shows the same number as its button on the map.
        const int number = numberOf.value({p.branchId, p.officeId}) + 1;
        lines << QStringLiteral("%1 · %2").arg(number).arg(p.areaName.isEmpty() ? QStringLiteral("Khu vực văn phòng")
                                                                               : p.areaName);
        lines << QStringLiteral("Xác minh ") + VietnamTime::format(p.observedAt, QStringLiteral("HH:mm:ss"));
        // Days are compared in Vietnam time. A check at 23:58 seen in a snapshot from 00:05
        // belongs to the previous day, so that card does not open.
        const bool sameDay = generated && vietnamDay(p.observedAt) == vietnamDay(*generated);
        const bool opens = sameDay && SmartAttendanceTarget::forEmployeeDate(p.employeeId, vietnamDay(p.observedAt));
        cards.append({p.displayName.isEmpty() ? QStringLiteral("Nhân viên") : p.displayName, lines.join(u'\n'), opens,
                      p.employeeId});
    }
    m_areas.setAreas(std::move(areas), selected);
    m_cards.setCards(std::move(cards));
}

// The order matters: a changed viewer hides even an error, and an error hides the missing snapshot
// it left behind. During an ordinary reload the old snapshot is still there, so the map stays up
// instead of showing Loading.
TeamMapState::Body TeamMapState::body() const
{
    if (m_sessionChanged || !matchesViewer(currentSession()))
        return Body::Locked;
    if (m_error.isValid())
        return m_errorStatus == 403 ? Body::Denied : Body::Failed;
    if (!m_snapshot)
        return Body::Loading;
    if (!m_snapshot->available)
        return Body::Unavailable;
    return Body::Map;
}

QString TeamMapState::updatedLine() const
{
    if (!m_snapshot || !m_snapshot->generatedAt)
        return {};
    return QStringLiteral("Cập nhật ") + VietnamTime::format(*m_snapshot->generatedAt, QStringLiteral("HH:mm:ss"))
        + QStringLiteral(" · Không theo dõi trực tiếp");
}

QStringList TeamMapState::branchNames() const
{
    QStringList names{QStringLiteral("Tất cả chi nhánh được phép")};
    for (const AttendanceMapBranch &b : std::as_const(m_branches))
        names << b.name;
    return names;
}

// Matches branchNames(), where row 0 stands for all branches, so the branch at position i is row i
// + 1. A filter that is not in the list also gives 0.
int TeamMapState::branchIndex() const
{
    if (!m_branchId)
        return 0;
    for (qsizetype i = 0; i < m_branches.size(); ++i) {
        if (m_branches.at(i).id == *m_branchId)
            return int(i) + 1;
    }
    return 0;
}

// Counts from 1, with 0 for no selection, whereas tapArea() and chooseArea() take indexes from 0.
int TeamMapState::selectedArea() const
{
    const std::optional<AttendanceAreaKey> selected = visibleSelection();
    if (!selected)
        return 0;
    const QList<TeamMapAreaModel::Area> &areas = m_areas.areas();
    for (qsizetype i = 0; i < areas.size(); ++i) {
        if (areas.at(i).key == *selected)
            return int(i) + 1;
    }
    return 0;
}

void TeamMapState::refresh()
{
    fetch();
}

void TeamMapState::loadMore()
{
    if (canLoadMore())
        fetch(true);
}

void TeamMapState::filter(std::optional<qint64> branchId)
{
    if (branchId == m_branchId)
        return;
    // Must come before fetch(): it clears m_loading, which would block the new request, and
    // invalidates the answer for the old filter.
    clear();
    m_pages = 1;
    m_branchId = branchId;
    showPeople();
    emit changed();
    fetch();
}

void TeamMapState::selectBranch(int index)
{
    if (index <= 0) {
        filter(std::nullopt);
        return;
    }
    // Row 2 selects m_branches[1]; rows past the end are ignored.
    if (index - 1 < m_branches.size())
        filter(m_branches.at(index - 1).id);
}

// Tapping the selected area deselects it. The comparison uses the visible selection, so a
// remembered but empty area does not count as selected.
void TeamMapState::tapArea(int index)
{
    const QList<TeamMapAreaModel::Area> &areas = m_areas.areas();
    if (index < 0 || index >= areas.size())
        return;
    const AttendanceAreaKey key = areas.at(index).key;
    if (visibleSelection() == key)
        m_selectedArea.reset();
    else
        m_selectedArea = key;
    showPeople();
    emit changed();
}

// Unlike tapArea(), choosing the same area again keeps it; a negative index clears the selection.
void TeamMapState::chooseArea(int index)
{
    const QList<TeamMapAreaModel::Area> &areas = m_areas.areas();
    if (index < 0)
        m_selectedArea.reset();
    else if (index < areas.size())
        m_selectedArea = areas.at(index).key;
    else
        return;
    showPeople();
    emit changed();
}

// The card may be older than the current state, so everything is checked again at the moment of
// the tap: viewer, network, branch filter and whether the person is still visible at the estimated
// server time.
void TeamMapState::openPerson(int row)
{
    const TeamMapPeopleModel::Card *card = m_cards.at(row);
    const std::optional<QDateTime> now = estimatedServerTime();
    if (!card || !card->opens || !m_resumed || !sameOwner() || offline() || !now || !m_snapshot
        || !m_snapshot->generatedAt)
        return;
    const auto person = std::find_if(m_people.cbegin(), m_people.cend(),
                                     [&](const AttendanceAreaPerson &p) { return p.employeeId == card->employeeId; });
    if (person == m_people.cend() || (m_branchId && person->branchId != *m_branchId) || !person->isVisibleAt(*now))
        return;
    const std::optional<SmartAttendanceTarget> target
        = SmartAttendanceTarget::forEmployeeDate(person->employeeId, vietnamDay(person->observedAt));
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!target || !navigator)
        return;
    // Passes on the page's own session and the person's branch rather than the filter, which is
    // empty when all branches are shown.
    QVariantMap properties{
        {QStringLiteral("container"), QVariant::fromValue(container())},
        {QStringLiteral("session"), QVariant::fromValue(m_session)},
        {QStringLiteral("target"),
         QVariantMap{{QStringLiteral("employeeId"), target->employeeId}, {QStringLiteral("workDate"), target->workDate}}},
        {QStringLiteral("branchId"), person->branchId},
        {QStringLiteral("allowDateChange"), false}};
    navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/SmartAttendanceDetail.qml")),
                                    std::move(properties)));
}

} // namespace vudar
