#include "core/repositories/inbox_providers.h"

#include "core/branch_crm/branch_crm_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/repositories/repository_providers.h"

namespace vudar {

QString inboxReadScope(const std::optional<MobileCapabilities> &capabilities)
{
    return capabilities && capabilities->viewWorkspace ? QStringLiteral("workspace") : QStringLiteral("assigned");
}

namespace build {

QCoro::Task<ConversationPage> conversations(rt::Ref ref, ConversationQuery query)
{
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    // Only the scope matters: capabilities that arrive or change without moving it ask nothing again.
    const QString scope = ref.watch(verifiedCapabilitiesProvider.select(inboxReadScope));
    co_return co_await repository.conversationsPage(std::move(query), scope);
}

QCoro::Task<InboxFilterOptions> inboxFilterOptions(rt::Ref ref)
{
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    co_return co_await repository.filterOptions();
}

bool assignmentSettingsAccess(rt::Ref &ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session)
        return false;
    if (session->user().isBranchDirector())
        return ref.watch(branchCrmScopeProvider).has_value();
    const std::optional<MobileCapabilities> capabilities = ref.watch(verifiedCapabilitiesProvider);
    return capabilities && capabilities->manageAutoDistribution;
}

} // namespace build

} // namespace vudar
