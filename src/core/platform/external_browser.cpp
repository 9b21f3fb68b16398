/*
 * Hands the address to QDesktopServices and passes its verdict back unchanged.
 */
#include "core/platform/external_browser.h"

#include <QDesktopServices>

namespace vudar {

ExternalUrlOpener desktopUrlOpener()
{
    return [](const QUrl &address) { return QDesktopServices::openUrl(address); };
}

} // namespace vudar
