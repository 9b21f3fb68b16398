#include "features/inbox/crm/branch_scope_watch.h"

#include "core/branch_crm/branch_crm_variant.h"

namespace vudar::inbox {

QVariantMap BranchScopeWatch::scopeMap() const
{
    return m_scope ? branchCrmScopeToVariant(*m_scope) : QVariantMap();
}

void BranchScopeWatch::setScopeMap(const QVariantMap &scope)
{
    if (!m_watcher)
        m_scope = branchCrmScopeFromVariant(scope);
}

void BranchScopeWatch::componentComplete()
{
    if (!m_container || !m_scope) {
        m_closed = true;
        emit changed();
        return;
    }
    connect(m_container, &QObject::destroyed, this, [this] {
        m_closed = true;
        m_watcher.reset();
        emit changed();
    });
    m_watcher = std::make_unique<rt::ProviderWatcher>(m_container->container(), [this](rt::ProviderWatcher &w) {
        if (w.watch(branchCrmScopeProvider) != m_scope)
            m_closed = true;
        emit changed();
    });
    m_watcher->start();
}

} // namespace vudar::inbox
