/*
 * Turns one enum value into a backend's name, addresses and origin checks. host() feeds origin(),
 * and api(), socket() and both accept checks are built from that, so a changed host reaches all of
 * them together. key() is what parse() compares with and what principalNamespace() puts first, so
 * a session stored under a key that has since been changed would no longer parse.
 */
#include "core/config/backend_profile.h"

#include "runtime/errors.h"

#include <boost/json/value.hpp>

namespace vudar {

namespace {

// Positive decimal integer without sign or leading zero: ids that change form ("01", "+1") must not
// produce a second namespace for the same principal.
bool isStableId(const QString &text)
{
    // The empty test must come first, since front() needs a character. Comparing with u'1' to u'9'
    // keeps out "0" and "007", and also digits of other scripts, which QChar::isDigit would
    // accept.
    if (text.isEmpty() || text.front() < u'1' || text.front() > u'9')
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The profile's origin with another path (and, for the websocket side, the matching ws scheme).
QUrl derived(QUrl origin, bool socket, const QString &path)
{
    // The socket scheme follows the origin's, so a plain http origin gives ws and not wss.
    if (socket)
        origin.setScheme(origin.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    origin.setPath(path);
    return origin;
}

int defaultPort(const QString &scheme)
{
    return scheme == u"https" || scheme == u"wss" ? 443 : 80;
}

// Same scheme, host and port (given or implied by the scheme), and no user information.
bool sameEndpoint(const QUrl &address, const QUrl &expected)
{
    return address.userInfo().isEmpty() && address.scheme() == expected.scheme() && address.host() == expected.host()
        && address.port(defaultPort(address.scheme())) == expected.port(defaultPort(expected.scheme()));
}

#ifdef VUDAR_LOOPBACK_PROFILE
// Test builds only: the fake server on this machine stands in for the company backend.
static_assert(VUDAR_LOOPBACK_PORT > 0 && VUDAR_LOOPBACK_PORT <= 65535);
const QString loopbackHost = QStringLiteral("127.0.0.1");
#endif

} // namespace

QString BackendProfile::key() const
{
    switch (m_id) {
    case Id::zoviri:
        return QStringLiteral("zoviri");
    case Id::company:
        return QStringLiteral("erp-vxrp");
    }
    Q_UNREACHABLE();
    return {};
}

QString BackendProfile::label() const
{
    switch (m_id) {
    case Id::zoviri:
        return QStringLiteral("Tài khoản Zoviri hiện có");
    case Id::company:
        return QStringLiteral("REZ Eroru Ostrel");
    }
    Q_UNREACHABLE();
    return {};
}

QString BackendProfile::host() const
{
    switch (m_id) {
    case Id::zoviri:
        return QStringLiteral("api.zoviri.vn");
    case Id::company:
#ifdef VUDAR_LOOPBACK_PROFILE
        return loopbackHost;
#else
        return QStringLiteral("erp.vxrp.vn");
#endif
    }
    Q_UNREACHABLE();
    return {};
}

QUrl BackendProfile::origin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host());
#ifdef VUDAR_LOOPBACK_PROFILE
    if (m_id == Id::company) {
        url.setScheme(QStringLiteral("http"));
        url.setPort(VUDAR_LOOPBACK_PORT);
    }
#endif
    return url;
}

QUrl BackendProfile::api() const
{
    return derived(origin(), false, QStringLiteral("/api/v1"));
}

QUrl BackendProfile::socket() const
{
    return derived(origin(), true, QStringLiteral("/api/v1/realtime"));
}

QString BackendProfile::principalNamespace(const QString &workspaceId, const QString &userId) const
{
    if (!isStableId(workspaceId) || !isStableId(userId))
        throw rt::FormatException(QStringLiteral("A stable authenticated principal is required."));
    // Both ids are digits by now, so the separator cannot occur inside them: workspace 1 with user
    // 23 gives "1|23", workspace 12 with user 3 gives "12|3".
    return key() + u'|' + workspaceId + u'|' + userId;
}

bool BackendProfile::acceptsOrigin(const QUrl &address) const
{
    return sameEndpoint(address, origin());
}

bool BackendProfile::acceptsSocketOrigin(const QUrl &address) const
{
    return sameEndpoint(address, socket());
}

BackendProfile BackendProfile::parse(const QString &text)
{
    for (const BackendProfile profile : {zoviri, company}) {
        if (profile.key() == text)
            return profile;
    }
    throw rt::FormatException(QStringLiteral("Unknown backend profile."));
}

BackendProfile BackendProfile::forStoredSession(const boost::json::object &map)
{
    const boost::json::value *stored = map.if_contains("backend_profile");
    // Only a missing or null entry falls back to zoviri. An empty text goes on to parse(), matches
    // no key and throws.
    if (!stored || stored->is_null())
        return zoviri;
    if (const boost::json::string *text = stored->if_string())
        return parse(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
    throw rt::FormatException(QStringLiteral("Invalid backend profile."));
}

} // namespace vudar
