#pragma once

// What every KPI reward view checks before it shows or acts: whose data it was opened for, the
// REST client it was opened with, and the rights the live summary of its query states.

#include "core/repositories/kpi_reward_repository.h"
#include "runtime/async_value.h"
#include "runtime/container_handle.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
}

namespace vudar {

// The same repository is the one over the same REST client.
inline bool isSameKpiRepository(const KpiRewardRepository &a, const KpiRewardRepository &b)
{
    return a.client() == b.client();
}

// A KPI view's hold on the container: watches the owner, the repository and the summary of one
// query and calls `changed` after each change; reads them on demand.
class KpiRewardLive {
public:
    KpiRewardLive(QObject *owner, rt::ContainerHandle *handle, KpiRewardQuery query, std::function<void()> changed);
    ~KpiRewardLive();

    rt::ProviderContainer *providers() const;
    const KpiRewardQuery &query() const { return m_query; }
    std::optional<KpiOwner> owner() const;
    std::optional<KpiRewardRepository> repository() const;
    rt::AsyncValue<boost::json::object> summary() const;
    // The summary when it has data and is not loading.
    std::optional<boost::json::object> loadedSummary() const;
    // Stops following the providers for good (the container may go before the view does).
    void release();

private:
    QPointer<rt::ContainerHandle> m_handle;
    KpiRewardQuery m_query;
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
};

} // namespace vudar

Q_DECLARE_METATYPE(vudar::KpiOwner)
Q_DECLARE_METATYPE(vudar::KpiRewardQuery)
