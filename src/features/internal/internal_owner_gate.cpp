#include "features/internal/internal_owner_gate.h"

#include "core/internal/internal_access.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "features/internal/tasks/internal_task_sheets.h"

namespace vudar::internal {

void InternalOwnerGateState::setSessionValue(const QVariant &value)
{
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void InternalOwnerGateState::setContext(QObject *context)
{
    if (watching() || m_context == context)
        return;
    m_context = context;
    const auto *task = qobject_cast<InternalTaskContext *>(context);
    m_scope = task && task->transport() ? task->transport()->scope() : nullptr;
    emit changed();
}

void InternalOwnerGateState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = sessionOf(w.watch(authControllerProvider));
    const bool sameOwner = current && isSameInternalOwner(m_session, current);
    const bool hasState = w.read(authControllerProvider).hasValue();
    // A value with another owner; none while the state has no data is no change yet.
    if (hasState && !sameOwner)
        m_locked = true;
    bool right = false;
    if (m_scope) {
        // A branch right may drop for a moment (a capability re-read after a refused write): the
        // sheet, and its edits, come back when it holds again.
        right = w.watch(*m_scope);
    } else {
        const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
        if (capabilities && !companyRoomAllowed(capabilities))
            m_locked = true;
        right = companyRoomAllowed(capabilities);
    }
    const bool shown = !m_locked && sameOwner && right;
    m_shown = shown;
    emit changed();
}

} // namespace vudar::internal
