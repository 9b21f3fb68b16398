/*
 * Turns the KPI reward summary of one query into what a full screen and a dashboard card show in
 * QML. In both states, rebuild() watches the signed-in owner, then the summary, derives the body
 * and the view's contents, and ends in changed(), so that QML reads the getters again. User input
 * goes the other way: a filter, section or retry alters the query, the selection or the provider,
 * and a rebuild does the rest. The screen also owns child states for its lists and delegation,
 * which placeChildren() keeps or replaces.
 */
#include "features/dashboard/kpi/kpi_reward_screen_state.h"

#include "features/dashboard/kpi/kpi_management_screens.h"

#include "core/management/management_catalog_provider.h"
#include "core/providers/auth_controller.h"

#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/repositories/kpi_reward_providers.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

namespace json = boost::json;

// Overview and ranking are added whatever the rights are, and shownSection() relies on the first
// for its fallback. The rest depends on rights and form: the reading form of a branch-scoped
// summary with no capabilities gives overview, ranking, reconcile.
QList<KpiSection> kpiRewardSections(const json::object &summary, bool configuration, bool branchRules)
{
    const json::object capabilities = kpiCapabilities(summary);
    const bool manage = kpiGranted(capabilities, "manage");
    const bool targetRight = manage || kpiGranted(capabilities, "manage_targets");
    const bool resolve = kpiGranted(capabilities, "resolve");
    const bool branch = kpiScope(summary) == std::optional<QString>(QStringLiteral("branch"));
    QList<KpiSection> sections{KpiSection::overview};
    if (configuration && targetRight)
        sections << KpiSection::targets;
    if (configuration && (manage || branchRules))
        sections << KpiSection::rules;
    sections << KpiSection::ranking;
    // A "resolve" right or the branch scope opens reconciliation in the reading form too, while
    // "manage" alone opens it only in the configuration form.
    if ((configuration && manage) || resolve || branch)
        sections << KpiSection::reconcile;
    return sections;
}

namespace {

QString sectionLabel(KpiSection section)
{
    switch (section) {
    case KpiSection::overview:
        return QStringLiteral("Tổng quan");
    case KpiSection::targets:
        return QStringLiteral("Chỉ tiêu KPI");
    case KpiSection::rules:
        return QStringLiteral("Chính sách thưởng");
    case KpiSection::ranking:
        return QStringLiteral("Top chuyển đổi");
    case KpiSection::reconcile:
        break;
    }
    return QStringLiteral("Đối soát");
}

// The stored exception has to be rethrown to learn its type, and both handlers keep it from
// leaving this function. An error that is already being reloaded does not count, and a failure
// without a status code becomes 0, which is no refusal.
bool refused(const rt::AsyncValue<json::object> &value)
{
    try {
        if (value.hasError() && !value.isLoading())
            std::rethrow_exception(value.error());
    } catch (const ApiFailure &failure) {
        const int status = failure.statusCode().value_or(0);
        return status == 403 || status == 404;
    } catch (...) {
    }
    return false;
}

} // namespace

// Does nothing without a navigator or a container. The map keys have to match the screen's
// property names, of which owner and query are required.
void pushKpiRewardScreen(QObject *opener, rt::ContainerHandle *container, const KpiOwner &owner,
                         const KpiRewardQuery &query, bool configuration)
{
    rt::Navigator *navigator = rt::Navigator::of(opener);
    if (!navigator || !container)
        return;
    navigator->push(rt::Route::page(QUrl(KpiRewardScreenState::screenPage),
                                    {{QStringLiteral("container"), QVariant::fromValue(container)},
                                     {QStringLiteral("owner"), QVariant::fromValue(owner)},
                                     {QStringLiteral("query"), QVariant::fromValue(query)},
                                     {QStringLiteral("configuration"), configuration}},
                                    QStringLiteral("kpi/rewards")));
}

KpiRewardScreenState::KpiRewardScreenState(QObject *parent)
    : ScreenState(Life{OnNewContainer::Restart}, parent), m_view(false, [this](KpiRewardQuery q) { replaceQuery(std::move(q)); })
{
}

KpiRewardScreenState::~KpiRewardScreenState() = default;

// A value of another type clears the owner. rebuild() compares this owner with the signed-in one,
// so a difference between them loses the screen.
void KpiRewardScreenState::setOwner(const QVariant &owner)
{
    m_owner = owner.canConvert<KpiOwner>() ? std::optional(owner.value<KpiOwner>()) : std::nullopt;
    emit changed();
}

// A value of another type leaves the previous query in place, but the rebuild still runs.
void KpiRewardScreenState::setQuery(const QVariant &query)
{
    if (query.canConvert<KpiRewardQuery>())
        m_query = query.value<KpiRewardQuery>();
    rebuildNow();
    emit changed();
}

void KpiRewardScreenState::setConfiguration(bool configuration)
{
    m_configuration = configuration;
    emit changed();
}

// m_selected is left alone when its section is gone, so the choice shows again once a later
// rebuild brings that section back.
KpiSection KpiRewardScreenState::shownSection() const
{
    return m_sections.contains(m_selected) ? m_selected : KpiSection::overview;
}

QStringList KpiRewardScreenState::sectionLabels() const
{
    QStringList labels;
    for (KpiSection s : m_sections)
        labels << sectionLabel(s);
    return labels;
}

void KpiRewardScreenState::rebuild(rt::ProviderWatcher &w)
{
    // Nothing sets m_lost back to false, so a screen that has seen another owner stays locked even
    // if the first one signs in again.
    if (!m_lost && w.watch(kpiRewardOwnerProvider) != m_owner)
        m_lost = true;
    if (m_lost) {
        m_body = Body::Locked;
        // Watching nothing more, it follows no provider from now on.
        placeChildren(nullptr);
        emit changed();
        return;
    }
    const rt::AsyncValue<json::object> summary = w.watch(kpiRewardSummaryProvider(m_query));
    m_error = {};
    // Loading is tested before the error, so a reload after a failure shows as Loading. Both cases
    // return before the code below, which leaves the sections, figures and children of the last
    // answer in place.
    if (summary.isLoading()) {
        m_summaryReloaded = true;
        m_body = Body::Loading;
    } else if (summary.hasError()) {
        m_body = Body::Failed;
        m_error = widgets::PanelError::from(summary.error()).toVariant();
    }
    if (summary.isLoading() || !summary.hasData()) {
        emit changed();
        return;
    }
    const json::object &data = summary.value();
    const json::object capabilities = kpiCapabilities(data);
    m_manage = kpiGranted(capabilities, "manage");
    m_targetRight = m_manage || kpiGranted(capabilities, "manage_targets");
    m_resolve = kpiGranted(capabilities, "resolve");
    // A branch user may hold the branch reward rules of the management catalogue instead.
    m_branchRules = false;
    // Cleared on every pass that has data, so that branchRulesShown() cannot stay on after the
    // scope stops being "branch".
    m_rulesSession.reset();
    m_rulesSource = w.read(kpiManagementScreensProvider).branchRulesSection;
    if (kpiScope(data) == std::optional<QString>(QStringLiteral("branch"))) {
        if (const AuthSessionPtr session = w.watch(currentSessionProvider)) {
            m_rulesSession = session;
            const auto catalogue = w.watch(managementConfigurationCatalogProvider(ManagementSessionKey{session}));
            // A catalogue that is loading or has no value counts as no right. A configuration form
            // that depends on this right alone is therefore Locked until the catalogue answers.
            const std::optional<ManagementAccessCatalog> *value = catalogue.isLoading() ? nullptr : catalogue.valueOrNull();
            m_branchRules = value && *value && (*value)->branchRewardRules;
        }
    }
    m_configurationRight = m_targetRight || m_branchRules;
    m_sections = kpiRewardSections(data, m_configuration, m_branchRules);
    m_body = m_configuration && !m_configurationRight ? Body::Locked : Body::Content;

    m_view.show(data, m_query, *m_owner);
    const json::object totals = kpiMap(data.if_contains("summary"));
    m_totalsLine = kpiRankingLine(totals, true);
    const qint64 undetermined = apiInt(totals.if_contains("undetermined_count"), 0);
    m_undeterminedLine = undetermined > 0 ? QString::number(undetermined) + QStringLiteral(" lượt chưa xác định được mức thưởng")
                                          : QString();
    QList<KpiLineModel::Line> departments;
    // A summary without a scope is not "personal" and lists its departments. In the personal scope
    // the empty list below clears earlier lines. A row with verified_count 3 and target_count 10
    // ends in "3/10 lượt".
    if (kpiScope(data) != std::optional<QString>(QStringLiteral("personal"))) {
        for (const json::object &row : kpiRows(data.if_contains("department_targets")))
            departments.append({kpiLabel(row.if_contains("department_name"), QStringLiteral("Phòng ban")) + QStringLiteral(" · ")
                                    + QString::number(apiInt(row.if_contains("verified_count"), 0)) + u'/'
                                    + QString::number(apiInt(row.if_contains("target_count"), 0)) + QStringLiteral(" lượt"),
                                {}, {}, {}, false});
    }
    m_departments.setLines(std::move(departments));
    // A Locked body passes null, which removes the children.
    placeChildren(m_body == Body::Content ? &data : nullptr);
    emit changed();
}

// Runs at the end of a rebuild and decides between three outcomes. Same summary and section:
// nothing changes, so editors keep their state. Same summary, other section: only the list is
// replaced. New, reloaded or null summary: the delegation goes as well.
void KpiRewardScreenState::placeChildren(const json::object *summary)
{
    const KpiSection section = shownSection();
    const bool sameSummary = summary && !m_summaryReloaded && m_shownSummary && *m_shownSummary == *summary;
    // A null call does not use up the reload mark, so the next real summary still replaces the
    // children.
    if (summary)
        m_summaryReloaded = false;
    if (sameSummary && section == m_listSection)
        return;
    if (!sameSummary) {
        if (m_delegation)
            m_delegation->deleteLater();
        m_delegation = nullptr;
    }
    // deleteLater() puts the deletion off to the event loop, since a signal of the child itself
    // may have led here. The pointer is cleared at once so that list() stops handing out the old
    // object.
    if (m_list)
        m_list->deleteLater();
    m_list = nullptr;
    m_shownSummary = summary ? std::optional(*summary) : std::nullopt;
    m_listSection = section;
    if (!summary || !m_owner)
        return;
    // Made in whichever section is shown, and kept across section changes by the check above.
    if (!m_delegation && m_configuration && kpiGranted(kpiCapabilities(*summary), "delegate"))
        m_delegation = new KpiDelegationState(container(), *m_owner, m_query, this);
    switch (section) {
    case KpiSection::overview:
        // In the reading form a query for one employee lists that person's records here, with both
        // rights passed as false. recordsHeading() follows from this list being present.
        if (!m_configuration && m_query.employee)
            m_list = new KpiConfigSectionState(container(), KpiConfigKind::reconcile, m_query, *m_owner, false, false, this);
        break;
    case KpiSection::targets:
        m_list = new KpiConfigSectionState(container(), KpiConfigKind::targets, m_query, *m_owner, m_targetRight, m_resolve, this);
        break;
    case KpiSection::rules:
        // The branch's own rules are the management section's block, which opens from there.
        if (!m_branchRules)
            m_list = new KpiConfigSectionState(container(), KpiConfigKind::rules, m_query, *m_owner, m_manage, m_resolve, this);
        break;
    case KpiSection::reconcile:
        m_list = new KpiConfigSectionState(container(), KpiConfigKind::reconcile, m_query, *m_owner, m_manage, m_resolve, this);
        break;
    case KpiSection::ranking:
        break;
    }
}

// The view calls this with a changed filter. A lost screen ignores it, and an equal query causes
// no rebuild.
void KpiRewardScreenState::replaceQuery(KpiRewardQuery query)
{
    if (m_lost || query == m_query)
        return;
    m_query = std::move(query);
    rebuildNow();
}

// The index is a position in m_sections, not an enum value: with overview, ranking and reconcile
// shown, 1 selects ranking, whose enum value is 3.
void KpiRewardScreenState::selectSection(int index)
{
    if (index < 0 || index >= m_sections.size())
        return;
    m_selected = m_sections.at(index);
    rebuildNow();
}

void KpiRewardScreenState::retry()
{
    if (container() && !m_lost)
        container()->container().invalidate(kpiRewardSummaryProvider(m_query));
}

// settingsShown() is false in the configuration form, so that form cannot push another one on top
// of itself.
void KpiRewardScreenState::openSettings()
{
    if (settingsShown() && m_owner)
        pushKpiRewardScreen(this, container(), *m_owner, m_query, true);
}

// Company, date and period carry over and only the employee changes. The pushed reading form then
// has m_query.employee set, so its overview lists that employee's records.
void KpiRewardScreenState::openRankingRow(int row)
{
    const std::optional<qint64> employee = m_view.employeeOf(row);
    if (!employee || !m_owner || m_lost)
        return;
    KpiRewardQuery query{m_query.company, m_query.date, employee, m_query.period};
    pushKpiRewardScreen(this, container(), *m_owner, query, false);
}

// The view's callback does for the card what replaceQuery() does for the screen, except that the
// card has no lost state to check.
KpiRewardCardState::KpiRewardCardState(QObject *parent)
    : DashboardCardState(parent), m_view(true, [this](KpiRewardQuery q) {
          if (q == m_query)
              return;
          m_query = std::move(q);
          rebuildNow();
      })
{
}

KpiRewardCardState::~KpiRewardCardState() = default;

void KpiRewardCardState::rebuild(rt::ProviderWatcher &w)
{
    const std::optional<KpiOwner> owner = w.watch(kpiRewardOwnerProvider);
    // The query is reset before the summary is watched, so a new owner never starts with the
    // filters of the previous one. Signing out counts as a change too.
    if (owner != m_lastOwner) {
        m_lastOwner = owner;
        m_query = currentKpiRewardQuery();
    }
    m_shown = owner.has_value();
    if (m_shown) {
        const rt::AsyncValue<json::object> summary = w.watch(kpiRewardSummaryProvider(m_query));
        // Has to come before the general error case, which would otherwise show a refusal as
        // Failed instead of hiding the card.
        if (refused(summary)) {
            m_shown = false;
        } else if (summary.isLoading()) {
            m_body = Body::Loading;
        } else if (summary.hasError()) {
            m_body = Body::Failed;
        } else {
            m_body = Body::Content;
            m_view.show(summary.value(), m_query, *owner);
        }
    }
    emit changed();
}

void KpiRewardCardState::openScreen()
{
    if (m_shown && m_lastOwner)
        pushKpiRewardScreen(this, container(), *m_lastOwner, m_query, false);
}

// Needs a shown card as well as an employee, so a row of a card that has since been hidden opens
// nothing.
void KpiRewardCardState::openRankingRow(int row)
{
    const std::optional<qint64> employee = m_view.employeeOf(row);
    if (!employee || !m_lastOwner || !m_shown)
        return;
    pushKpiRewardScreen(this, container(), *m_lastOwner, KpiRewardQuery{m_query.company, m_query.date, employee, m_query.period},
                        false);
}

void KpiRewardCardState::retry()
{
    if (container())
        container()->container().invalidate(kpiRewardSummaryProvider(m_query));
}

} // namespace vudar
