/*
 * Drives an audit log screen that loads either a page of entries or one selected entry into the
 * same m_answer, then turns that JSON into rows for QML. Typing and picking dates only edit
 * fields; apply() copies them into m_filters, returns to page 1 and reloads. Opening an entry,
 * going back and paging also end in reload(), which starts fetch(). A new fetch cancels the
 * previous one, and an answer is shown only while its token is the latest. The session and branch
 * held at the start define the scope, and once either differs the state stops loading.
 */
#include "features/management/audit/management_audit_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "core/utils/json_text.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "shared/widgets/calendar_days.h"

#include <QPointer>
#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

// The order here is the order of the detail rows, and a key missing from this table is not shown
// at all.
const std::pair<const char *, const char *> kEntryFields[] = {
    {"action", "Hoạt động"},          {"module", "Module"},          {"created_at", "Thời điểm"},
    {"user_name", "Người thực hiện"}, {"ip_address", "Địa chỉ IP"},  {"target_table", "Đối tượng"},
    {"target_id", "Mã đối tượng"},    {"note", "Ghi chú"},           {"before", "Trước thay đổi"},
    {"after", "Sau thay đổi"},
};

// Appends value as JSON indented by two spaces per level. The caller has already written the start
// of the first line, so only later lines are padded: {"a":[1]} at depth 0 puts "a" after 2 spaces,
// 1 after 4, and the closing bracket after 2.
void writeIndented(QString &out, const json::value &value, int depth)
{
    const QString pad(2 * (depth + 1), u' ');
    const QString close(2 * depth, u' ');
    if (const json::object *map = value.if_object()) {
        if (map->empty()) {
            out += QStringLiteral("{}");
            return;
        }
        out += QStringLiteral("{\n");
        bool first = true;
        for (const auto &member : *map) {
            if (!first)
                out += QStringLiteral(",\n");
            first = false;
            // The key goes through the serializer to gain its quotes and escapes, so a key that
            // itself contains a quote still prints as valid JSON.
            out += pad + QString::fromStdString(json::serialize(json::value(json::string(member.key())))) + QStringLiteral(": ");
            writeIndented(out, member.value(), depth + 1);
        }
        out += u'\n' + close + u'}';
    } else if (const json::array *list = value.if_array()) {
        if (list->empty()) {
            out += QStringLiteral("[]");
            return;
        }
        out += QStringLiteral("[\n");
        for (size_t i = 0; i < list->size(); ++i) {
            if (i)
                out += QStringLiteral(",\n");
            out += pad;
            writeIndented(out, (*list)[i], depth + 1);
        }
        out += u'\n' + close + u']';
    } else {
        // Strings inside a container keep their quotes, unlike a top-level string in shownValue().
        out += QString::fromStdString(json::serialize(value));
    }
}

// Text is shown bare, objects and arrays as indented JSON, and numbers, booleans and null in the
// form jsonTextForm() gives them.
QString shownValue(const json::value &value)
{
    if (const json::string *text = value.if_string())
        return QString::fromUtf8(text->data(), qsizetype(text->size()));
    if (value.is_object() || value.is_array()) {
        QString out;
        writeIndented(out, value, 0);
        return out;
    }
    return jsonTextForm(value);
}

// A missing key gives an empty string. Containers skip the indented writer, because the result is
// used as a list row's title.
QString textOf(const json::object &entry, const char *key)
{
    const json::value *value = entry.if_contains(key);
    if (!value)
        return {};
    return value->is_string() ? shownValue(*value) : jsonTextForm(*value);
}

QString wire(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Skips fields that are missing, null or an empty string. Other values that merely look empty are
// kept: 0 and false get a row, and an empty object in "before" is shown as {}.
QList<std::pair<QString, QString>> auditEntryRows(const json::object &entry)
{
    QList<std::pair<QString, QString>> rows;
    for (const auto &[key, label] : kEntryFields) {
        const json::value *value = entry.if_contains(key);
        if (!value || value->is_null() || (value->is_string() && value->as_string().empty()))
            continue;
        rows.push_back({QString::fromUtf8(label), shownValue(*value)});
    }
    return rows;
}

ManagementAuditState::ManagementAuditState(QObject *parent) : ScreenState(parent) {}

ManagementAuditState::~ManagementAuditState()
{
    // Stops the request with the screen; a fetch() still suspended finds its QPointer null and
    // leaves.
    if (m_readToken)
        m_readToken->cancel();
}

void ManagementAuditState::setSessionValue(const QVariant &value)
{
    // The session is frozen once watching begins, since every later scope check compares the
    // current session with this one.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void ManagementAuditState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    m_clock = c.read(managementClockProvider);
    // Records the branch that scopeLost() and rebuild() use as their baseline, so it must be set
    // before either compares.
    m_branch = additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(m_session));
}

void ManagementAuditState::containerGone()
{
    // Clearing this flag makes reload() return early, which matters because fetch() dereferences
    // providers() without a test.
    m_shown = false;
    if (m_readToken)
        m_readToken->cancel();
}

std::optional<qint64> ManagementAuditState::currentBranch() const
{
    // Without a container there is nothing to compare, so the recorded branch is returned and no
    // change is reported.
    if (!providers())
        return m_branch;
    return additionalManagementBranchId(providers()->read(managementBranchSelectionProvider));
}

bool ManagementAuditState::scopeLost() const
{
    // Beyond the stored flag this compares live values, so an action taken after a switch but
    // before rebuild() has run is already refused.
    return m_scopeLost || (providers() && (currentBranch() != m_branch || !sameWorkerScope(m_session, providers()->read(currentSessionProvider))));
}

void ManagementAuditState::loseScope()
{
    if (m_readToken)
        m_readToken->cancel();
    m_scopeLost = true;
}

void ManagementAuditState::rebuild(rt::ProviderWatcher &w)
{
    // All three providers are watched before any condition, so each run subscribes to every one of
    // them and a change in any triggers another rebuild.
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const std::optional<qint64> branch = additionalManagementBranchId(w.watch(managementBranchSelectionProvider));
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    if (!sameWorkerScope(m_session, session) || branch != m_branch)
        loseScope();
    // Stores the new revision and yields the previous one. With none recorded yet nothing reloads;
    // afterwards 3 followed by 4 reloads, and 4 followed by 4 does not.
    const std::optional<qint64> last = std::exchange(m_lastRevision, revision);
    if (last && *last != revision && !m_scopeLost)
        reload();
    emit changed();
}

void ManagementAuditState::setQuery(const QString &text)
{
    // Cut before the comparison, so text typed beyond the limit counts as no change and emits
    // nothing.
    const QString bounded = text.left(maxQueryLength);
    if (bounded == m_query)
        return;
    m_query = bounded;
    emit changed();
}

void ManagementAuditState::setModule(const QString &text)
{
    const QString bounded = text.left(maxModuleLength);
    if (bounded == m_module)
        return;
    m_module = bounded;
    emit changed();
}

QString ManagementAuditState::rangeTo() const
{
    // The upper bound is 1 January of next year in local time: any day in 2025 gives "2026-01-01".
    // The system clock fills in until starting() has supplied one.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    return wire(QDate(now.toLocalTime().date().year() + 1, 1, 1));
}

QString ManagementAuditState::rangeStart() const
{
    return m_range ? wire(m_range->first) : QString();
}

QString ManagementAuditState::rangeEnd() const
{
    return m_range ? wire(m_range->second) : QString();
}

void ManagementAuditState::pickRange(const QString &start, const QString &end)
{
    if (scopeLost() || !m_shown)
        return;
    const QDate from = widgets::CalendarDays::date(start);
    const QDate to = widgets::CalendarDays::date(end);
    const QDate first = widgets::CalendarDays::date(rangeFrom());
    const QDate last = widgets::CalendarDays::date(rangeTo());
    // An unreadable, reversed or out-of-bounds range leaves the earlier one in place; a single
    // day, with both ends equal, is accepted. The new range filters nothing until apply() runs.
    if (!from.isValid() || !to.isValid() || from > to || from < first || to > last)
        return;
    m_range = std::make_pair(from, to);
    emit changed();
}

void ManagementAuditState::clearRange()
{
    if (!m_range)
        return;
    m_range.reset();
    // Unlike picking a range, clearing it reloads at once, and this also applies whatever query
    // and module text is waiting.
    apply();
    emit changed();
}

void ManagementAuditState::apply()
{
    if (scopeLost())
        return;
    // The old page number may not exist under the new filters.
    m_page = 1;
    // m_filters is a snapshot, so paging keeps using the applied filters while the user types new
    // ones. Texts are trimmed, and one made only of spaces sends no filter.
    m_filters.clear();
    const QString q = m_query.trimmed();
    if (!q.isEmpty())
        m_filters.push_back({QStringLiteral("q"), q});
    const QString module = m_module.trimmed();
    if (!module.isEmpty())
        m_filters.push_back({QStringLiteral("module"), module});
    if (m_range) {
        m_filters.push_back({QStringLiteral("from"), wire(m_range->first)});
        m_filters.push_back({QStringLiteral("to"), wire(m_range->second)});
    }
    reload();
}

void ManagementAuditState::openEntry(int row)
{
    if (scopeLost() || m_selectedId || !m_answer)
        return;
    const json::value *items = m_answer->if_contains("items");
    if (!items || !items->is_array())
        return;
    // Counts only object items, exactly as rows() does, so the view's row number fits. With items
    // [null, {id 5}, {id 9}], row 1 opens 9.
    int index = 0;
    for (const json::value &item : items->as_array()) {
        if (!item.is_object())
            continue;
        if (index++ != row)
            continue;
        const qint64 id = apiInt(item.as_object().if_contains("id"));
        if (id <= 0)
            return;
        m_selectedId = id;
        reload();
        return;
    }
}

// Page and filters were left untouched while the entry was open, so the reload returns to the same
// list page.
void ManagementAuditState::back()
{
    if (!m_selectedId)
        return;
    m_selectedId.reset();
    reload();
}

void ManagementAuditState::previousPage()
{
    if (scopeLost() || m_selectedId || !previousEnabled())
        return;
    --m_page;
    reload();
}

void ManagementAuditState::nextPage()
{
    if (scopeLost() || m_selectedId || !nextEnabled())
        return;
    ++m_page;
    reload();
}

void ManagementAuditState::reload()
{
    if (!m_shown || m_scopeLost)
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    fetch();
}

QCoro::Task<> ManagementAuditState::fetch()
{
    if (m_readToken)
        m_readToken->cancel();
    // Each read has its own token, which serves both to cancel it and to recognise it as the
    // latest when it resumes.
    const rt::CancelToken token;
    m_readToken = token;
    m_loading = true;
    m_failure.reset();
    // Cleared before the wait because m_selectedId decides how the answer is read; a list left
    // here would be taken for an entry after one is opened.
    m_answer.reset();
    emit changed();
    // Guards the code after the wait, where this may already be destroyed.
    QPointer<ManagementAuditState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    const std::optional<qint64> selected = m_selectedId;
    QueryItems query = m_filters;
    query.push_back({QStringLiteral("page"), QString::number(m_page)});
    std::optional<json::object> answer;
    std::optional<QString> failure;
    try {
        if (selected)
            answer = co_await api->auditLog(m_session, *selected, m_branch, token);
        else
            answer = co_await api->auditLogs(m_session, query, m_branch, token);
    } catch (const ApiFailure &f) {
        failure = f.message();
    } catch (const rt::CancelledException &) {
        // Leaves without touching any member: the object may be gone, or a newer read may own the
        // loading state.
        co_return;
    } catch (...) {
        failure = QStringLiteral("Không thể tải nhật ký.");
    }
    // Only the latest read is shown.
    if (!self || self->m_readToken != token)
        co_return;
    self->m_loading = false;
    self->m_answer = std::move(answer);
    self->m_failure = std::move(failure);
    emit self->changed();
}

qint64 ManagementAuditState::totalPages() const
{
    // Falls back to 1 without an answer, so pageText() reads "Trang 1 / 1" on page 1 while
    // loading.
    return m_answer ? apiInt(m_answer->if_contains("total_pages"), 1) : 1;
}

QString ManagementAuditState::rangeText() const
{
    if (!m_range)
        return QStringLiteral("Khoảng ngày");
    return wire(m_range->first) + QStringLiteral(" – ") + wire(m_range->second);
}

QString ManagementAuditState::totalText() const
{
    return m_answer ? QString::number(apiInt(m_answer->if_contains("total"))) + QStringLiteral(" sự kiện") : QString();
}

QString ManagementAuditState::subtitle() const
{
    // Both ends or nothing: half a range would read as one.
    const json::value *filters = m_answer ? m_answer->if_contains("filters") : nullptr;
    // Uses the filters echoed in the answer, not m_range, which may hold a range that was picked
    // but not yet applied.
    if (!filters || !filters->is_object())
        return {};
    const json::value *from = filters->as_object().if_contains("from");
    const json::value *to = filters->as_object().if_contains("to");
    if (!from || !to || !from->is_string() || !to->is_string())
        return {};
    return shownValue(*from) + QStringLiteral(" – ") + shownValue(*to);
}

QVariantList ManagementAuditState::rows() const
{
    QVariantList out;
    // With an entry selected, m_answer is that entry and not a list, so no rows come from it;
    // entryRows() makes the opposite test.
    const json::value *items = m_answer && !m_selectedId ? m_answer->if_contains("items") : nullptr;
    if (!items || !items->is_array())
        return out;
    for (const json::value &item : items->as_array()) {
        const json::object *entry = item.if_object();
        if (!entry)
            continue;
        QStringList parts;
        // Absent or empty parts are dropped before joining, so no separator is left dangling:
        // module "auth" and user "admin" without a time give "auth · admin".
        for (const char *key : {"created_at", "module", "user_name"}) {
            const json::value *value = entry->if_contains(key);
            if (value && value->is_string() && !value->as_string().empty())
                parts.push_back(shownValue(*value));
        }
        // "openable" applies the same id test as openEntry(), so a row without a positive id is
        // listed but cannot be opened.
        out.push_back(QVariantMap{{QStringLiteral("title"), textOf(*entry, "action")},
                                  {QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))},
                                  {QStringLiteral("openable"), apiInt(entry->if_contains("id")) > 0}});
    }
    return out;
}

QVariantList ManagementAuditState::entryRows() const
{
    QVariantList out;
    if (!m_answer || !m_selectedId)
        return out;
    for (const auto &[label, value] : auditEntryRows(*m_answer))
        out.push_back(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    return out;
}

QString ManagementAuditState::pageText() const
{
    return QStringLiteral("Trang %1 / %2").arg(m_page).arg(totalPages());
}

rt::Route managementAuditRoute(rt::ContainerHandle *container, AuthSessionPtr session)
{
    // The container travels as a plain pointer, which the route does not own, so it has to outlive
    // the page.
    return rt::Route::page(managementViewUrl("ManagementAuditPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(std::move(session))}},
                           QStringLiteral("management/audit"));
}

} // namespace vudar
