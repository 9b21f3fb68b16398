/*
 * Keeps a reward view in step with its owner, repository and one query's summary. The constructor
 * starts a watcher on the three providers, while the getters read current values on demand through
 * providers(). Once released, or once the handle is destroyed, it stays empty for good.
 */
#include "features/dashboard/kpi/kpi_reward_live.h"

#include "core/repositories/kpi_reward_providers.h"
#include "runtime/provider.h"
#include "runtime/provider_watcher.h"

namespace vudar {

KpiRewardLive::KpiRewardLive(QObject *owner, rt::ContainerHandle *handle, KpiRewardQuery query,
                             std::function<void()> changed)
    : m_handle(handle), m_query(std::move(query))
{
    if (!m_handle)
        return;
    // The watcher refers to the container, so it is dropped as soon as the handle is destroyed.
    QObject::connect(m_handle, &QObject::destroyed, owner, [this] { m_watcher.reset(); });
    // The first run only registers the watches. Skipping `changed` there keeps the callback from
    // reaching an owner that is still being constructed.
    m_watcher = std::make_unique<rt::ProviderWatcher>(m_handle->container(), [this, changed, first = std::make_shared<bool>(true)](rt::ProviderWatcher &w) {
        w.watch(kpiRewardOwnerProvider);
        w.watch(kpiRewardRepositoryProvider);
        w.watch(kpiRewardSummaryProvider(m_query));
        if (*first)
            *first = false;
        else if (changed)
            changed();
    });
    m_watcher->start();
}

KpiRewardLive::~KpiRewardLive() = default;

void KpiRewardLive::release()
{
    m_watcher.reset();
    m_handle = nullptr;
}

rt::ProviderContainer *KpiRewardLive::providers() const
{
    // Both are needed: the watcher is gone after release(), and the handle may be null from the
    // start.
    return m_handle && m_watcher ? &m_handle->container() : nullptr;
}

std::optional<KpiOwner> KpiRewardLive::owner() const
{
    rt::ProviderContainer *c = providers();
    if (!c)
        return std::nullopt;
    return c->read(kpiRewardOwnerProvider);
}

std::optional<KpiRewardRepository> KpiRewardLive::repository() const
{
    rt::ProviderContainer *c = providers();
    if (!c)
        return std::nullopt;
    return c->read(kpiRewardRepositoryProvider);
}

rt::AsyncValue<boost::json::object> KpiRewardLive::summary() const
{
    rt::ProviderContainer *c = providers();
    // Without a container the summary reads as loading, not as an error, so loadedSummary() gives
    // nothing.
    if (!c)
        return rt::AsyncValue<boost::json::object>::loading();
    return c->read(kpiRewardSummaryProvider(m_query));
}

std::optional<boost::json::object> KpiRewardLive::loadedSummary() const
{
    const rt::AsyncValue<boost::json::object> value = summary();
    if (!value.hasData())
        return std::nullopt;
    return value.value();
}

} // namespace vudar
