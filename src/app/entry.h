#pragma once

// The entry points that the program resolves in data/app.so. Plain C symbols, so that the
// program needs nothing of the library but this header.

#include <cstddef>

class QQuickView;

#define VUDAR_EXPORT __attribute__((visibility("default")))

extern "C" {

// Registers the native plugin called `name`. Returns 0 when it is registered; otherwise
// writes a one-line reason into `error` (at most errorSize bytes, NUL-terminated) and
// returns non-zero.
using VudarRegisterPluginFn = int (*)(const char *name, char *error, std::size_t errorSize);

// Starts the interactive application in `view`. The arguments are UTF-8 and exclude the
// program path. Returns 0 when the root view was created.
using VudarMainFn = int (*)(QQuickView *view, int argc, const char *const *argv);

// Carries out one pending notification action without a window, over the worker channel
// (the program registers its plugin first). Returns 0 once the outcome was reported.
using KvoNotificationActionMainFn = int (*)(int argc, const char *const *argv);

// Hands the app-links plugin a link that reached the program, as UTF-8: the link the program was
// started with (`initial` non-zero, after the plugins are registered and before vudarMain) or one
// that a later start of the program passed on. The application checks it before anything acts on it.
using VudarOpenAppLinkFn = void (*)(const char *link, int initial);

VUDAR_EXPORT int vudarRegisterPlugin(const char *name, char *error, std::size_t errorSize);
VUDAR_EXPORT int vudarMain(QQuickView *view, int argc, const char *const *argv);
VUDAR_EXPORT int kvoNotificationActionMain(int argc, const char *const *argv);
VUDAR_EXPORT void vudarOpenAppLink(const char *link, int initial);
}
