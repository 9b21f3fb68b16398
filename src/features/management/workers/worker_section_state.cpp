/*
 * Loads one section of a worker's record, checks each answer against what was asked and decides
 * what may be shown. startLoad() fetches the first answer into m_answer, and fetchMore() appends
 * later history pages to m_extraRows. Two counters drop late answers: m_serial for first loads,
 * m_generation for further pages. rebuild() reacts to session, access revision and connectivity,
 * and attendance is also emptied when the app is hidden or offline. The getters all go through
 * body(), so rows appear only in its Content state.
 */
#include "features/management/workers/worker_section_state.h"

#include "core/management/management_branch_selection.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "features/management/workers/worker_pages.h"
#include "features/management/workers/worker_section_rows.h"
#include "features/management/workers/worker_values.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QPointer>
#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;

namespace {

// Only the JSON boolean true counts; an absent key, a string or a number is false.
bool isTrue(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

// A null cursor is the last page, as an absent one.
std::optional<QString> nextCursorOf(const json::object &answer, const QString &section)
{
    const json::value *next = answer.if_contains("next_cursor");
    if (!next || next->is_null())
        return std::nullopt;
    return ErpManagementApi::workerHistoryCursor(section, next);
}

// Ids must be whole numbers from 1 up and new to the set, which the caller may carry over several
// pages. With 7 already in it, "7", "0" and "abc" all throw.
void addRowId(const json::object &row, QSet<qint64> &ids)
{
    bool number = false;
    const qint64 id = workerText(row, "id").toLongLong(&number);
    if (!number || id < 1 || ids.contains(id))
        throw ApiFailure(QStringLiteral("ERP trả về bản ghi lịch sử sai hoặc bị trùng."));
    ids.insert(id);
}

// All that a request needs, copied before the first suspension, so that fetchSection() can finish
// without the page object.
struct SectionRead {
    ErpManagementApiPtr api;
    AuthSessionPtr session;
    qint64 workerId = 0;
    QString section;
    bool detail = false;
    QDate month;
    std::optional<rt::CancelToken> token;
};

// Touches nothing of the page, which may be gone when the answer comes.
QCoro::Task<json::object> fetchSection(SectionRead read, std::optional<QString> cursor)
{
    // Attendance is asked by month and carries a cancel token; the other sections are asked by
    // key. The checks run before returning, so an answer that reaches load() or fetchMore() has
    // passed them.
    if (read.section == u"attendance") {
        json::object answer = co_await read.api->workerAttendance(read.session, read.workerId, read.month, read.token);
        ManagementWorkerSectionState::checkAttendance(answer, read.month);
        co_return answer;
    }
    json::object answer;
    if (read.detail)
        answer = co_await read.api->workerDetailSection(read.session, read.workerId, read.section);
    else
        answer = co_await read.api->workerSection(read.session, read.workerId, read.section, cursor);
    ManagementWorkerSectionState::checkSection(answer, read.section, cursor);
    co_return answer;
}

} // namespace

ManagementWorkerSectionState::ManagementWorkerSectionState(QObject *parent)
    : WorkerScreenState(Life{.followsForeground = true}, parent)
{
}

// Cancels a running attendance request. A coroutine still waiting finds its QPointer null and
// leaves without touching the object.
ManagementWorkerSectionState::~ManagementWorkerSectionState()
{
    m_shown = false;
    if (m_attendanceToken)
        m_attendanceToken->cancel();
}

// Like the other inputs, frozen once the state is watching: requests and checks rely on worker,
// section and mode staying the same.
void ManagementWorkerSectionState::setWorkerId(qint64 id)
{
    if (watching())
        return;
    m_workerId = id;
    emit changed();
}

void ManagementWorkerSectionState::setSection(const QString &section)
{
    if (watching())
        return;
    m_section = section;
    emit changed();
}

void ManagementWorkerSectionState::setDetail(bool detail)
{
    if (watching())
        return;
    m_detail = detail;
    emit changed();
}

// Refuses an answer for another period, so that figures of one month can't appear under the name
// of another. An empty rows array is accepted; a missing one is not.
void ManagementWorkerSectionState::checkAttendance(const json::object &answer, QDate month)
{
    if (apiInt(answer.if_contains("year")) != month.year() || apiInt(answer.if_contains("month")) != month.month())
        throw ApiFailure(QStringLiteral("ERP trả về kỳ chấm công khác với yêu cầu."));
    const auto outside = [] { return ApiFailure(QStringLiteral("ERP trả về ngày công không thuộc kỳ đã chọn.")); };
    const json::value *rows = answer.if_contains("rows");
    if (!rows || !rows->is_array())
        throw outside();
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    for (const json::value &row : rows->get_array()) {
        const QString text = workerText(workerRecord(&row), "work_date");
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // The shape demands zero-padded digits, isValid() a real day, and the rest the chosen
        // month. For 2/2024, "2024-02-09" passes, "2024-2-9" fails the shape, "2024-02-30" is no
        // date and "2024-03-01" lies outside.
        if (!shape.match(text).hasMatch() || !day.isValid() || day.toString(Qt::ISODate) != text || day.year() != month.year()
            || day.month() != month.month())
            throw outside();
    }
}

void ManagementWorkerSectionState::checkSection(const json::object &answer, const QString &section, const std::optional<QString> &cursor)
{
    const json::value *echo = answer.if_contains("section");
    if (!echo || !echo->is_string() || QString::fromUtf8(echo->get_string().data(), qsizetype(echo->get_string().size())) != section)
        throw ApiFailure(QStringLiteral("ERP trả về mục hồ sơ khác với yêu cầu."));
    // Cursors and row ids are checked only for these two sections; for the others the echoed
    // section name is enough.
    if (section != u"employment" && section != u"contracts")
        return;
    const std::optional<QString> next = nextCursorOf(answer, section);
    // Ids matter once there is more than one page, to find rows repeated across them. A single
    // complete page is accepted without looking at its ids.
    if (cursor || next) {
        QSet<qint64> ids;
        checkRowIds(answer.if_contains("items"), ids);
    }
    // An empty page that still offers a cursor would let the user go on loading without getting
    // any rows.
    if (next && workerRows(answer.if_contains("items")).isEmpty())
        throw ApiFailure(QStringLiteral("ERP trả về trang lịch sử trống có con trỏ."));
}

// The set belongs to the caller and grows with each call, which lets fetchMore() check several
// pages against each other.
void ManagementWorkerSectionState::checkRowIds(const json::value *items, QSet<qint64> &ids)
{
    if (!items || !items->is_array())
        throw ApiFailure(QStringLiteral("ERP trả về bản ghi lịch sử sai hoặc bị trùng."));
    for (const json::value &row : items->get_array())
        addRowId(workerRecord(&row), ids);
}

void ManagementWorkerSectionState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_lastSession = c.read(currentSessionProvider);
    const QDate today = VietnamTime::calendarDay(c.read(managementClockProvider)->now()).date();
    // Always the first of the month, taken from the Vietnam calendar day. reloadBy() relies on it:
    // adding months to day 1 never has to shorten the date.
    m_month = QDate(today.year(), today.month(), 1);
    m_offline = knownOffline(c.read(connectivityProvider));
    // Attendance opened while hidden or offline starts as discarded with an empty answer. That
    // keeps started() from loading, and rebuild() loads once the app is in front and online.
    if (attendance()) {
        m_foreground = resumed();
        m_discarded = !m_foreground || m_offline;
        if (m_discarded)
            m_answer = json::object();
    }
    // Coming back on top of the route stack changes no watched provider, so the route change
    // itself has to trigger the rebuild that makes up a postponed reload.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

void ManagementWorkerSectionState::started()
{
    // Loads only if nothing has been loaded, begun or discarded yet, so a load already started
    // isn't repeated.
    if (!m_discarded && !m_loading && !m_answer && !m_error)
        startLoad();
}

void ManagementWorkerSectionState::containerGone()
{
    m_shown = false;
    if (m_attendanceToken)
        m_attendanceToken->cancel();
}

bool ManagementWorkerSectionState::inScope() const
{
    return providers() && sameWorkerScope(m_session, providers()->read(currentSessionProvider));
}

// Tests the live providers, not the values stored by the last rebuild, because callers ask after a
// suspension when either may have moved on.
bool ManagementWorkerSectionState::currentAccess(qint64 revision) const
{
    return m_shown && !m_sessionChanged && inScope() && accessRevisionNow(providers()) == revision;
}

bool ManagementWorkerSectionState::offlineNow() const
{
    return providers() && knownOffline(providers()->read(connectivityProvider));
}

bool ManagementWorkerSectionState::isCurrent() const
{
    return managementPageOnTop(this);
}

void ManagementWorkerSectionState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    if (session != m_lastSession) {
        m_lastSession = session;
        // A new session object of the same scope is accepted; one outside it ends the screen for
        // good.
        if (!m_sessionChanged && !sameWorkerScope(m_session, session))
            endSession();
    }
    const bool scope = !m_sessionChanged && sameWorkerScope(m_session, session);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    // Only the step from online to offline discards; further rebuilds while offline would just
    // repeat it.
    if (attendance() && offline && !m_offline)
        discardAttendance();
    m_offline = offline;
    const bool online = !(attendance() && offline);
    // Reloads after an access change or a discard, but only when in scope, in front and on top.
    // Otherwise m_accessRevision keeps its old value, so the difference is still there for a later
    // rebuild, and until then currentAccess() refuses more pages and change requests.
    if (m_shown && scope && online && m_foreground && isCurrent() && (revision != m_accessRevision || m_discarded)) {
        resetPages();
        m_discarded = false;
        m_accessRevision = revision;
        startLoad();
        // startLoad() has emitted changed() by itself, so nothing more is needed here.
        return;
    }
    emit changed();
}

// Going to the background drops the attendance figures at once; other sections ignore the change.
void ManagementWorkerSectionState::foregroundChanged(bool resumed)
{
    if (!attendance() || resumed == m_foreground)
        return;
    m_foreground = resumed;
    if (!resumed) {
        discardAttendance();
        emit changed();
        return;
    }
    // Back in front: the same month again.
    rebuildNow();
}

void ManagementWorkerSectionState::endSession()
{
    // For good: nothing more is shown or loaded.
    m_sessionChanged = true;
    if (m_attendanceToken)
        m_attendanceToken->cancel();
    resetPages();
    // Makes the serial of a load still under way outdated, so its answer is dropped.
    ++m_serial;
    m_loading = false;
    m_error = nullptr;
    // An empty object rather than no answer: body() would take none for Loading, and started()
    // would take it as a reason to load.
    m_answer = json::object();
}

// Forgets all pages after the first. The new generation makes a fetchMore() still waiting discard
// its result instead of adding old rows to a new list.
void ManagementWorkerSectionState::resetPages()
{
    ++m_generation;
    m_extraRows.clear();
    m_usedCursors.clear();
    m_nextCursor.reset();
    m_moreError = nullptr;
    m_loadingMore = false;
}

// Empties the section and marks it discarded, which is what makes rebuild() load the same month
// again when conditions allow. The month itself is kept.
void ManagementWorkerSectionState::discardAttendance()
{
    if (m_attendanceToken)
        m_attendanceToken->cancel();
    ++m_serial;
    m_loading = false;
    m_error = nullptr;
    resetPages();
    m_answer = json::object();
    m_discarded = true;
}

// Moves by that many months and loads anew; from 12/2024, 1 leads to 1/2025 and -1 to 11/2024.
// Nothing changes when the result falls outside firstYear to lastYear, or while attendance is
// hidden or offline.
void ManagementWorkerSectionState::reloadBy(int months)
{
    if (!m_shown || m_sessionChanged || !inScope())
        return;
    if (attendance() && (!m_foreground || offlineNow()))
        return;
    const QDate month = m_month.addMonths(months);
    if (month.year() < firstYear || month.year() > lastYear)
        return;
    resetPages();
    m_month = month;
    // The load begins under the current revision, so rebuild() won't see a difference and load a
    // second time.
    m_accessRevision = accessRevisionNow(providers());
    m_discarded = false;
    startLoad();
}

void ManagementWorkerSectionState::previousMonth()
{
    if (attendance() && previousMonthEnabled())
        reloadBy(-1);
}

void ManagementWorkerSectionState::nextMonth()
{
    if (attendance() && nextMonthEnabled())
        reloadBy(1);
}

// Clears the old answer and error first, so body() says Loading until the answer with this serial
// arrives. A higher serial outdates every earlier load.
void ManagementWorkerSectionState::startLoad()
{
    if (!container() || !m_session)
        return;
    m_loading = true;
    m_error = nullptr;
    m_answer.reset();
    ++m_loads;
    const quint64 serial = ++m_serial;
    emit changed();
    load(serial);
}

// Errors are caught and kept for body() and error(), since no caller waits for this coroutine to
// receive them.
QCoro::Task<> ManagementWorkerSectionState::load(quint64 serial)
{
    QPointer<ManagementWorkerSectionState> self(this);
    SectionRead read{container()->container().read(managementApiProvider), m_session, m_workerId, m_section, m_detail, m_month, {}};
    if (attendance()) {
        // One attendance request at a time.
        if (m_attendanceToken)
            m_attendanceToken->cancel();
        m_attendanceToken = rt::CancelToken();
        read.token = m_attendanceToken;
    }
    std::optional<json::object> answer;
    std::exception_ptr error;
    try {
        answer = co_await fetchSection(std::move(read), std::nullopt);
    } catch (...) {
        error = std::current_exception();
    }
    // Only the newest load is shown.
    if (!self || !self->m_shown || self->m_serial != serial)
        co_return;
    self->m_loading = false;
    self->m_error = error;
    self->m_answer = std::move(answer);
    emit self->changed();
}

// The cursor for the next page, or none when there is nothing more to load. After a first error
// there is none either.
std::optional<QString> ManagementWorkerSectionState::shownCursor() const
{
    if (!paged() || !m_answer || m_error)
        return std::nullopt;
    // Once a further page has been loaded, m_nextCursor alone decides. When it is empty the
    // history has ended, and falling back to the first answer's cursor would load the second page
    // again.
    if (!m_usedCursors.isEmpty())
        return m_nextCursor;
    const json::value *next = m_answer->if_contains("next_cursor");
    return next && next->is_string() ? std::optional<QString>(workerText(next)) : std::nullopt;
}

void ManagementWorkerSectionState::loadMore()
{
    const std::optional<QString> cursor = shownCursor();
    // m_loadingMore allows one further page at a time, and the access check keeps pages of
    // different revisions out of one list.
    if (m_sessionChanged || m_loadingMore || !cursor || !currentAccess(m_accessRevision) || !isCurrent() || !container())
        return;
    fetchMore();
}

// Expects a cursor, which loadMore() has made sure of. All checks come before the first change to
// the pages, so after a failure the rows stay and the same cursor can be tried again.
QCoro::Task<> ManagementWorkerSectionState::fetchMore()
{
    QPointer<ManagementWorkerSectionState> self(this);
    const QString cursor = *shownCursor();
    const qint64 revision = m_accessRevision;
    const quint64 generation = m_generation;
    // Holds only if the object lives, no reset has happened and access is unchanged; tested after
    // the suspension before anything is stored.
    const auto stillCurrent = [self, generation, revision] {
        return self && self->m_generation == generation && self->currentAccess(revision);
    };
    m_loadingMore = true;
    m_moreError = nullptr;
    emit changed();
    SectionRead read{container()->container().read(managementApiProvider), m_session, m_workerId, m_section, m_detail, m_month, {}};
    try {
        const json::object page = co_await fetchSection(std::move(read), cursor);
        if (!stillCurrent())
            co_return;
        const std::optional<QString> next = nextCursorOf(page, self->m_section);
        // A cursor seen before would send the user round in circles: after A led to B, an answer
        // to B that names A again is refused.
        if (next && (*next == cursor || self->m_usedCursors.contains(*next)))
            throw ApiFailure(QStringLiteral("ERP trả về con trỏ lịch sử bị lặp."));
        // One id set over every page shown and the new one.
        QSet<qint64> ids;
        checkRowIds(self->m_answer->if_contains("items"), ids);
        for (const json::object &row : self->m_extraRows)
            addRowId(row, ids);
        checkRowIds(page.if_contains("items"), ids);
        // From here the page is accepted. Recording the cursor also switches shownCursor() over to
        // m_nextCursor.
        self->m_usedCursors.insert(cursor);
        for (const json::object *row : workerRows(page.if_contains("items")))
            self->m_extraRows.push_back(*row);
        self->m_nextCursor = next;
        self->m_loadingMore = false;
        emit self->changed();
    } catch (...) {
        if (stillCurrent()) {
            self->m_loadingMore = false;
            self->m_moreError = std::current_exception();
            emit self->changed();
        }
    }
}

void ManagementWorkerSectionState::requestChange()
{
    if (!requestShown() || !currentAccess(m_accessRevision) || !container())
        return;
    openChangeRequest();
}

// Waits for the request page to close. Anything but true leaves the section as it was; so does a
// session or access change in the meantime, since the reload and message would no longer fit.
QCoro::Task<> ManagementWorkerSectionState::openChangeRequest()
{
    QPointer<ManagementWorkerSectionState> self(this);
    const qint64 revision = m_accessRevision;
    const QVariant result = co_await pushManagementPage(this, workerChangeRequestRoute(container(), m_session, m_workerId));
    if (!self || result != QVariant(true) || !self->currentAccess(revision))
        co_return;
    self->reload();
    if (rt::SnackBars *bars = rt::SnackBars::of(self.data()))
        bars->show(QStringLiteral("Yêu cầu đã được gửi duyệt."), std::chrono::seconds(4));
}

QString ManagementWorkerSectionState::title() const
{
    return workerSectionTitle(m_section);
}

// The order decides which state wins: scope, then hidden and offline for attendance, then loading
// and errors. Content is reached only with m_answer set, so getters that tested for it may
// dereference the answer. A failed further page keeps the rows visible unless its error is a
// locked one.
ManagementWorkerSectionState::Body ManagementWorkerSectionState::body() const
{
    if (m_sessionChanged || !inScope())
        return Body::SessionChanged;
    if (attendance() && !m_foreground)
        return Body::Hidden;
    if (attendance() && m_offline)
        return Body::Offline;
    if (m_loading || (!m_answer && !m_error))
        return Body::Loading;
    if (m_error || workerLoadLocked(m_moreError))
        return Body::Failed;
    return Body::Content;
}

bool ManagementWorkerSectionState::locked() const
{
    return workerLoadLocked(m_error) || (!m_error && workerLoadLocked(m_moreError));
}

QVariant ManagementWorkerSectionState::error() const
{
    // An ordinary failure to load more isn't reported here; moreText() offers a retry for it. The
    // first load's error takes precedence.
    const std::exception_ptr shown = m_error ? m_error : workerLoadLocked(m_moreError) ? m_moreError : nullptr;
    return shown ? widgets::PanelError::from(shown).toVariant() : QVariant();
}

QString ManagementWorkerSectionState::monthText() const
{
    return QStringLiteral("Tháng ") + QString::number(m_month.month()) + u'/' + QString::number(m_month.year());
}

bool ManagementWorkerSectionState::previousMonthEnabled() const
{
    // False only in January of firstYear or before, where reloadBy(-1) would leave the range.
    return m_month.year() > firstYear || m_month.month() > 1;
}

bool ManagementWorkerSectionState::nextMonthEnabled() const
{
    return m_month.year() < lastYear || m_month.month() < 12;
}

bool ManagementWorkerSectionState::requestShown() const
{
    return m_section == u"changes" && body() == Body::Content && isTrue(*m_answer, "can_request");
}

bool ManagementWorkerSectionState::restricted() const
{
    return body() == Body::Content && isTrue(*m_answer, "restricted");
}

// The pointers lead into m_answer and m_extraRows, so they hold only until either one changes; use
// them at once, as rows() does.
QList<const json::object *> ManagementWorkerSectionState::shownRows() const
{
    QList<const json::object *> rows;
    if (!m_answer)
        return rows;
    if (attendance())
        rows = workerRows(m_answer->if_contains("rows"));
    else if (m_section == u"timeline")
        rows = workerRows(workerRecord(m_answer->if_contains("items")).if_contains("leaves"));
    else
        rows = workerRows(m_answer->if_contains("items"));
    for (const json::object &row : m_extraRows)
        rows.push_back(&row);
    return rows;
}

QVariantList ManagementWorkerSectionState::tiles() const
{
    QVariantList tiles;
    if (!attendance() || body() != Body::Content)
        return tiles;
    for (const WorkerSectionTile &tile : workerAttendanceSummary(*m_answer))
        tiles.push_back(QVariantMap{{QStringLiteral("icon"), tile.icon},
                                    {QStringLiteral("title"), tile.title},
                                    {QStringLiteral("subtitle"), tile.subtitle}});
    return tiles;
}

// Rows with neither title nor subtitle are skipped, so the list can be shorter than shownRows().
QVariantList ManagementWorkerSectionState::rows() const
{
    QVariantList rows;
    if (body() != Body::Content)
        return rows;
    for (const json::object *row : shownRows()) {
        const WorkerRowSummary summary = workerRowSummary(m_section, *row);
        if (!summary.isEmpty())
            rows.push_back(QVariantMap{{QStringLiteral("title"), summary.title}, {QStringLiteral("subtitle"), summary.subtitle}});
    }
    return rows;
}

QVariantList ManagementWorkerSectionState::policies() const
{
    QVariantList cards;
    if (body() != Body::Content)
        return cards;
    for (const WorkerRowSummary &card : workerIncomePolicies(m_answer->if_contains("policies")))
        cards.push_back(QVariantMap{{QStringLiteral("title"), card.title}, {QStringLiteral("subtitle"), card.subtitle}});
    return cards;
}

// Empty when no further page exists. After a failure it invites a retry, which uses the same
// cursor because the failed attempt didn't move it.
QString ManagementWorkerSectionState::moreText() const
{
    if (body() != Body::Content || !shownCursor())
        return {};
    if (m_loadingMore)
        return QStringLiteral("Đang tải thêm…");
    return m_moreError ? QStringLiteral("Thử tải lại") : QStringLiteral("Tải thêm");
}

} // namespace vudar
