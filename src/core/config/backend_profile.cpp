#include "core/config/backend_profile.h"

#include "runtime/errors.h"

#include <boost/json/value.hpp>

namespace vudar {

namespace {

// Positive decimal integer without sign or leading zero: ids that change form ("01", "+1") must not
// produce a second namespace for the same principal.
bool isStableId(const QString &text)
{
    if (text.isEmpty() || text.front() < u'1' || text.front() > u'9')
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QUrl address(const QString &scheme, const QString &host, const QString &path)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (!path.isEmpty())
        url.setPath(path);
    return url;
}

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
        return QStringLiteral("erp.vxrp.vn");
    }
    Q_UNREACHABLE();
    return {};
}

QUrl BackendProfile::origin() const
{
    return address(QStringLiteral("https"), host(), QString());
}

QUrl BackendProfile::api() const
{
    return address(QStringLiteral("https"), host(), QStringLiteral("/api/v1"));
}

QUrl BackendProfile::socket() const
{
    return address(QStringLiteral("wss"), host(), QStringLiteral("/api/v1/realtime"));
}

QString BackendProfile::principalNamespace(const QString &workspaceId, const QString &userId) const
{
    if (!isStableId(workspaceId) || !isStableId(userId))
        throw rt::FormatException(QStringLiteral("A stable authenticated principal is required."));
    return key() + u'|' + workspaceId + u'|' + userId;
}

bool BackendProfile::acceptsOrigin(const QUrl &address) const
{
    return address.scheme() == u"https" && address.host() == host() && address.port(443) == 443
        && address.userInfo().isEmpty();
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
    if (!stored || stored->is_null())
        return zoviri;
    if (const boost::json::string *text = stored->if_string())
        return parse(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
    throw rt::FormatException(QStringLiteral("Invalid backend profile."));
}

} // namespace vudar
