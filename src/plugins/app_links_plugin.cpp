/*
 * Keeps one AppLinks source for the process and feeds it the links that the parser accepts.
 * registerAppLinks() must run first, because openAppLink() drops links while there is no source.
 */
#include "plugins/app_links_plugin.h"

#include "core/platform/app_links.h"
#include "core/utils/link_text.h"

#include <cstring>
#include <memory>

namespace vudar::plugins {

namespace {
std::shared_ptr<AppLinks> &source()
{
    static std::shared_ptr<AppLinks> registered;
    return registered;
}
} // namespace

void registerAppLinks()
{
    // A repeated call keeps the first source, and with it any link already handed over.
    if (!source()) {
        source() = std::make_shared<AppLinks>();
        AppLinks::setPlatform(source());
    }
}

void openAppLink(const char *link, bool initial)
{
    if (!source() || !link)
        return;
    const std::optional<QUrl> url = parseLinkText(QByteArrayView(link, qsizetype(std::strlen(link))), AppLinks::kMaxLinkBytes);
    if (!url)
        return;
    if (initial)
        source()->setInitialLink(*url);
    else
        source()->deliver(*url);
}

} // namespace vudar::plugins
