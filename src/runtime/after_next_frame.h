#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class QQuickWindow;

namespace vudar::rt {

// Runs `callback` on the GUI thread once `window` has presented its next frame, and asks for
// that frame. It never runs after `context` (when given) or the window is destroyed. Without a
// window it runs on the next event-loop turn.
void afterNextFrame(QQuickWindow *window, std::function<void()> callback);
void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback);

// Completes after the next frame of `window`: true, or false when the window went away first.
QCoro::Task<bool> nextFrame(QPointer<QQuickWindow> window);

} // namespace vudar::rt
