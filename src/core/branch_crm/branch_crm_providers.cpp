/*
 * Builds the branch CRM client and the data entries that use it. Each data build first compares
 * the scope in its key with the live scope, then asks a client whose readers repeat that check
 * while the request runs. Lists and photos go through the shared client, whose readers also cover
 * the narrower rights; the dashboard and analytics make a client of their own that knows only the
 * branch scope. Because the scope is watched, a change of scope also rebuilds the entries that
 * depend on it.
 */
#include "core/branch_crm/branch_crm_providers.h"

#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"

namespace vudar {

namespace {

// Reads the settled capabilities, as the scope itself does, so a reload of equal grants keeps it.
template <typename Right>
std::optional<BranchCrmScope> scopeWithRight(rt::Ref &ref, Right right)
{
    // Both values are watched before either is tested, so the build depends on both even when it
    // gives none. The result is the branch scope itself or nothing, which lets a reader's answer
    // be compared with a scope by plain equality.
    const std::optional<BranchCrmScope> scope = ref.watch(branchCrmScopeProvider);
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    if (!scope || !capabilities || !right(*capabilities))
        return std::nullopt;
    return scope;
}

// A reader of `provider` that gives nothing once the build that made it is gone.
template <typename P>
BranchScopeReader liveReader(const rt::Ref &ref, const P &provider)
{
    // The provider is captured by reference, so it must outlive the reader. Those passed in this
    // file are namespace-scope constants; a local or temporary provider would dangle.
    return [ref, &provider]() -> std::optional<BranchCrmScope> {
        if (!ref.mounted())
            return std::nullopt;
        return ref.container().read(provider);
    };
}

// A client whose every reader is the live branch CRM scope, for reads that need no narrower
// right; refused at once when `scope` is not the live one.
std::shared_ptr<const BranchCrmApi> scopedAnalyticsApi(const rt::Ref &ref, const BranchCrmScope &scope)
{
    if (ref.watch(branchCrmScopeProvider) != std::optional<BranchCrmScope>(scope))
        throw BranchCrmApi::scopeFailure();
    const BranchScopeReader reader = liveReader(ref, branchCrmScopeProvider);
    // The same reader fills all four places, so this client does not test the stage, assignment or
    // page staff rights. Do not use it for writes that depend on them.
    return std::make_shared<const BranchCrmApi>(ref.watch(apiClientProvider),
                                                BranchScopeReaders{reader, reader, reader, reader});
}

std::shared_ptr<const BranchCrmApi> scopedClient(const rt::Ref &ref, const BranchCrmScope &scope)
{
    // Watching rather than reading ties the entry to the scope: when the scope changes, the entry
    // is built again and an old key fails here.
    if (ref.watch(branchCrmScopeProvider) != std::optional<BranchCrmScope>(scope))
        throw BranchCrmApi::scopeFailure();
    return ref.watch(branchCrmApiProvider);
}

} // namespace

std::optional<BranchCrmScope> build::branchStageScope(rt::Ref &ref)
{
    return scopeWithRight(ref, [](const MobileCapabilities &c) { return c.branchCrmUpdateLeadStage; });
}

std::optional<BranchCrmScope> build::branchAssignmentScope(rt::Ref &ref)
{
    return scopeWithRight(ref, [](const MobileCapabilities &c) { return c.branchCrmAssignLead; });
}

std::optional<BranchCrmScope> build::branchPageStaffScope(rt::Ref &ref)
{
    return scopeWithRight(ref, [](const MobileCapabilities &c) { return c.branchCrmManagePageStaff; });
}

std::shared_ptr<const BranchCrmApi> build::branchCrmApi(rt::Ref &ref)
{
    // The readers are given by position: current scope, stage, assignment, page staff. They all
    // have the same type, so swapping two would still compile and check one right in place of
    // another.
    return std::make_shared<const BranchCrmApi>(
        ref.watch(apiClientProvider),
        BranchScopeReaders{liveReader(ref, branchCrmScopeProvider), liveReader(ref, branchStageScopeProvider),
                           liveReader(ref, branchAssignmentScopeProvider), liveReader(ref, branchPageStaffScopeProvider)});
}

QCoro::Task<ConversationPage> build::branchInboxPage(rt::Ref ref, BranchInboxPageKey key)
{
    // The shared pointer stays in the coroutine, so the client lives until the answer is in, even
    // if its provider has been rebuilt meanwhile.
    const std::shared_ptr<const BranchCrmApi> api = scopedClient(ref, key.scope);
    ConversationPage page = co_await api->inboxPage(key.scope, key.query);
    co_return page;
}

QCoro::Task<LeadPage> build::branchLeadPage(rt::Ref ref, BranchLeadPageKey key)
{
    const std::shared_ptr<const BranchCrmApi> api = scopedClient(ref, key.scope);
    LeadPage page = co_await api->leadPage(key.scope, key.query);
    co_return page;
}

QCoro::Task<QByteArray> build::branchPhotoBytes(rt::Ref ref, BranchPhotoKey key)
{
    const std::shared_ptr<const BranchCrmApi> api = scopedClient(ref, key.scope);
    // Cancelled with this entry, which stops a stream still running.
    const rt::CancelToken cancel = ref.cancelToken();
    // Only the path and the type are filled in, the two fields readAttachment looks at.
    ChatAttachment attachment;
    attachment.mediaUrl = key.path;
    attachment.mimeType = key.mimeType;
    QByteArray bytes = co_await api->readAttachment(key.scope, std::move(attachment), cancel);
    co_return bytes;
}

QCoro::Task<boost::json::object> build::branchCrmDashboard(rt::Ref ref, BranchCrmDashboardKey key)
{
    const std::shared_ptr<const BranchCrmApi> api = scopedAnalyticsApi(ref, key.scope);
    boost::json::object map = co_await api->dashboard(key.scope, key.days);
    co_return map;
}

QCoro::Task<boost::json::object> build::branchLeadAnalytics(rt::Ref ref, BranchCrmDashboardKey key)
{
    const std::shared_ptr<const BranchCrmApi> api = scopedAnalyticsApi(ref, key.scope);
    boost::json::object map = co_await api->leadAnalytics(key.scope, key.days);
    co_return map;
}

QCoro::Task<boost::json::object> build::branchStaffAnalytics(rt::Ref ref, BranchStaffAnalyticsKey key)
{
    // Refetched only when the right itself changes, not on every reload of the capabilities.
    const bool allowed = ref.watch(settledCapabilitiesProvider.select(
        [](const std::optional<MobileCapabilities> &c) { return c && c->branchCrmStaffAnalytics; }));
    // Tested before a client is made, because the client's readers know only the branch scope and
    // would not notice that this right is missing.
    if (!allowed)
        throw BranchCrmApi::scopeFailure();
    const std::shared_ptr<const BranchCrmApi> api = scopedAnalyticsApi(ref, key.scope);
    boost::json::object map = co_await api->staffAnalytics(key.scope, key.filters);
    co_return map;
}

} // namespace vudar
