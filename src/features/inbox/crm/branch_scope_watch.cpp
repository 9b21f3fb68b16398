/*
 * Latches m_closed at the first live scope that differs from the given one; no code here clears
 * it, so a return to the old scope does not reopen the view.
 */
#include "features/inbox/crm/branch_scope_watch.h"

#include "core/branch_crm/branch_crm_variant.h"

namespace vudar::inbox {

QVariantMap BranchScopeWatch::scopeMap() const
{
    return m_scope ? branchCrmScopeToVariant(*m_scope) : QVariantMap();
}

void BranchScopeWatch::setScopeMap(const QVariantMap &scope)
{
    // While watching, writes are ignored, which keeps rebuild() comparing with the scope the view
    // was opened in.
    if (!watching())
        m_scope = branchCrmScopeFromVariant(scope);
}

// Opened without a scope, the view has nothing to show.
void BranchScopeWatch::starting(rt::ProviderContainer &)
{
    if (!m_scope)
        m_closed = true;
}

void BranchScopeWatch::rebuild(rt::ProviderWatcher &w)
{
    if (w.watch(branchCrmScopeProvider) != m_scope)
        m_closed = true;
    emit changed();
}

void BranchScopeWatch::containerGone()
{
    m_closed = true;
    emit changed();
}

} // namespace vudar::inbox
