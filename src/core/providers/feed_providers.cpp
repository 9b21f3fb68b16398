/*
 * Loads the server data behind the feeds: each function obtains a repository through ref.watch, so
 * a replaced repository runs the feed again, and then awaits a single read. Feeds whose scope
 * depends on the workspace grant also watch that grant before the read. The functions are
 * coroutines that take the ref and their arguments by value, since a reference could dangle once
 * they suspend.
 */
#include "core/providers/feed_providers.h"

#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/repositories/repository_providers.h"

namespace vudar {

namespace {

// Capabilities that are not known count as no grant, so a feed starts with the narrower scope and
// runs again if the grant then arrives.
bool readsWorkspace(const std::optional<MobileCapabilities> &capabilities)
{
    return capabilities && capabilities->viewWorkspace;
}

// Rebuilds the feed only when the grant itself changes, not on every reload of the capabilities.
bool watchWorkspaceGrant(rt::Ref &ref)
{
    // The dependency is recorded on the calling feed's own ref. If a reload changes other
    // capabilities but viewWorkspace stays true, the selected value is equal and the feed is left
    // alone.
    return ref.watch(settledCapabilitiesProvider.select(readsWorkspace));
}

// What the conversation list reads without the workspace grant is the user's own.
QString listScope(bool workspace)
{
    return workspace ? QStringLiteral("workspace") : QStringLiteral("assigned");
}

// The dashboard and the lead analytics.
QString reportScope(bool workspace)
{
    return workspace ? QStringLiteral("workspace") : QStringLiteral("personal");
}

} // namespace

QCoro::Task<ConversationPage> build::conversations(rt::Ref ref, ConversationQuery query)
{
    // The answer is fixed for this run; a later change of the grant starts a new run with the
    // other scope.
    const bool workspace = watchWorkspaceGrant(ref);
    // The repository is a local of the coroutine, so it lives until the awaited read has finished.
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    co_return co_await repository.conversationsPage(std::move(query), listScope(workspace));
}

// Sends no read scope and does not watch the grant, so a changed grant does not reload an open
// conversation's messages.
QCoro::Task<ChatMessagesPage> build::messages(rt::Ref ref, QString conversationId)
{
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    co_return co_await repository.messagesPage(std::move(conversationId));
}

QCoro::Task<QList<ChatMessage>> build::conversationNotes(rt::Ref ref, QString conversationId)
{
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    co_return co_await repository.conversationNotes(std::move(conversationId));
}

QCoro::Task<InboxFilterOptions> build::inboxFilterOptions(rt::Ref ref)
{
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    co_return co_await repository.filterOptions();
}

QCoro::Task<std::vector<boost::json::object>> build::employees(rt::Ref ref)
{
    const InboxRepository repository = ref.watch(inboxRepositoryProvider);
    co_return co_await repository.employees();
}

// The scope comes from the query here, not from the grant: whoever builds the query chooses
// readScope.
QCoro::Task<LeadPage> build::vudar(rt::Ref ref, LeadListQuery query)
{
    const LeadRepository repository = ref.watch(leadRepositoryProvider);
    co_return co_await repository.listPage(query.createdToday, query.phoneFilter, query.readScope, query.search);
}

QCoro::Task<boost::json::object> build::lead360(rt::Ref ref, QString conversationId)
{
    const LeadRepository repository = ref.watch(leadRepositoryProvider);
    co_return co_await repository.lead360(std::move(conversationId));
}

// Without the grant the scope is "personal", not the "assigned" that conversations use; the two
// must not be swapped.
QCoro::Task<DashboardFigures> build::dashboard(rt::Ref ref, int days)
{
    const bool workspace = watchWorkspaceGrant(ref);
    const InsightsRepository repository = ref.watch(insightsRepositoryProvider);
    co_return co_await repository.dashboard(days, reportScope(workspace));
}

QCoro::Task<boost::json::object> build::leadAnalytics(rt::Ref ref, int days)
{
    const bool workspace = watchWorkspaceGrant(ref);
    const InsightsRepository repository = ref.watch(insightsRepositoryProvider);
    co_return co_await repository.leadAnalytics(days, reportScope(workspace));
}

QCoro::Task<boost::json::object> build::staffAnalytics(rt::Ref ref, StaffAnalyticsKey key)
{
    const InsightsRepository repository = ref.watch(insightsRepositoryProvider);
    // The values are passed by position, so their order has to match StaffAnalyticsQuery.
    const StaffAnalyticsQuery query{key.days, key.channelId, key.source, key.userId};
    co_return co_await repository.staffAnalytics(query);
}

QCoro::Task<NotificationFeed> build::notifications(rt::Ref ref)
{
    // Watched, so a new session runs the feed again. A missing session is not stopped here but
    // handed on to the repository as null.
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    // Returns before the repository is watched, so for a branch director this run depends on the
    // session alone.
    if (session && session->user().isBranchDirector())
        co_return NotificationFeed();
    const InsightsRepository repository = ref.watch(insightsRepositoryProvider);
    co_return co_await repository.notifications(session);
}

} // namespace vudar
