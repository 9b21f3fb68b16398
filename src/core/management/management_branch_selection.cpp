/*
 * Ties the chosen branch to the session owner it was made for, and advances a counter when
 * management views must load again. Reads and writes both compare the session's key with the one
 * stored by build, so another owner's session neither sees nor changes the selection.
 */
#include "core/management/management_branch_selection.h"

#include "core/providers/auth_controller.h"
#include "runtime/app_lifecycle.h"

namespace vudar {

std::optional<ManagementOwnerKey> ManagementBranchSelection::key(const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    try {
        return ManagementOwnerKey{session->credentialGeneration(), session->principalNamespace()};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

std::optional<ManagementBranchChoice> ManagementBranchSelection::build(rt::Ref &ref)
{
    // Only the owner key is watched, so the selection survives anything else about the session.
    m_owner = ref.watch(authControllerProvider.select(
        [](const rt::AsyncValue<AuthSessionPtr> &state) { return key(sessionOf(state)); }));
    return std::nullopt;
}

std::optional<ManagementBranchChoice> ManagementBranchSelection::forOwner(const AuthSessionPtr &session) const
{
    const std::optional<ManagementOwnerKey> owner = key(session);
    // Two empty keys would compare equal, so a missing key is refused before the comparison.
    if (!owner || owner != m_owner)
        return std::nullopt;
    return state();
}

void ManagementBranchSelection::select(const AuthSessionPtr &session, std::optional<ManagementBranchChoice> branch)
{
    const std::optional<ManagementOwnerKey> owner = key(session);
    if (!owner || owner != m_owner || !session->user().isBranchDirector())
        return;
    // Ids are compared, not whole choices: going from none to the primary branch gives none both
    // times and leaves the revision alone, while going from additional branch 7 to the primary one
    // moves it.
    const std::optional<qint64> before = additionalManagementBranchId(state());
    setState(branch);
    if (additionalManagementBranchId(branch) != before)
        ref().read(managementAccessRevisionProvider.notifier())->invalidate();
}

std::optional<qint64> additionalManagementBranchId(const std::optional<ManagementBranchChoice> &selection)
{
    if (!selection || selection->primary)
        return std::nullopt;
    return selection->id;
}

qint64 ManagementAccessRevision::build(rt::Ref &)
{
    m_lifecycle = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState state) {
        if (state == rt::AppLifecycleState::resumed && attached())
            setState(this->state() + 1);
    });
    return 0;
}

void ManagementAccessRevision::invalidate()
{
    // Counted before the state moves, so a listener that reacts to the new state already finds the
    // new count.
    ++m_invalidations;
    setState(state() + 1);
}

} // namespace vudar
