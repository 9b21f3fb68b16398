/*
 * Decides which configuration cards a management user may open, and opens them. The entry state
 * works out whether the home shows its card at all, and its open() pushes the page with the same
 * session and KPI query. On the page, rebuild() combines the session, branch, connectivity,
 * attendance, KPI and catalogue providers into one Body and a card list. That list carries a stamp
 * which moves with the catalogue, and open() compares it with the stamp sent by the pressed card
 * before checking the live state again. A change of scope or branch closes the page for good.
 */
#include "features/management/configuration/management_company_configuration.h"

#include "core/attendance/attendance_settings.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/repositories/kpi_reward_providers.h"
#include "features/attendance/settings/attendance_settings_form_state.h"
#include "features/attendance/settings/attendance_settings_screen_state.h"
#include "features/dashboard/kpi/kpi_config.h"
#include "features/dashboard/kpi/kpi_reward_live.h"
#include "features/dashboard/kpi/kpi_reward_screen_state.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"
#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"
#include "runtime/navigator.h"

namespace vudar {

namespace {

using Card = CompanyConfigurationCards::Card;

// This reads without subscribing. A rebuild that must follow the branch has to watch
// managementBranchSelectionProvider as well, as both rebuild() methods do.
std::optional<qint64> additionalBranch(rt::ProviderContainer &c, const AuthSessionPtr &session)
{
    return additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(session));
}

// Loading is tested first, so a value kept from an earlier read does not count while a new one is
// on its way. No branch and branch 0 both mean not offered: 0 gives false, 7 gives true.
bool attendanceOffered(const rt::AsyncValue<std::optional<qint64>> &available)
{
    const std::optional<qint64> *branch = available.isLoading() ? nullptr : available.valueOrNull();
    return branch && branch->has_value() && **branch != 0;
}

} // namespace

// A null session on either side never matches, so callers may dereference both after a true
// result. The role and company role code are compared too: the same owner with a changed role is
// another scope.
bool sameConfigurationScope(const AuthSessionPtr &a, const AuthSessionPtr &b)
{
    return a && b && sameManagementOwner(*a, b.get()) && a->user().role == b->user().role
        && a->user().companyRoleCode == b->user().companyRoleCode;
}

// Gives the owner only when the summary grants "manage" or "manage_targets". No owner, a summary
// without data and a missing grant all come out as nullopt, so callers cannot tell loading from
// refusal.
std::optional<KpiOwner> build::managesKpi(rt::Ref &ref, KpiRewardQuery query)
{
    const std::optional<KpiOwner> owner = ref.watch(kpiRewardOwnerProvider);
    if (!owner)
        return std::nullopt;
    const rt::AsyncValue<boost::json::object> summary = ref.watch(kpiRewardSummaryProvider(query));
    if (!summary.hasData())
        return std::nullopt;
    const boost::json::object capabilities = kpiCapabilities(summary.value());
    if (kpiGranted(capabilities, "manage") || kpiGranted(capabilities, "manage_targets"))
        return owner;
    return std::nullopt;
}

// The entry.

ManagementCompanyConfigurationEntryState::ManagementCompanyConfigurationEntryState(QObject *parent) : ScreenState(parent) {}

void ManagementCompanyConfigurationEntryState::setSession(const QVariant &session)
{
    const AuthSessionPtr value = session.value<AuthSessionPtr>();
    if (watching() || value == m_session)
        return;
    m_session = value;
    emit inputsChanged();
}

// Unlike the session, the flags may change while the card is watching. They are not provider
// values, so nothing else would run rebuild() again and the card would keep its old visibility.
void ManagementCompanyConfigurationEntryState::setFlag(bool &flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    emit inputsChanged();
    // The home's catalogue changed under a started card.
    if (watching())
        rebuildNow();
}

void ManagementCompanyConfigurationEntryState::rebuild(rt::ProviderWatcher &w)
{
    const bool online = !knownOffline(w.watch(connectivityProvider));
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    bool shown = false;
    // A null session fails this test, which is what allows *m_session to be dereferenced inside
    // the block.
    if (online && sameConfigurationScope(m_session, current)) {
        const bool attendance = eligibleForAttendanceSettings(m_session)
            && attendanceOffered(w.watch(attendanceSettingsAvailabilityProvider(AttendanceSettingsKey{m_session})));
        w.watch(managementBranchSelectionProvider);
        bool kpiOwner = false;
        if (!additionalBranch(w.container(), m_session)) {
            // The query is made once and kept, so later rebuilds watch the same provider key and
            // open() hands the page the same query.
            if (!m_kpi)
                m_kpi = currentKpiRewardQuery();
            kpiOwner = w.watch(managesKpiProvider(*m_kpi)).has_value();
        }
        const bool admin = isCompanyWorkspaceAdmin(*m_session);
        // The workspace departments and branches flags need a company workspace administrator as
        // well; the other flags are enough by themselves.
        shown = attendance || kpiOwner || m_kpiTargets || m_rewardRules || m_departments
            || (m_workspaceDepartments && admin) || (m_branches && admin);
    }
    if (shown != m_shown) {
        m_shown = shown;
        emit changed();
    }
}

void ManagementCompanyConfigurationEntryState::open()
{
    if (!m_shown || !providers())
        return;
    // The query can still be unset here: with an additional branch selected, rebuild() skips the
    // KPI check that would have made it.
    if (!m_kpi)
        m_kpi = currentKpiRewardQuery();
    pushManagementPage(this, rt::Route::page(managementViewUrl("CompanyConfigurationPage.qml"),
                                             {{QStringLiteral("container"), QVariant::fromValue(container())},
                                              {QStringLiteral("session"), QVariant::fromValue(m_session)},
                                              {QStringLiteral("kpiQuery"), QVariant::fromValue(*m_kpi)}},
                                             QStringLiteral("management/configuration")));
}

// The cards.

void CompanyConfigurationCards::setCards(QList<Card> cards, bool departmentsSubtitle, quint64 stamp)
{
    // The stamp is part of the comparison. The same cards under a new stamp must still reset the
    // model, or the delegates would keep sending the old stamp and open() would refuse them.
    if (cards == m_cards && departmentsSubtitle == m_departmentsSubtitle && stamp == m_stamp)
        return;
    beginResetModel();
    m_cards = std::move(cards);
    m_departmentsSubtitle = departmentsSubtitle;
    m_stamp = stamp;
    endResetModel();
}

int CompanyConfigurationCards::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant CompanyConfigurationCards::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card card = m_cards.at(index.row());
    struct Look {
        const char *title;
        const char *subtitle;
        const char *icon;
    };
    // Indexed by the card's numeric value, so the rows must stay in the order of the Card enum. A
    // card added there needs its row here at the same position.
    static const Look looks[] = {
        {"Quản lý chi nhánh", "", "apartment"},
        {"Phòng ban", "", "groups"},
        {"Phòng ban dùng chung", "Toàn công ty", "groups_filled"},
        {"Tải lại quyền cấu hình", "", "refresh"},
        {"", "", "settings"},
        {"Chỉ tiêu KPI tuyển dụng", "Chỉ tiêu tháng theo nhân viên và khách hàng", "flag"},
        {"Chính sách thưởng chi nhánh", "", "star"},
        {"Cấu hình KPI & Thưởng", "Chỉ tiêu KPI và chính sách thưởng", "dashboard"},
    };
    const Look &look = looks[int(card)];
    switch (role) {
    case CardRole:
        return int(card);
    case TitleRole:
        return QString::fromUtf8(look.title);
    case SubtitleRole:
        // This subtitle is not fixed: the branch wording appears only when the shared departments
        // card is listed too, to tell the two apart.
        if (card == Card::Departments)
            return m_departmentsSubtitle ? QStringLiteral("Theo chi nhánh") : QString();
        return QString::fromUtf8(look.subtitle);
    case IconRole:
        return QString::fromUtf8(look.icon);
    case StampRole:
        return m_stamp;
    default:
        return {};
    }
}

QHash<int, QByteArray> CompanyConfigurationCards::roleNames() const
{
    return {{CardRole, "card"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {IconRole, "iconName"}, {StampRole, "stamp"}};
}

// The page.

void CompanyConfigurationState::setSession(const QVariant &session)
{
    const AuthSessionPtr value = session.value<AuthSessionPtr>();
    if (watching() || value == m_session)
        return;
    m_session = value;
    emit inputsChanged();
}

void CompanyConfigurationState::setKpiQuery(const QVariant &query)
{
    // A variant of another type is ignored and the former query stays.
    if (watching() || !query.canConvert<KpiRewardQuery>())
        return;
    m_kpi = query.value<KpiRewardQuery>();
    emit inputsChanged();
}

void CompanyConfigurationState::starting(rt::ProviderContainer &c)
{
    // The branch in force at the start is the reference that rebuild() and inScopeNow() compare
    // with. Opened on branch 7, the page closes on a move to 9 or to no additional branch.
    m_openedBranch = additionalBranch(c, m_session);
}

void CompanyConfigurationState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    w.watch(managementBranchSelectionProvider);
    const std::optional<qint64> branch = additionalBranch(w.container(), m_session);
    // Final: coming back to the first branch does not open the page again.
    if (!sameConfigurationScope(m_session, current) || branch != m_openedBranch)
        m_closed = true;
    const bool offline = knownOffline(w.watch(connectivityProvider));

    Body body = Body::Cards;
    QList<Card> cards;
    bool departmentsSubtitle = false;
    if (m_closed) {
        body = Body::SessionChanged;
    } else if (offline) {
        body = Body::Offline;
    } else {
        bool attendanceLoading = false;
        bool attendance = false;
        if (eligibleForAttendanceSettings(m_session)) {
            const auto available = w.watch(attendanceSettingsAvailabilityProvider(AttendanceSettingsKey{m_session}));
            attendanceLoading = available.isLoading();
            attendance = attendanceOffered(available);
        }
        // Cleared first, so an owner found by an earlier rebuild does not survive when the
        // condition below no longer holds.
        m_owner.reset();
        // With an additional branch open, only a branch director is asked about KPI rights;
        // without one, the check runs for whoever is signed in.
        if (!m_openedBranch || m_session->user().isBranchDirector())
            m_owner = w.watch(managesKpiProvider(m_kpi));

        bool catalogLoading = false;
        bool catalogFailed = false;
        std::optional<ManagementAccessCatalog> catalog;
        if (canManageOrganizationDepartments(*m_session)) {
            const auto value = w.watch(managementConfigurationCatalogProvider(ManagementSessionKey{m_session}));
            catalogLoading = value.isLoading();
            catalogFailed = !catalogLoading && value.hasError();
            if (value.hasData())
                catalog = value.value();
        }
        // While the catalogue loads, m_catalog and the stamp stay as they were and the pending
        // flag makes openCatalogEntry() refuse. When loading ends the stamp moves even if the
        // catalogue is equal: cards shown with stamp 3 become stamp 4, and a late press carrying 3
        // is refused.
        if (catalogLoading) {
            m_catalogPending = true;
        } else if (m_catalogPending || catalog != m_catalog) {
            m_catalogPending = false;
            m_catalog = catalog;
            ++m_catalogStamp;
        }

        const bool admin = isCompanyWorkspaceAdmin(*m_session);
        const ManagementAccessCatalog granted = catalog.value_or(ManagementAccessCatalog{});
        const bool branches = granted.organizationBranches && admin;
        const bool departments = granted.organizationDepartments && canManageOrganizationDepartments(*m_session);
        const bool workspace = granted.organizationWorkspaceDepartments && admin;
        const bool kpiTargets = granted.branchKpiTargets;
        const bool rewardRules = granted.branchRewardRules;
        const bool anyCatalogCard = branches || departments || workspace || kpiTargets || rewardRules;

        // Loading is shown only while there is nothing to offer yet. If attendance is still
        // loading but a KPI owner is known, the page already shows its cards and attendance joins
        // them on a later rebuild.
        if ((attendanceLoading || catalogLoading) && !m_owner && !anyCatalogCard && !catalogFailed) {
            body = Body::Loading;
        } else if (!attendance && !m_owner && !anyCatalogCard && !catalogFailed) {
            // A failed catalogue does not end here: it falls through to the cards, where the
            // reload card lets the user ask again.
            body = Body::Unverified;
        } else {
            if (branches)
                cards.push_back(Card::Branches);
            if (departments)
                cards.push_back(Card::Departments);
            departmentsSubtitle = workspace;
            if (workspace)
                cards.push_back(Card::WorkspaceDepartments);
            if (catalogFailed)
                cards.push_back(Card::ReloadCatalog);
            if (attendance)
                cards.push_back(Card::Attendance);
            if (kpiTargets)
                cards.push_back(Card::KpiTargets);
            // A branch director who also has a KPI owner gets the KPI and reward card below
            // instead of this one.
            if (rewardRules && !(m_session->user().isBranchDirector() && m_owner))
                cards.push_back(Card::RewardRules);
            if (m_owner)
                cards.push_back(Card::KpiReward);
        }
    }
    m_cards.setCards(std::move(cards), departmentsSubtitle, m_catalogStamp);
    if (body != m_body)
        m_body = body;
    emit changed();
}

// Reads the providers at the moment of the press instead of relying on what the last rebuild()
// saw.
bool CompanyConfigurationState::inScopeNow(rt::ProviderContainer &c) const
{
    return !m_closed && additionalBranch(c, m_session) == m_openedBranch
        && sameConfigurationScope(m_session, c.read(currentSessionProvider))
        && !knownOffline(c.read(connectivityProvider));
}

// The caller builds the route before these checks; on a refusal it is dropped and nothing is
// pushed. False tells the caller that no page was opened.
bool CompanyConfigurationState::openCatalogEntry(rt::Route route)
{
    rt::ProviderContainer *c = providers();
    if (!c || !inScopeNow(*c) || m_catalogPending)
        return false;
    const auto now = c->read(managementConfigurationCatalogProvider(ManagementSessionKey{m_session}));
    // The catalogue the card was made from, not one read again since.
    if (now.isLoading() || !now.hasData() || now.value() != m_catalog)
        return false;
    pushManagementPage(this, std::move(route));
    return true;
}

// The card value and stamp come from the view, so both are checked before use. The stamp must
// match the list and the catalogue count, otherwise the press belongs to an earlier list.
bool CompanyConfigurationState::open(int value, quint64 stamp)
{
    rt::ProviderContainer *c = providers();
    if (!c || m_body != Body::Cards || stamp != m_cards.stamp() || stamp != m_catalogStamp)
        return false;
    // The range is tested before the cast, and the card must also be in the present list: a valid
    // number for a card that is not offered is refused.
    if (value < 0 || value > int(Card::KpiReward) || !m_cards.cards().contains(Card(value)))
        return false;
    const Card card = Card(value);
    switch (card) {
    case Card::Branches:
        return openCatalogEntry(branchDirectoryRoute(container(), m_session, m_catalog && m_catalog->organizationBranchDirectors));
    case Card::Departments:
        return openCatalogEntry(departmentsRoute(container(), m_session, false));
    case Card::WorkspaceDepartments:
        return openCatalogEntry(departmentsRoute(container(), m_session, true));
    case Card::KpiTargets:
        return openCatalogEntry(branchKpiRoute(container(), m_session));
    case Card::RewardRules:
        return openCatalogEntry(branchRewardRulesRoute(container(), m_session));
    case Card::ReloadCatalog:
        // The scope is not checked again here, since this only asks for a new read. The result
        // comes back through rebuild(), which moves the stamp.
        c->invalidate(managementConfigurationCatalogProvider(ManagementSessionKey{m_session}));
        return true;
    case Card::Attendance:
        // The attendance card opens its own screen.
        return false;
    case Card::KpiReward: {
        // This card does not depend on the catalogue, so a pending catalogue does not block it.
        // Instead the KPI owner is read again and must equal the one the card was made from.
        if (!m_owner || m_closed || !sameConfigurationScope(m_session, c->read(currentSessionProvider))
            || knownOffline(c->read(connectivityProvider)) || c->read(managesKpiProvider(m_kpi)) != m_owner)
            return false;
        pushKpiRewardScreen(this, container(), *m_owner, m_kpi, true);
        return true;
    }
    }
    return false;
}

} // namespace vudar
