/*
 * Runs the sheet in which a conversation's assignee is chosen. pickConversationAssignee() turns
 * the raw candidates into a table, gives it to a picker state and awaits the sheet. The state
 * filters the table into its list model by the query, and closes for good once the caller's
 * isCurrent check fails, which is repeated on each watched change and again at the tap. A valid
 * choice removes the sheet's route with the id as its result, which is what the awaiting coroutine
 * returns.
 */
#include "shared/widgets/sheets/assignee_picker.h"
#include "shared/widgets/frame/route_lifetime.h"

#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/utils/json_text.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace vudar::widgets {

namespace json = boost::json;

QList<AssigneeCandidate> assigneeTable(const std::vector<json::object> &candidates)
{
    static const QRegularExpression idPattern(QStringLiteral("\\A[1-9][0-9]*\\z"));
    QList<AssigneeCandidate> out;
    QHash<QString, qsizetype> at;
    for (const json::object &map : candidates) {
        // The presence of the key decides, not its value: {"user_id": null, "id": 5} is skipped
        // and does not fall back to 5.
        const json::value *idValue = map.contains("user_id") ? map.if_contains("user_id") : map.if_contains("id");
        if (!idValue || idValue->is_null())
            continue;
        const QString id = jsonTextForm(*idValue).trimmed();
        // The whole text must be a positive whole number without leading zeros: "12" passes, while
        // "0", "012" and "-3" drop the candidate.
        if (!idPattern.match(id).hasMatch())
            continue;
        AssigneeCandidate c;
        c.id = id;
        // Unlike the id, a null `user_name` gives way to `name`.
        const json::value *name = map.if_contains("user_name");
        if (!name || name->is_null())
            name = map.if_contains("name");
        c.name = name && !name->is_null() ? jsonTextForm(*name) : QStringLiteral("Nhân viên");
        QStringList parts;
        if (const json::value *presence = map.if_contains("presence_status"); presence && !presence->is_null())
            parts << jsonTextForm(*presence);
        if (const json::value *open = map.if_contains("open_count"); open && !open->is_null())
            parts << jsonTextForm(*open) + QStringLiteral(" hội thoại");
        // Either part may be absent: "online" and "3" give "online • 3 hội thoại", one alone has
        // no separator, and none leaves the subtitle empty.
        c.subtitle = parts.join(QStringLiteral(" • "));
        // A repeated id keeps its first place but takes the later entry's details: ids 7, 9, 7
        // give two rows, 7 with the third entry's values, then 9.
        if (const auto it = at.constFind(id); it != at.constEnd()) {
            out[*it] = c;
        } else {
            at.insert(id, out.size());
            out.append(c);
        }
    }
    return out;
}

QVariant AssigneeListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and child indexes, so the row lookup below stays within the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AssigneeCandidate &c = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return c.id;
    case NameRole:
    case Qt::DisplayRole:
        return c.name;
    case SubtitleRole:
        return c.subtitle;
    case CurrentRole:
        // With no current assignee the optional is empty and equals no id, so no row is marked.
        return m_current == c.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> AssigneeListModel::roleNames() const
{
    return {{IdRole, "userId"}, {NameRole, "name"}, {SubtitleRole, "subtitle"}, {CurrentRole, "current"}};
}

void AssigneeListModel::setRows(QList<AssigneeCandidate> rows, std::optional<QString> current)
{
    // Rows and the current id change inside one reset, so views never see new rows with the old
    // mark.
    beginResetModel();
    m_rows = std::move(rows);
    m_current = std::move(current);
    endResetModel();
}

AssigneePickerState::AssigneePickerState(rt::ProviderContainer *container, std::optional<QString> current,
                                         QList<AssigneeCandidate> table, std::function<bool()> isCurrent,
                                         bool canUnassign, std::function<void(rt::ProviderWatcher &)> watchScope,
                                         QObject *parent)
    : QObject(parent), m_current(std::move(current)), m_table(std::move(table)), m_isCurrent(std::move(isCurrent)),
      m_canUnassign(canUnassign), m_watchScope(std::move(watchScope)), m_model(new AssigneeListModel(this))
{
    // Fills the model before the first check, so the list has its rows from the start.
    refilter();
    if (container) {
        m_watcher = std::make_unique<rt::ProviderWatcher>(*container, [this](rt::ProviderWatcher &w) {
            // The values are not used here; watching them makes a change of account, session,
            // capabilities or connection run recheck() again.
            w.watch(activePrincipalProvider);
            w.watch(currentSessionProvider);
            w.watch(settledCapabilitiesProvider);
            w.watch(connectivityProvider);
            if (m_watchScope)
                m_watchScope(w);
            recheck();
        });
        m_watcher->start();
    } else {
        // With no container nothing triggers later checks, so the state is checked here once and
        // again in choose().
        recheck();
    }
}

AssigneePickerState::~AssigneePickerState()
{
    // Dropped before the other members go, so no rebuild reaches a partly destroyed state.
    m_watcher.reset();
}

void AssigneePickerState::recheck()
{
    // Closing is final: if isCurrent turns true again later, the picker stays closed.
    if (m_closed)
        return;
    // A missing check counts as not current, so a picker built without one is closed from the
    // start.
    if (!m_isCurrent || !m_isCurrent()) {
        m_closed = true;
        emit changed();
    }
}

void AssigneePickerState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    refilter();
    emit changed();
}

void AssigneePickerState::refilter()
{
    // A blank query becomes an empty string, which every name contains, so all rows show. Case is
    // ignored but accents are not: " AN " finds "Lan" but not "Ân".
    const QString q = m_query.trimmed().toLower();
    QList<AssigneeCandidate> rows;
    for (const AssigneeCandidate &c : m_table) {
        if (c.name.toLower().contains(q))
            rows.append(c);
    }
    m_model->setRows(std::move(rows), m_current);
}

QString AssigneePickerState::emptyText() const
{
    if (m_model->rowCount() > 0)
        return {};
    return m_query.trimmed().isEmpty() ? QStringLiteral("Chưa có nhân viên khả dụng.")
                                       : QStringLiteral("Không tìm thấy nhân viên.");
}

void AssigneePickerState::setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator)
{
    m_route = route;
    m_navigator = std::move(navigator);
    // The watch ends with the route, because this object may live on until the QML engine collects
    // it.
    onRouteGone(this, m_navigator, route, [this] { m_watcher.reset(); });
}

void AssigneePickerState::choose(const QString &id)
{
    if (m_closed)
        return;
    // Asked afresh at the tap, since the answer may have changed without any watched provider
    // changing.
    if (!m_isCurrent || !m_isCurrent()) {
        // The next rebuild shows the closed row; this tap changes nothing.
        if (m_watcher)
            m_watcher->rebuild();
        return;
    }
    // Removes this sheet by its route id, so the result goes to it even if another route lies on
    // top.
    if (m_navigator && m_route)
        m_navigator->remove(*m_route, id);
}

// The arguments are taken by value because the coroutine outlives the call while the sheet is
// open, when references to the caller's variables could dangle.
QCoro::Task<std::optional<QString>> pickConversationAssignee(QPointer<rt::Navigator> navigator,
                                                             rt::ProviderContainer *container,
                                                             std::optional<QString> currentAssigneeId,
                                                             std::vector<json::object> candidates,
                                                             std::function<bool()> isCurrent, bool canUnassign,
                                                             std::function<void(rt::ProviderWatcher &)> watchScope)
{
    if (!navigator)
        co_return std::nullopt;
    QPointer<AssigneePickerState> state =
        new AssigneePickerState(container, std::move(currentAssigneeId), assigneeTable(candidates),
                                std::move(isCurrent), canUnassign, std::move(watchScope));
    // The state has no parent, so it is handed to the QML engine's garbage collector instead of
    // being deleted here.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AssigneePickerSheet.qml")),
                                      {{QStringLiteral("picker"), QVariant::fromValue(state.data())}});
    // Has to come before the sheet is shown: the route is moved away there, and choose() does
    // nothing without its id.
    state->setRoute(route.id, navigator);
    rt::SheetOptions options;
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(route), options);
    // A sheet closed without a choice gives no string and so no value. An empty string is still
    // passed on as a result, distinct from that.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace vudar::widgets
