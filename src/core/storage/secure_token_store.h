#pragma once

#include "core/config/backend_profile.h"
#include "core/models/auth_session.h"
#include "core/storage/secure_storage.h"
#include "runtime/errors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace vudar {

// A stored session exists but cannot be decoded. It stays stored, so that it can be read again
// once the cause (usually a locked device) is gone.
class SessionStorageUnavailable : public rt::Exception {
public:
    SessionStorageUnavailable();
};

// The pending state of a browser sign-in.
struct PkceState {
    QString state;
    QString verifier;
    bool operator==(const PkceState &) const = default;
};

// Everything secret or identity-bearing that must survive a restart, kept in secure storage:
// the selected profile, each profile's session, the device id, a browser sign-in's PKCE state, a
// pending refresh's attempt id and the record of a moved workspace.
//
// A cheap value: copies and independent instances share the entries, and every session
// operation of one profile, from any instance in the process, runs strictly after the previous
// one, so a read never sees a half-done replacement and two refreshes never interleave their
// read-compare-write steps. Device-id operations have a chain of their own. Nothing here sets a
// time limit; callers bound the operations. Storage failures pass through unchanged. UI thread
// only.
class SecureTokenStore {
public:
    static inline const QString selectedProfileKey = QStringLiteral("zoviri_vudar_selected_profile_v1");
    static inline const QString sessionKey = QStringLiteral("zoviri_vudar_session_v1");
    static inline const QString refreshAttemptKey = QStringLiteral("zoviri_vudar_refresh_attempt_v1");
    static inline const QString deviceIdKey = QStringLiteral("zoviri_vudar_device_id_v1");
    static inline const QString pkceVerifierKey = QStringLiteral("zoviri_vudar_pkce_verifier_v1");
    static inline const QString pkceStateKey = QStringLiteral("zoviri_vudar_pkce_state_v1");
    static inline const QString movedSourcePrincipalKey = QStringLiteral("zoviri_vudar_moved_source_principal_v1");

    explicit SecureTokenStore(std::shared_ptr<SecureStorage> storage = SecureStorage::platform(),
                              BackendProfile profile = BackendProfile::zoviri);

    const std::shared_ptr<SecureStorage> &storage() const { return m_storage; }
    BackendProfile profile() const { return m_profile; }

    // The entry key of a per-profile entry for this store's profile.
    QString profileKey(const QString &entryKey) const;

    // The stored selection (an unknown key reads as none); with no entry, zoviri when this store
    // holds a session.
    QCoro::Task<std::optional<BackendProfile>> selectedProfile() const;
    QCoro::Task<> selectProfile(BackendProfile profile) const;

    // nullptr when there is no session for this profile. Throws SessionStorageUnavailable for an
    // entry that cannot be decoded.
    QCoro::Task<AuthSessionPtr> readSession() const;
    // Throws rt::StateError for a session of another profile (or, on the company profile, of a
    // workspace other than "1"), writing nothing.
    QCoro::Task<> saveSession(AuthSessionPtr session) const;
    // Replaces the stored session (deletes it, with no replacement) only while it is still
    // `expected` (principal, generation, tokens and device).
    QCoro::Task<bool> replaceSessionIfCurrent(AuthSessionPtr expected, AuthSessionPtr replacement) const;
    // The attempt id bound to `session`, kept across repeats of one refresh; none when `session`
    // is no longer the stored one.
    QCoro::Task<std::optional<QString>> refreshAttempt(AuthSessionPtr session) const;
    // Records the moved workspace and deletes the stored session, if it is still `session`.
    QCoro::Task<bool> markWorkspaceMoved(AuthSessionPtr session) const;

    // This installation's id, created on first use; concurrent first calls create one.
    QCoro::Task<QString> readOrCreateDeviceId() const;

    QCoro::Task<> savePkce(QString state, QString verifier) const;
    // None unless both entries exist.
    QCoro::Task<std::optional<PkceState>> readPkce() const;
    QCoro::Task<> clearPkce() const;

    // SHA-256 of the stored session's principal; rt::StateError without one.
    QCoro::Task<QString> stagingNamespace() const;
    // The local database of the current principal, or this profile's anonymous one.
    QCoro::Task<QString> databaseFileName() const;
    // The same name for a session already read (none: the anonymous one); rt::StateError for a
    // session of another profile.
    QString databaseFileNameOf(const AuthSessionPtr &session) const;

private:
    static QCoro::Task<std::optional<BackendProfile>> selectedProfileNow(SecureTokenStore self);
    static QCoro::Task<> selectProfileNow(SecureTokenStore self, BackendProfile profile);
    static QCoro::Task<AuthSessionPtr> readSessionNow(SecureTokenStore self);
    static QCoro::Task<> saveSessionNow(SecureTokenStore self, AuthSessionPtr session);
    static QCoro::Task<bool> replaceNow(SecureTokenStore self, AuthSessionPtr expected, AuthSessionPtr replacement);
    static QCoro::Task<std::optional<QString>> refreshAttemptNow(SecureTokenStore self, AuthSessionPtr session);
    static QCoro::Task<bool> markWorkspaceMovedNow(SecureTokenStore self, AuthSessionPtr session);
    static QCoro::Task<QString> deviceIdNow(SecureTokenStore self);
    static QCoro::Task<> savePkceNow(SecureTokenStore self, QString state, QString verifier);
    static QCoro::Task<std::optional<PkceState>> readPkceNow(SecureTokenStore self);
    static QCoro::Task<> clearPkceNow(SecureTokenStore self);
    static QCoro::Task<QString> stagingNamespaceNow(SecureTokenStore self);
    static QCoro::Task<QString> databaseFileNameNow(SecureTokenStore self);

    std::shared_ptr<SecureStorage> m_storage;
    BackendProfile m_profile;
};

} // namespace vudar
