/*
 * Works out whose authority covers the fanpage staff of a branch, binds an API client to it and
 * builds the route to the staff page. The client's readers look the authority up through its
 * provider each time they are called, so a client already handed out does not keep working with
 * the scope it started with. The route functions take a scope as given and do not check it.
 */
#include "core/branch_crm/branch_page_staff.h"

#include "core/branch_crm/branch_crm_providers.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"

namespace vudar {

std::optional<BranchCrmScope> build::erpPageStaffAuthority(rt::Ref &ref, qint64 branchId)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session || session->backendProfile() != BackendProfile::company)
        return std::nullopt;
    if (session->user().isBranchDirector()) {
        // A director's answer ends here: with a scope for branch 7, asking for branch 8 gives
        // none, and the administrator rule below is not tried.
        const std::optional<BranchCrmScope> scope = ref.watch(branchPageStaffScopeProvider);
        if (scope && scope->branchId == branchId)
            return scope;
        return std::nullopt;
    }
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    if (session->user().companyRoleCode != QStringLiteral("admin") || !capabilities
        || !capabilities->manageAutoDistribution || branchId <= 0)
        return std::nullopt;
    try {
        return BranchCrmScope{branchId, session->credentialGeneration(), session->principalNamespace()};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

std::shared_ptr<const BranchCrmApi> build::erpPageStaffApi(rt::Ref &ref, qint64 branchId)
{
    // The readers run after this function has returned, so they hold their own copy of the ref and
    // test that it is still mounted before reading through it.
    const rt::Ref live = ref;
    const BranchScopeReader authority = [live, branchId]() -> std::optional<BranchCrmScope> {
        if (!live.mounted())
            return std::nullopt;
        return live.container().read(erpPageStaffAuthorityProvider(branchId));
    };
    // Fills the two middle reader slots, which are matched by position, so that they yield no
    // scope.
    const BranchScopeReader nothing = [] { return std::optional<BranchCrmScope>(); };
    return std::make_shared<const BranchCrmApi>(ref.watch(apiClientProvider),
                                                BranchScopeReaders{authority, nothing, nothing, authority});
}

rt::Route branchPageStaffRoute(rt::ContainerHandle *container, BranchCrmScope scope, std::optional<FanpageIdentity> fanpage)
{
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(container)},
                           {QStringLiteral("scope"), branchCrmScopeToVariant(scope)}};
    // Without a fanpage both keys are left out, not set to empty values.
    if (fanpage) {
        properties.insert(QStringLiteral("initialPageId"), fanpage->id);
        properties.insert(QStringLiteral("initialPageName"), fanpage->name);
    }
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchPageStaffScreen.qml")),
                           std::move(properties), QStringLiteral("branch-crm/page-staff"));
}

rt::Route erpPageStaffScreen(rt::ContainerHandle *container, qint64 fanpageId, QString fanpageName,
                             BranchCrmScope authority)
{
    return branchPageStaffRoute(container, std::move(authority), FanpageIdentity{fanpageId, std::move(fanpageName)});
}

} // namespace vudar
