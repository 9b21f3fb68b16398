#pragma once

#include <QString>
#include <QUrl>
#include <boost/json/object.hpp>

#include <cstddef>
#include <functional>

namespace vudar {

// One of the two backends the client can talk to. Every address is derived from the profile's
// origin, so a profile and its addresses can never disagree. A test build configured with
// VUDAR_LOOPBACK_PROFILE serves the company profile from the fake server on 127.0.0.1 over plain
// HTTP and WS; no other build contains that code.
class BackendProfile {
public:
    enum class Id { zoviri, company };

    constexpr BackendProfile(Id id = Id::zoviri) : m_id(id) {}

    static const BackendProfile zoviri;  // key "zoviri"
    static const BackendProfile company; // key "erp-vxrp"

    constexpr Id id() const { return m_id; }
    constexpr bool operator==(const BackendProfile &) const = default;

    // Wire and storage name: stored in sessions, in storage keys and first in every principal namespace.
    QString key() const;
    // What the sign-in screen shows for the profile.
    QString label() const;
    // Bare host name; HTTPS and secure websockets on port 443.
    QString host() const;

    QUrl origin() const; // https://host
    QUrl api() const;    // https://host/api/v1
    QUrl socket() const; // wss://host/api/v1/realtime

    // "key|workspaceId|userId"; both ids must be positive decimal integers without sign or leading zero.
    // Throws rt::FormatException("A stable authenticated principal is required.").
    QString principalNamespace(const QString &workspaceId, const QString &userId) const;

    // https on this profile's host, port 443 (given or implied), no user information.
    bool acceptsOrigin(const QUrl &address) const;
    // The same for the websocket side: wss on the host, port 443 (given or implied).
    bool acceptsSocketOrigin(const QUrl &address) const;

    // Exact key match; throws rt::FormatException("Unknown backend profile.").
    static BackendProfile parse(const QString &text);
    // Reads "backend_profile": absent or null is zoviri (sessions older than the second backend).
    // Throws rt::FormatException("Invalid backend profile.") for a non-text value.
    static BackendProfile forStoredSession(const boost::json::object &map);

private:
    Id m_id;
};

inline constexpr BackendProfile BackendProfile::zoviri{BackendProfile::Id::zoviri};
inline constexpr BackendProfile BackendProfile::company{BackendProfile::Id::company};

inline size_t qHash(BackendProfile profile, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(profile.id()), seed);
}

} // namespace vudar

template <>
struct std::hash<vudar::BackendProfile> {
    std::size_t operator()(const vudar::BackendProfile &profile) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(profile.id()));
    }
};
