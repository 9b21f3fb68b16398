/*
 * Turns a staff report into the models the page binds to. rebuild() decides whether the report may
 * be read, watches the provider keyed by period and filters, and hands a report with new content
 * to showReport(), which fills the filter choices and chips and leaves the employee list to
 * relist(). Scope, period and filters change what is asked for and so rebuild; search and sort
 * only reorder the report already held. Opening a conversation runs as a coroutine that can
 * outlive the page, hence its guarded pointer.
 */
#include "features/dashboard/staff/staff_analytics_state.h"

#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/branch_crm/branch_crm_providers.h"
#include "core/network/api_failure.h"
#include "core/providers/capabilities_providers.h"
#include "core/repositories/repository_providers.h"
#include "core/utils/json_text.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

namespace json = boost::json;

namespace {

const QUrl chatScreen(QStringLiteral("qrc:/qt/qml/Vudar/Chat/ChatScreen.qml"));

// A filter's choices: the empty value for all, then the report's entries.
QList<LabelValueModel::Row> choices(const json::object &report, std::string_view list, const QString &all,
                                    const char *idKey, const char *nameKey, const QString &unnamed)
{
    QList<LabelValueModel::Row> rows{{all, QString()}};
    const json::value *filters = report.if_contains("filters");
    const json::value *entries = filters && filters->is_object() ? filters->get_object().if_contains(list) : nullptr;
    // A report without this list still yields the row for all, so the filter can be shown and
    // reset.
    if (!entries || !entries->is_array())
        return rows;
    for (const json::value &entry : entries->get_array()) {
        if (!idKey) {
            // Sources are plain texts, value and label alike.
            const QString text = entry.is_string() ? jsonTextForm(entry) : QString();
            // An empty text is left out because the empty value already belongs to the first row
            // and means no filter.
            if (!text.isEmpty())
                rows.append({text, text});
            continue;
        }
        const json::object *map = entry.if_object();
        const json::value *id = map ? map->if_contains(idKey) : nullptr;
        // Without an id there is nothing to filter by, so the entry is dropped; a missing name
        // only costs it its label, which becomes the fallback.
        if (!id || id->is_null())
            continue;
        const json::value *name = map->if_contains(nameKey);
        rows.append({name && name->is_string() ? jsonTextForm(*name) : unnamed, jsonTextForm(*id)});
    }
    return rows;
}

} // namespace

QVariant StaffAnalyticsState::scopeValue() const
{
    if (!m_scope)
        return {};
    return QVariantMap{{QStringLiteral("branchId"), m_scope->branchId},
                       {QStringLiteral("generation"), m_scope->generation},
                       {QStringLiteral("principal"), m_scope->principal}};
}

void StaffAnalyticsState::setScopeValue(const QVariant &value)
{
    std::optional<BranchCrmScope> scope;
    const QVariantMap map = value.toMap();
    // An empty map, or a value that is no map, clears the scope. Keys absent from a non-empty map
    // become 0 or empty text, and such a scope then has to match the live one like any other.
    if (!map.isEmpty())
        scope = BranchCrmScope{map.value(QStringLiteral("branchId")).toLongLong(),
                               map.value(QStringLiteral("generation")).toString(),
                               map.value(QStringLiteral("principal")).toString()};
    // Compared by content, so a binding that delivers an equal map again does not start another
    // rebuild.
    if (scope == m_scope)
        return;
    m_scope = scope;
    rebuildNow();
    emit changed();
}

QStringList StaffAnalyticsState::sortLabels() const
{
    QStringList labels;
    for (const QString &key : staffSortKeys())
        labels << staffSortLabel(key);
    return labels;
}

void StaffAnalyticsState::rebuild(rt::ProviderWatcher &w)
{
    const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
    if (m_scope) {
        const std::optional<BranchCrmScope> live = w.watch(branchCrmScopeProvider);
        // An empty live scope cannot equal m_scope here, since this branch runs only when m_scope
        // is set; losing the live scope therefore withdraws permission.
        m_allowed = capabilities && capabilities->branchCrmStaffAnalytics && live == m_scope;
    } else {
        m_allowed = capabilities && capabilities->viewStaffMetrics;
    }
    m_error = {};
    if (!m_allowed) {
        // Nothing is asked for outside the current scope.
        m_body = Body::Loading;
        emit changed();
        return;
    }
    // The period is kept apart from m_filters and joined only in the key, so clearing the filters
    // leaves the chosen number of days.
    StaffAnalyticsKey key = m_filters;
    key.days = m_period;
    const rt::AsyncValue<json::object> report = m_scope ? w.watch(branchStaffAnalyticsProvider({key, *m_scope}))
                                                        : w.watch(staffAnalyticsProvider(key));
    const json::object *value = report.valueOrNull();
    // A settled error wins over an older value. While a new attempt is loading, the older value
    // stays on show, or Loading if there is none.
    if (report.hasError() && !report.isLoading()) {
        m_body = Body::Failed;
        m_error = widgets::PanelError::from(report.error()).toVariant();
    } else if (value) {
        m_body = Body::Ready;
        // Showing a report rebuilds the lists and empties the open card's details, so a refresh
        // that brings equal content leaves them alone. The value is copied once here and then
        // shared.
        if (!m_report || *m_report != *value)
            showReport(std::make_shared<const json::object>(*value));
    } else {
        m_body = Body::Loading;
    }
    emit changed();
}

void StaffAnalyticsState::showReport(const StaffReportPtr &report)
{
    // Set first, because relist() reads m_report rather than the argument.
    m_report = report;
    m_channels.setRows(choices(*report, "channels", QStringLiteral("Tất cả Fanpage"), "id", "name", QStringLiteral("Fanpage")));
    m_sources.setRows(choices(*report, "sources", QStringLiteral("Tất cả nguồn"), nullptr, nullptr, {}));
    m_users.setRows(choices(*report, "employees", QStringLiteral("Tất cả nhân viên"), "user_id", "user_name",
                            QStringLiteral("Nhân viên")));
    m_summary.setRows(staffSummaryChips(*report));
    relist();
}

void StaffAnalyticsState::relist()
{
    // The order holds indexes into this very report's staff array, so the two are handed over
    // together; an order from another report would point at the wrong employees.
    m_employees.setEmployees(m_report, m_report ? staffAnalyticsOrder(*m_report, m_search, m_sortKey) : QList<int>());
    // These two describe the expanded row, and a row number means nothing once the order has
    // changed.
    m_figures.setRows({});
    m_attention.setRows({});
}

void StaffAnalyticsState::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    relist();
    emit changed();
}

void StaffAnalyticsState::chooseSort(int index)
{
    // The index comes from the menu and counts in staffSortKeys() order; -1 or one past the end is
    // ignored, as is the key already in use.
    if (index < 0 || index >= staffSortKeys().size() || staffSortKeys().at(index) == m_sortKey)
        return;
    m_sortKey = staffSortKeys().at(index);
    relist();
    emit changed();
}

void StaffAnalyticsState::choosePeriod(int days)
{
    if ((days != 7 && days != 30 && days != 90) || days == m_period)
        return;
    m_period = days;
    rebuildNow();
}

void StaffAnalyticsState::setFilter(std::optional<QString> StaffAnalyticsKey::*field, const QString &value)
{
    // The choice for all arrives as empty text and is stored as no value, which is what filtered()
    // tests and the key carries.
    const std::optional<QString> chosen = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    if (m_filters.*field == chosen)
        return;
    m_filters.*field = chosen;
    rebuildNow();
}

void StaffAnalyticsState::chooseChannel(const QString &value)
{
    setFilter(&StaffAnalyticsKey::channelId, value);
}

void StaffAnalyticsState::chooseSource(const QString &value)
{
    setFilter(&StaffAnalyticsKey::source, value);
}

void StaffAnalyticsState::chooseUser(const QString &value)
{
    setFilter(&StaffAnalyticsKey::userId, value);
}

void StaffAnalyticsState::clearFilters()
{
    if (!filtered())
        return;
    // Reset directly rather than through setFilter(), which would rebuild once per filter.
    m_filters.channelId.reset();
    m_filters.source.reset();
    m_filters.userId.reset();
    rebuildNow();
}

void StaffAnalyticsState::refresh()
{
    rt::ProviderContainer *c = providers();
    if (!c || !m_allowed)
        return;
    // Built the same way as in rebuild(): the key must equal the watched one, or the invalidation
    // would reach a different report.
    StaffAnalyticsKey key = m_filters;
    key.days = m_period;
    if (m_scope)
        c->invalidate(branchStaffAnalyticsProvider({key, *m_scope}));
    else
        c->invalidate(staffAnalyticsProvider(key));
}

void StaffAnalyticsState::toggle(int row)
{
    // Points into the shared report, so it stays valid only as long as the model keeps that
    // report; it is used at once and not stored.
    const json::object *employee = m_employees.employee(row);
    if (!employee || row == m_employees.expanded()) {
        m_employees.setExpanded(-1);
        m_figures.setRows({});
        m_attention.setRows({});
    } else {
        // The details are filled before the row expands, so the card never opens on the figures of
        // the employee expanded before.
        m_figures.setRows(staffEmployeeFigures(*employee));
        m_attention.setRows(staffAttentionRows(*employee));
        m_employees.setExpanded(row);
    }
    emit changed();
}

void StaffAnalyticsState::openConversation(const QString &conversationId)
{
    openNow(QPointer(this), conversationId);
}

// Static, with its arguments by value, so that the coroutine's frame owns them: a reference to the
// caller's text could dangle after the first suspension, and self turns null if the page is
// destroyed meanwhile.
QCoro::Task<> StaffAnalyticsState::openNow(QPointer<StaffAnalyticsState> self, QString conversationId)
{
    rt::ProviderContainer *c = self ? self->providers() : nullptr;
    if (!c || conversationId.isEmpty())
        co_return;
    if (self->m_scope) {
        const std::optional<MobileCapabilities> capabilities = c->read(settledCapabilitiesProvider);
        // The scope and the permission are read afresh at the tap, and a mismatch ends quietly
        // without opening anything.
        if (c->read(branchCrmScopeProvider) != self->m_scope || !capabilities || !capabilities->branchCrmStaffAnalytics)
            co_return;
        const BranchCrmScope scope = *self->m_scope;
        QPointer<rt::ContainerHandle> handle = self->container();
        co_await openBranchCrmConversation(self, handle, scope, conversationId);
        co_return;
    }
    // One conversation at a time: its row spins until the chat closes.
    if (!self->m_opening.isEmpty())
        co_return;
    self->m_opening = conversationId;
    self->m_attention.setOpening(conversationId);
    emit self->changed();
    std::optional<QString> failure;
    try {
        const InboxRepository inbox = c->read(inboxRepositoryProvider);
        const Conversation conversation = co_await inbox.conversation(conversationId);
        // The page may have closed while the conversation was fetched, so self is checked again
        // before it is used to find the navigator.
        rt::Navigator *navigator = self ? rt::Navigator::of(self) : nullptr;
        if (navigator && self->container()) {
            QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(self->container())},
                                   {QStringLiteral("conversation"), QVariant::fromValue(conversation)}};
            rt::Route route = rt::Route::page(chatScreen, std::move(properties), QStringLiteral("chat/") + conversation->id);
            co_await navigator->push(std::move(route));
        }
    } catch (const ApiFailure &error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("Không mở được hội thoại. Vui lòng thử lại.");
    }
    if (!self)
        co_return;
    // Success and failure meet here, so the row stops spinning in both cases.
    if (failure) {
        if (rt::SnackBars *bars = rt::SnackBars::of(self))
            bars->show(*failure);
    }
    self->m_opening.clear();
    self->m_attention.setOpening({});
    emit self->changed();
}

} // namespace vudar
