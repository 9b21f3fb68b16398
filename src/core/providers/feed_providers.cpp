#include "core/providers/feed_providers.h"

#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/repositories/repository_providers.h"

namespace vudar {

QString feedReadScope(rt::Ref &ref, const QString &narrow)
{
    const std::optional<MobileCapabilities> capabilities = ref.read(verifiedCapabilitiesProvider);
    return capabilities && capabilities->viewWorkspace ? QStringLiteral("workspace") : narrow;
}

QCoro::Task<ConversationPage> build::conversations(rt::Ref ref, ConversationQuery query)
{
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    const QString scope = feedReadScope(ref, QStringLiteral("assigned"));
    ConversationPage page = co_await repository.conversationsPage(std::move(query), scope);
    co_return page;
}

QCoro::Task<LeadPage> build::vudar(rt::Ref ref, LeadListKey key)
{
    const LeadRepository repository = ref.watch(leadRepositoryProvider);
    LeadPage page = co_await repository.listPage(key.createdToday, key.phoneFilter, key.readScope, key.search);
    co_return page;
}

QCoro::Task<DashboardFeed> build::dashboard(rt::Ref ref, int days)
{
    const InsightsRepository repository = ref.watch(insightsRepositoryProvider);
    const QString scope = feedReadScope(ref, QStringLiteral("personal"));
    const DashboardFigures figures = co_await repository.dashboard(days, scope);
    DashboardFeed feed;
    if (const auto *live = std::get_if<boost::json::object>(&figures)) {
        feed.map = *live;
    } else {
        const OfflineDataMap &snapshot = std::get<OfflineDataMap>(figures);
        feed.map = snapshot.object();
        feed.snapshotAt = snapshot.cachedAt();
    }
    co_return feed;
}

QCoro::Task<NotificationFeed> build::notifications(rt::Ref ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (session && session->user().isBranchDirector())
        co_return NotificationFeed();
    const InsightsRepository repository = ref.watch(insightsRepositoryProvider);
    NotificationFeed feed = co_await repository.notifications(session);
    co_return feed;
}

void LeadNavigationController::open(const QString &id)
{
    const QString trimmed = id.trimmed();
    setState(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
}

std::optional<QString> LeadNavigationController::take()
{
    std::optional<QString> id = state();
    if (id)
        setState(std::nullopt);
    return id;
}

std::optional<QString> LeadNavigationController::build(rt::Ref &ref)
{
    ref.watch(activePrincipalProvider);
    return std::nullopt;
}

} // namespace vudar
