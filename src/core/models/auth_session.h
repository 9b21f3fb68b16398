#pragma once

#include "core/config/backend_profile.h"

#include <QDateTime>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>

namespace vudar {

// The application's coarse role. Stored and written by member name, never by position.
class UserRole {
public:
    enum class Id { admin, director, manager, marketingManager, employee };

    constexpr UserRole(Id id = Id::employee) : m_id(id) {}

    static const UserRole admin;
    static const UserRole director;
    static const UserRole manager;
    static const UserRole marketingManager;
    static const UserRole employee;

    constexpr Id id() const { return m_id; }
    constexpr bool operator==(const UserRole &) const = default;

    // The member name, such as "marketingManager".
    QString name() const;

    // The backend's role text (any JSON value in its text form; nullptr or null reads as ""),
    // trimmed and lower-cased; anything unknown is an employee.
    static UserRole parse(const boost::json::value *value);
    static UserRole parse(const QString &text);
    // The Vietnamese label of a backend role code.
    static QString labelForCode(const QString &code);

private:
    Id m_id;
};

inline constexpr UserRole UserRole::admin{UserRole::Id::admin};
inline constexpr UserRole UserRole::director{UserRole::Id::director};
inline constexpr UserRole UserRole::manager{UserRole::Id::manager};
inline constexpr UserRole UserRole::marketingManager{UserRole::Id::marketingManager};
inline constexpr UserRole UserRole::employee{UserRole::Id::employee};

// The signed-in user as the backend describes it.
struct AppUser {
    QString id;
    QString workspaceId;
    QString name = QStringLiteral("Nhân viên");
    UserRole role = UserRole::employee;
    std::optional<QString> companyRoleCode;
    std::optional<QString> email;
    std::optional<QString> avatarUrl;
    QString presence = QStringLiteral("offline");

    static AppUser fromJson(const boost::json::object &map);
    boost::json::object toJson() const;

    bool isBranchDirector() const;
    QString roleLabel() const;

    bool operator==(const AppUser &) const = default;
};

class AuthSession;
// Sessions are shared, never copied: two handles are the same session only when they point at
// the same object. Whether two sessions are the same login is decided by their identities.
using AuthSessionPtr = std::shared_ptr<const AuthSession>;

// The signed-in session of one user on one backend profile. Immutable; built only from JSON.
class AuthSession {
public:
    AuthSession(const AuthSession &) = delete;
    AuthSession &operator=(const AuthSession &) = delete;

    // Throws rt::FormatException for an unknown or non-text backend_profile and rt::TypeError
    // for a user that is not a map.
    static AuthSessionPtr fromJson(const boost::json::object &map);
    // The same with `user` as it is in place of the map's "user": a user carried over from
    // another session, which its stored form would not give back exactly (a user without a role
    // code reads back with its role as the code).
    static AuthSessionPtr fromJson(const boost::json::object &map, const AppUser &user);
    // Keys in the stored order; the credential generation is always written out, so this
    // throws rt::FormatException for a session that has none and no stable principal.
    boost::json::object toJson() const;

    const QString &accessToken() const { return m_accessToken; }
    const QString &refreshToken() const { return m_refreshToken; }
    // UTC, to the millisecond. No margin is applied here.
    const QDateTime &expiresAt() const { return m_expiresAt; }
    // The microseconds of the given expires_at below its millisecond (0 to 999), kept so that
    // toJson writes the instant as it was given.
    int expiresAtMicroseconds() const { return m_expiresAtMicroseconds; }
    const AppUser &user() const { return m_user; }
    const QString &deviceId() const { return m_deviceId; }
    const BackendProfile &backendProfile() const { return m_backendProfile; }
    bool legacyLocalStorage() const { return m_legacyLocalStorage; }
    const std::optional<QString> &sessionGeneration() const { return m_sessionGeneration; }

    // "profile|workspace|user"; throws rt::FormatException unless both ids are positive integers.
    QString principalNamespace() const;
    // The stored generation, or the SHA-256 of principal, device and access token.
    QString credentialGeneration() const;

private:
    AuthSession() = default;
    static AuthSessionPtr build(const boost::json::object &map, const AppUser *user);

    QString m_accessToken;
    QString m_refreshToken;
    QDateTime m_expiresAt;
    int m_expiresAtMicroseconds = 0;
    AppUser m_user;
    QString m_deviceId;
    BackendProfile m_backendProfile;
    bool m_legacyLocalStorage = false;
    std::optional<QString> m_sessionGeneration;
};

} // namespace vudar
