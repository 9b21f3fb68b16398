#include "runtime/after_next_frame.h"

#include <QCoreApplication>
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
    // frameSwapped comes from the render thread with the threaded render loop; queue it back.
    QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(callback),
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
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
