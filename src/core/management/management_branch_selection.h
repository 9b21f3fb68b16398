#pragma once

// The management branch a branch director works in, and the revision that makes management views
// load again and re-check their rights. Both are shared by every management screen.

#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QString>

#include <optional>

namespace vudar {

struct ManagementBranchChoice {
    qint64 id = 0;
    QString name;
    // An additional branch is one that is not primary.
    bool primary = false;
    bool operator==(const ManagementBranchChoice &) const = default;
};

// Whose selection it is: a sign-in (its credential generation) of one principal.
struct ManagementOwnerKey {
    QString generation;
    QString principal;
    bool operator==(const ManagementOwnerKey &) const = default;
};

// The selected branch, or none. It starts empty for each owner key: a sign-out, another account or
// a new credential generation clears it, a token refresh that keeps the generation does not.
class ManagementBranchSelection : public rt::ProviderNotifier<std::optional<ManagementBranchChoice>> {
public:
    // None for no session, or one without a stable principal.
    static std::optional<ManagementOwnerKey> key(const AuthSessionPtr &session);

    // The selection when it belongs to this session's owner, else none.
    std::optional<ManagementBranchChoice> forOwner(const AuthSessionPtr &session) const;
    // Only for the owner's session, and only a branch director's; a change of the additional
    // branch moves the access revision.
    void select(const AuthSessionPtr &session, std::optional<ManagementBranchChoice> branch);

    const std::optional<ManagementOwnerKey> &ownerKey() const { return m_owner; }

protected:
    std::optional<ManagementBranchChoice> build(rt::Ref &ref) override;

private:
    std::optional<ManagementOwnerKey> m_owner;
};

// The selection's id when it is an additional (not primary) branch.
std::optional<qint64> additionalManagementBranchId(const std::optional<ManagementBranchChoice> &selection);

inline const rt::NotifierProvider<ManagementBranchSelection> managementBranchSelectionProvider;

// A counter that only grows: every return of the application to the foreground and every explicit
// invalidation move it, and management views that watch it load again. Released when unwatched;
// a new one starts at 0.
class ManagementAccessRevision : public rt::ProviderNotifier<qint64> {
public:
    void invalidate();
    // Explicit invalidations only, not returns to the foreground.
    qint64 invalidations() const { return m_invalidations; }

protected:
    qint64 build(rt::Ref &ref) override;

private:
    rt::Subscription m_lifecycle;
    qint64 m_invalidations = 0;
};

inline const auto managementAccessRevisionProvider = rt::NotifierProvider<ManagementAccessRevision>().autoDispose();

} // namespace vudar
