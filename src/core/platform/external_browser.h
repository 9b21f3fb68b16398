#pragma once

#include "runtime/provider.h"

#include <QUrl>

#include <functional>

namespace vudar {

// Opens an address in the desktop's browser; false when the desktop reports that it did not.
using ExternalUrlOpener = std::function<bool(const QUrl &)>;

// The desktop's own opener (QDesktopServices); tests override it to see what would be opened.
ExternalUrlOpener desktopUrlOpener();

inline const rt::Provider<ExternalUrlOpener> externalUrlOpenerProvider{[](rt::Ref &) { return desktopUrlOpener(); }};

} // namespace vudar
