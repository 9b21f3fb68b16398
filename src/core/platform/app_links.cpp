/*
 * Filters deep links and passes them on by two routes: the start link is stored once and taken
 * once, later links go straight to the listeners. Both routes go through accepts() first.
 */
#include "core/platform/app_links.h"

#include "core/notifications/push_target.h"

namespace vudar {

rt::Subscription AppLinks::listen(std::function<void(const QUrl &link)> onLink)
{
    return m_links.listen(std::move(onLink));
}

bool AppLinks::setInitialLink(const QUrl &link)
{
    if (m_initialSet || !accepts(link))
        return false;
    m_initialSet = true;
    m_initial = link;
    return true;
}

std::optional<QUrl> AppLinks::takeInitial(bool signIn)
{
    // Asking for the wrong kind leaves the link untaken for its proper handler.
    if (m_initialTaken || !m_initial || isSignInReturn(*m_initial) != signIn)
        return std::nullopt;
    m_initialTaken = true;
    return m_initial;
}

bool AppLinks::deliver(const QUrl &link)
{
    if (!accepts(link))
        return false;
    m_links.add(link);
    return true;
}

bool AppLinks::isSignInReturn(const QUrl &link)
{
    // The sign-in's redirect address is "zovirileads://auth"; the server only adds a query.
    return link.isValid() && link.scheme().compare(u"zovirileads", Qt::CaseInsensitive) == 0
        && link.host().compare(u"auth", Qt::CaseInsensitive) == 0 && link.userInfo().isEmpty() && link.port() == -1
        && (link.path().isEmpty() || link.path() == u"/");
}

bool AppLinks::accepts(const QUrl &link)
{
    // The size is measured on the encoded form, where one accented letter can take six or more
    // bytes.
    if (!link.isValid() || link.isRelative() || link.toEncoded().size() > kMaxLinkBytes)
        return false;
    return isSignInReturn(link) || PushTarget::tryFromUri(link).has_value();
}

namespace {
// A function-local static is built on first use, whatever order other globals are initialised in.
std::shared_ptr<AppLinks> &registered()
{
    static std::shared_ptr<AppLinks> source;
    return source;
}
} // namespace

void AppLinks::setPlatform(std::shared_ptr<AppLinks> source)
{
    registered() = std::move(source);
}

std::shared_ptr<AppLinks> AppLinks::platform()
{
    // The fallback keeps the result from being null before registration.
    static const std::shared_ptr<AppLinks> silent = std::make_shared<AppLinks>();
    return registered() ? registered() : silent;
}

} // namespace vudar
