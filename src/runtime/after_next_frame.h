#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace vudar::rt {

// Runs `callback` on the GUI thread once `window` has presented the next frame synchronised
// after this call, and asks for that frame. It never runs after `context` (when given) or the
// window is destroyed. Without a window it runs on the next event-loop turn.
void afterNextFrame(QQuickWindow *window, std::function<void()> callback);
void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback);

// Runs `callback` once a frame that draws `item` has been presented: the next frame of its
// window, or of the window it is placed in later. Never after `context` is destroyed.
void afterShown(QQuickItem *item, QObject *context, std::function<void()> callback);

// Completes after the next frame of `window`: true, or false when the window went away first.
QCoro::Task<bool> nextFrame(QPointer<QQuickWindow> window);

} // namespace vudar::rt
