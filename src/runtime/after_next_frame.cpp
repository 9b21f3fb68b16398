#include "runtime/after_next_frame.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace vudar::rt {

void afterNextFrame(QQuickWindow *window, std::function<void()> callback)
{
    afterNextFrame(window, window, std::move(callback));
}

void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback)
{
    if (!context)
        context = window ? static_cast<QObject *>(window) : QCoreApplication::instance();
    if (!window) {
        QTimer::singleShot(0, context, std::move(callback));
        return;
    }
    // A frame already on its way (synchronised before this call) would not show what the caller
    // just made, so the frame waited for is the next one synchronised. Both signals come from the
    // render thread with the threaded render loop, the GUI thread blocked during the first; the
    // callback is queued back to it. Both connections go with the window.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, context,
        [window, context, callback = std::move(callback)]() mutable {
            QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(callback),
                             Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    window->update();
}

void afterShown(QQuickItem *item, QObject *context, std::function<void()> callback)
{
    if (!item) {
        afterNextFrame(nullptr, context, std::move(callback));
        return;
    }
    if (QQuickWindow *window = item->window()) {
        afterNextFrame(window, context, std::move(callback));
        return;
    }
    // Not in a window yet (an item made by a loader is placed after it is complete).
    QObject::connect(
        item, &QQuickItem::windowChanged, context ? context : item,
        [item, context, callback = std::move(callback)]() mutable { afterShown(item, context, std::move(callback)); },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

namespace {

struct FrameAwaiter {
    QPointer<QQuickWindow> window;
    bool presented = false;

    bool await_ready() const noexcept { return !window; }
    void await_suspend(std::coroutine_handle<> h)
    {
        // Exactly one of the two fires: the frame, or the window's destruction.
        auto done = std::make_shared<bool>(false);
        auto *guard = new QObject(window);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, guard,
            [this, h, done, guard] {
                if (std::exchange(*done, true))
                    return;
                presented = true;
                guard->deleteLater();
                h.resume();
            },
            Qt::QueuedConnection);
        // Resumed later, not from inside the window's destructor.
        QObject::connect(
            guard, &QObject::destroyed, QCoreApplication::instance(),
            [h, done] {
                if (!std::exchange(*done, true))
                    h.resume();
            },
            Qt::QueuedConnection);
        window->update();
    }
    bool await_resume() const noexcept { return presented; }
};

} // namespace

QCoro::Task<bool> nextFrame(QPointer<QQuickWindow> window)
{
    // A named awaiter: GCC 12 destroys a temporary one in a co_await expression twice.
    FrameAwaiter awaiter{std::move(window)};
    const bool presented = co_await awaiter;
    co_return presented;
}

} // namespace vudar::rt
