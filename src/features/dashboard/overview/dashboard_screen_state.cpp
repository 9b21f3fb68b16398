/*
 * Drives the dashboard page: rebuild() watches the providers that fit the user's role, decides
 * what content is shown, fills the models and emits changed(). Directors read branch figures and
 * need a scope for them; other users read the general provider, which gives a live answer or an
 * offline snapshot. Role, scope and capabilities are settled first, because showAnswer(),
 * targetOf() and showFunnel() read them from the members. User actions change an input and
 * rebuild, invalidate providers, or push a page through the navigator.
 */
#include "features/dashboard/overview/dashboard_screen_state.h"

#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/branch_crm/branch_crm_providers.h"
#include "core/management/management_branch_selection.h"
#include "core/models/json_readers.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/kpi_reward_providers.h"
#include "features/dashboard/cards/dashboard_attendance.h"
#include "features/dashboard/cards/recruitment_providers.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

namespace json = boost::json;

namespace {

struct TileSpec {
    // Used three ways: as the counter's field in the answer, as the tile's key and as the case
    // that targetOf() looks for. Changing one means changing all.
    const char *key;
    const char *label;
    const char *icon;
    // Alpha, red, green, blue from the high byte down; 0xff in front makes the colour opaque.
    QRgb tint;
    // Shown only while m_staffView holds.
    bool staffOnly;
};

// In the order they are shown.
constexpr TileSpec tileSpecs[] = {
    {"conversations_today", "Hội thoại hôm nay", "forum", 0xff1e88e5, false},
    {"unanswered", "Chưa trả lời", "chat_bubble", 0xfffb8c00, false},
    {"new_vudar", "Lead mới", "person_add", 0xff00897b, false},
    {"over_sla", "Quá SLA", "schedule", 0xffe53935, false},
    {"processing_conversations", "Đang xử lý", "assignment_ind", 0xff3949ab, false},
    {"waiting_customer", "Chờ khách", "history", 0xffffb300, false},
    {"online_employees", "Đang hoạt động", "groups", 0xff43a047, true},
    {"offline_employees", "Không hoạt động", "person_remove", 0xff546e7a, true},
    {"converted_vudar", "Đã chuyển đổi", "task_alt", 0xff8e24aa, false},
    {"vudar_with_phone", "Lead có SĐT", "phone", 0xff00897b, false},
};

// Leaves out the raw value, since the fraction is already scaled and the count is what is
// displayed.
QList<BarListModel::Bar> barsOf(const QList<BreakdownBar> &bars)
{
    QList<BarListModel::Bar> rows;
    for (const auto &b : bars)
        rows.append({b.label, b.fraction, b.count});
    return rows;
}

} // namespace

DashboardScreenState::DashboardScreenState(QObject *parent)
    : ScreenState(Life{OnNewContainer::Restart}, parent)
{
}

DashboardScreenState::~DashboardScreenState() = default;

void DashboardScreenState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    // rebuild() reads m_active to decide whether a director's scope is watched, so the flag has to
    // be set before this call.
    rebuildNow();
}

QString DashboardScreenState::greeting() const
{
    return QStringLiteral("Xin chào, ") + (m_session ? m_session->user().name : QString());
}

QString DashboardScreenState::heading() const
{
    // A director sees the selected branch's name, or a general branch heading while none is known.
    if (m_director)
        return m_branchName.isEmpty() ? QStringLiteral("Hiệu suất chi nhánh") : m_branchName;
    return m_workspaceReader ? QStringLiteral("Hiệu suất toàn đội") : QStringLiteral("Công việc của tôi");
}

bool DashboardScreenState::branchSelectorShown() const
{
    // Either a branch id in the capabilities or a selected branch's name is enough, but only on an
    // active page of a signed-in director.
    return m_active && m_director && m_session
           && ((m_capabilities && m_capabilities->branchCrmBranchId) || !m_branchName.isEmpty());
}

void DashboardScreenState::rebuild(rt::ProviderWatcher &w)
{
    m_session = w.watch(currentSessionProvider);
    m_capabilities = w.watch(settledCapabilitiesProvider);
    m_director = m_session && m_session->user().isBranchDirector();
    m_workspaceReader = m_capabilities && m_capabilities->viewWorkspace;
    // Cleared on each rebuild so that the scope or branch name of an earlier session or role does
    // not remain when the branch below is skipped.
    m_scope.reset();
    m_branchName.clear();
    if (m_director) {
        // An inactive page does not watch the scope. A director then has no scope, and the page
        // falls back to OverviewOnly further down.
        if (m_active && m_capabilities && m_capabilities->branchCrmDashboard)
            m_scope = w.watch(branchCrmScopeProvider);
        // The watch brings a rebuild when the selection changes; the value itself is read through
        // forOwner(), which takes the current session.
        w.watch(managementBranchSelectionProvider);
        const auto selection = w.read(managementBranchSelectionProvider.notifier())->forOwner(m_session);
        if (selection)
            m_branchName = selection->name.trimmed();
    }
    // m_workspaceReader is true only with capabilities present, so the pointer may be followed
    // here. In the next statement a set m_scope gives the same guarantee.
    m_staffView = m_director || (m_workspaceReader && m_capabilities->viewStaffMetrics);
    m_staffAnalytics = m_director ? (m_scope && m_capabilities->branchCrmStaffAnalytics)
                                  : (m_capabilities && m_capabilities->viewStaffMetrics);

    m_error = {};
    m_snapshotAt.reset();
    m_hasDataSource = !m_director || m_scope.has_value();
    if (!m_director) {
        const rt::AsyncValue<DashboardFigures> figures = w.watch(dashboardProvider(m_period));
        // Loading is tested before the error and the error before the value, so a value is shown
        // only when neither of the others applies.
        if (figures.showsLoading()) {
            m_content = Content::Loading;
        } else if (figures.hasError()) {
            m_content = Content::Failed;
            m_error = widgets::PanelError::from(figures.error()).toVariant();
        } else if (const DashboardFigures *value = figures.valueOrNull()) {
            if (const auto *live = std::get_if<json::object>(value)) {
                showAnswer(live, false);
            } else {
                // The other alternative is the offline copy. Its time goes to m_snapshotAt, which
                // stays empty for live figures, and showAnswer() is told that it is a snapshot.
                const auto &snapshot = std::get<OfflineDataMap>(*value);
                m_snapshotAt = snapshot.cachedAt();
                showAnswer(&snapshot.object(), true);
            }
        }
    } else if (m_scope) {
        const rt::AsyncValue<json::object> answer = w.watch(branchCrmDashboardProvider({m_period, *m_scope}));
        if (answer.showsLoading()) {
            m_content = Content::Loading;
        } else if (answer.hasError()) {
            m_content = Content::Failed;
            m_error = widgets::PanelError::from(answer.error()).toVariant();
        } else if (const json::object *value = answer.valueOrNull()) {
            showAnswer(value, false);
        }
    } else {
        // A director without a scope: no figures are requested.
        m_content = Content::OverviewOnly;
    }
    // Asked only after showAnswer() has settled the content, so a reader whose figures are
    // withheld does not watch the lead analytics either.
    if (m_content == Content::Full)
        showFunnel(w);
    emit changed();
}

void DashboardScreenState::showAnswer(const json::object *answer, bool snapshot)
{
    const auto *scope = answer->if_contains("scope");
    // A user without viewWorkspace who gets an answer marked "workspace" sees OverviewOnly
    // instead. Live and offline answers both pass through here, so an offline copy of workspace
    // figures is withheld in the same way.
    if (!m_director && scope && scope->is_string() && scope->get_string() == "workspace" && !m_workspaceReader) {
        // Another reader's figures never reach this one.
        m_content = Content::OverviewOnly;
        return;
    }
    m_content = Content::Full;
    const auto *today = answer->if_contains("created_today_supported");
    // Only a JSON true in a live answer counts; with a snapshot the tiles that lead to today's
    // lists cannot be tapped.
    m_todaySupported = !snapshot && today && today->is_bool() && today->get_bool();
    const auto *overdue = answer->if_contains("over_sla_filter");
    // Needs exactly this text; with any other the overdue tile still shows its counter but opens
    // nothing.
    m_overdueFilter = overdue && overdue->is_string() && overdue->get_string() == "inbox-overdue-v1";

    QList<DashboardTileModel::Tile> tiles;
    for (const TileSpec &spec : tileSpecs) {
        if (spec.staffOnly && !m_staffView)
            continue;
        const QString key = QString::fromUtf8(spec.key);
        // targetOf() reads m_todaySupported and m_overdueFilter, so both must be set before this
        // loop.
        const bool tappable = targetOf(key).has_value();
        tiles.append(DashboardTileModel::Tile{key, QString::fromUtf8(spec.label), QString::fromUtf8(spec.icon),
                                              QColor::fromRgba(spec.tint), counterText(*answer, spec.key), tappable});
    }
    m_tiles.setTiles(std::move(tiles));

    m_trend = trendPoints(answer->if_contains("trend"));
    m_fanpages.setBars(barsOf(breakdownBars(answer->if_contains("fanpages"))));
    // The state names in the answer become labels here; the other two breakdowns keep their labels
    // as sent.
    m_statuses.setBars(barsOf(breakdownBars(answer->if_contains("statuses"), conversationStateLabel)));
    m_employees.setBars(barsOf(breakdownBars(answer->if_contains("employees"))));
    m_firstResponse = durationText(answer->if_contains("first_response_seconds"));
    m_responseRate = percentText(answer->if_contains("response_rate"));
    m_conversionRate = percentText(answer->if_contains("conversion_rate"));
}

void DashboardScreenState::showFunnel(rt::ProviderWatcher &w)
{
    // The funnel has a state of its own, so slow or failing analytics leave the rest of the page
    // in place. A scope selects the branch provider, as for the main figures.
    const rt::AsyncValue<json::object> analytics
        = m_scope ? w.watch(branchLeadAnalyticsProvider({m_period, *m_scope})) : w.watch(leadAnalyticsProvider(m_period));
    if (analytics.showsLoading()) {
        m_funnelState = Funnel::FunnelLoading;
        return;
    }
    const json::object *value = analytics.valueOrNull();
    // No value counts as a failure even without an error, which allows the dereferences below.
    if (analytics.hasError() || !value) {
        m_funnelState = Funnel::FunnelFailed;
        return;
    }
    m_funnelState = Funnel::FunnelReady;
    QList<BarListModel::Bar> bars;
    for (const auto &stage : funnelStages(*value))
        bars.append({stage.label, stage.fraction, stage.count});
    m_funnel.setBars(std::move(bars));
    m_funnelFigures = funnelFigures(*value).join(QStringLiteral("   "));
}

std::optional<DashboardScreenState::Target> DashboardScreenState::tileTarget(int row) const
{
    const auto &tiles = m_tiles.tiles();
    // A row from QML may be stale after the tiles changed, so it is checked against the current
    // list.
    if (row < 0 || row >= tiles.size())
        return std::nullopt;
    return targetOf(tiles[row].key);
}

// Decides both whether a tile is tappable and where it leads, so the two cannot disagree. The key
// picks a section and a drilldown, and the scope then picks the page. Without a container there is
// no target, since each target page is given one.
std::optional<DashboardScreenState::Target> DashboardScreenState::targetOf(const QString &key) const
{
    if (!container())
        return std::nullopt;
    QString section = QStringLiteral("inbox");
    QString drilldown;
    // When the answer does not support it, the key matches none of the later cases and ends in the
    // final else. The same holds for over_sla and new_vudar, so those tiles only display their
    // number.
    if (key == u"conversations_today" && m_todaySupported)
        drilldown = QStringLiteral("today");
    else if (key == u"unanswered")
        drilldown = QStringLiteral("unanswered");
    else if (key == u"over_sla" && m_overdueFilter)
        drilldown = QStringLiteral("overdue");
    else if (key == u"processing_conversations")
        drilldown = QStringLiteral("processing");
    else if (key == u"waiting_customer")
        drilldown = QStringLiteral("waiting");
    else if (key == u"new_vudar" && m_todaySupported) {
        section = QStringLiteral("leads");
        drilldown = QStringLiteral("today");
    } else if (key == u"vudar_with_phone") {
        section = QStringLiteral("leads");
        drilldown = QStringLiteral("hasPhone");
    } else {
        return std::nullopt;
    }
    const QVariant container = QVariant::fromValue(this->container());
    // Only a director has a scope, and the branch page serves both sections. The scope is spelled
    // out as a plain map so that it can be passed as a page property.
    if (m_scope) {
        return Target{branchCrmPage,
                      {{QStringLiteral("container"), container},
                       {QStringLiteral("scope"), QVariantMap{{QStringLiteral("branchId"), m_scope->branchId},
                                                             {QStringLiteral("generation"), m_scope->generation},
                                                             {QStringLiteral("principal"), m_scope->principal}}},
                       // The branch screen calls its leads section by the product's name.
                       {QStringLiteral("section"), section == u"leads" ? QStringLiteral("vudar") : section},
                       {QStringLiteral("drilldown"), drilldown},
                       {QStringLiteral("active"), true}}};
    }
    if (section == u"leads") {
        // "new_vudar" opens the leads of any phone state created today; "vudar_with_phone" opens
        // those with a phone from any day.
        const bool today = drilldown == u"today";
        return Target{leadsPage,
                      {{QStringLiteral("container"), container},
                       {QStringLiteral("phoneFilter"), today ? QStringLiteral("all") : QStringLiteral("hasPhone")},
                       {QStringLiteral("createdToday"), today}}};
    }
    return Target{inboxPage, {{QStringLiteral("container"), container}, {QStringLiteral("drilldown"), drilldown}}};
}

void DashboardScreenState::openTile(int row)
{
    const auto target = tileTarget(row);
    rt::Navigator *navigator = rt::Navigator::of(this);
    // A target implies that tileTarget() accepted the row, so the title lookup below is in range.
    if (!target || !navigator)
        return;
    // The drill page is what gets pushed; the target page and its properties travel inside it as
    // its own properties, with the tile's label as title.
    navigator->pushPage(QUrl(drillPage), {{QStringLiteral("page"), QUrl(target->page)},
                                          {QStringLiteral("pageProperties"), target->properties},
                                          {QStringLiteral("title"), m_tiles.tiles()[row].label}});
}

void DashboardScreenState::openStaffAnalytics()
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    // Tested again at the call, because the permission may have changed since the page was drawn.
    if (!m_staffAnalytics || !navigator || !container())
        return;
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(container())}};
    // For a director m_staffAnalytics already requires a scope, so the page receives the branch
    // whose figures are on screen.
    if (m_director && m_scope)
        properties.insert(QStringLiteral("scope"), QVariantMap{{QStringLiteral("branchId"), m_scope->branchId},
                                                               {QStringLiteral("generation"), m_scope->generation},
                                                               {QStringLiteral("principal"), m_scope->principal}});
    navigator->pushPage(QUrl(staffAnalyticsPage), properties);
}

void DashboardScreenState::choosePeriod(int days)
{
    // Other lengths are ignored, and choosing the current one does not rebuild.
    if ((days != 7 && days != 14 && days != 30) || days == m_period)
        return;
    m_period = days;
    // The period is part of the provider keys, so the rebuild watches the figures and the funnel
    // of the new period.
    rebuildNow();
}

void DashboardScreenState::retryFunnel()
{
    if (!container())
        return;
    rt::ProviderContainer &c = container()->container();
    // Must choose the same provider and key as showFunnel(); otherwise the failed result on screen
    // would not be the one loaded again.
    if (m_scope)
        c.invalidate(branchLeadAnalyticsProvider({m_period, *m_scope}));
    else
        c.invalidate(leadAnalyticsProvider(m_period));
}

void DashboardScreenState::refresh()
{
    // The returned task is dropped: a QCoro coroutine starts at once and runs on without its task.
    // It gets a QPointer because the page may be destroyed while it waits.
    refreshNow(QPointer(this));
}

QCoro::Task<> DashboardScreenState::refreshNow(QPointer<DashboardScreenState> self)
{
    // One refresh at a time: m_refreshing is set before the first wait and cleared at the end, so
    // repeated calls in between do nothing.
    if (!self || !self->container() || self->m_refreshing)
        co_return;
    rt::ProviderContainer &c = self->container()->container();
    self->m_refreshing = true;
    emit self->changed();
    c.invalidate(kpiRewardSummaryProvider);
    c.invalidate(dashboardRecruitmentKpiProvider);
    c.invalidate(dashboardRecruitmentRankingProvider);
    // Begun before the dashboard refresh and awaited after it, so the two loads overlap instead of
    // running one after the other.
    QCoro::Task<> attendance = refreshDashboardAttendanceSummary(self->container(), self->m_session);
    try {
        if (!self->m_director) {
            // Invalidated without a period, unlike in retryFunnel(), which names the one on
            // screen.
            c.invalidate(leadAnalyticsProvider);
            auto answer = c.refresh(dashboardProvider(self->m_period));
            // From this wait on self may be null; nothing touches it again before the check near
            // the end.
            co_await std::move(answer);
        } else if (self->m_scope && self->m_capabilities && self->m_capabilities->branchCrmDashboard) {
            // The key copies the period and scope, so the refresh works with the values from when
            // it began. A director without a scope or the dashboard capability skips this part and
            // waits only for attendance.
            const BranchCrmDashboardKey key{self->m_period, *self->m_scope};
            c.invalidate(branchLeadAnalyticsProvider);
            auto answer = c.refresh(branchCrmDashboardProvider(key));
            co_await std::move(answer);
        }
    } catch (...) {
        // The page shows the failure through the provider's error.
    }
    co_await std::move(attendance);
    // Null when the page was destroyed during one of the waits; then there is no flag left to
    // clear.
    if (!self)
        co_return;
    self->m_refreshing = false;
    emit self->changed();
}

} // namespace vudar
