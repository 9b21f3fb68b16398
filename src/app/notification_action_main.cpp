/*
 * Runs the asynchronous take, handle and report sequence from synchronous code, by wrapping its
 * coroutine in one that records the outcome and stops a local event loop.
 */
#include "app/notification_action_main.h"

#include "runtime/method_channel.h"

#include <QEventLoop>

#include <cstdio>
#include <exception>
#include <memory>

namespace vudar::app {

namespace {

struct Outcome {
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<void> runToEnd(NotificationActionContext context, std::shared_ptr<Outcome> outcome, QEventLoop *loop)
{
    // Nobody awaits this task, so an exception has to be stored here for the caller to see it.
    try {
        co_await notificationActionMain(std::move(context));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

} // namespace

QCoro::Task<void> notificationActionMain(NotificationActionContext context)
{
    const rt::MethodChannel channel(kNotificationActionWorkerChannel);
    const QVariant pending = co_await channel.invoke(QStringLiteral("takeAction"));
    bool carriedOut = false;
    // An answer that is not a map holds no action to run: the handler is skipped and false is
    // reported.
    if (pending.typeId() == QMetaType::QVariantMap)
        carriedOut = co_await handleConversationNativeAction(pending.toMap(), std::move(context));
    co_await channel.invoke(QStringLiteral("finishAction"), carriedOut);
}

int runNotificationActionMain(NotificationActionContext context)
{
    QEventLoop loop;
    auto outcome = std::make_shared<Outcome>();
    runToEnd(std::move(context), outcome, &loop);
    // The coroutine may finish before it ever suspends. Its quit() then came before exec() and has
    // no effect, so entering the loop would wait for ever.
    if (!outcome->done)
        loop.exec();
    if (!outcome->error)
        return 0;
    try {
        std::rethrow_exception(outcome->error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vudar: the notification action failed: %s\n", e.what());
    } catch (...) {
        std::fputs("vudar: the notification action failed\n", stderr);
    }
    return 1;
}

} // namespace vudar::app
