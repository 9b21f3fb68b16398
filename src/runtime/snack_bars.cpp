/*
 * Runs a queue of messages of which at most one is current, with a single timer that closes it.
 * Calls that end the current bar go through close(), which reports the reason and then lets
 * showNext() promote the front of the queue or announce that nothing is showing. Bars count as
 * informational only when they have neither a label nor a callback.
 */
#include "runtime/snack_bars.h"

#include "runtime/host_link.h"

#include <QJSEngine>
#include <QPointer>

namespace vudar::rt {

SnackBars::SnackBars(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { close(ClosedReason::Timeout); });
}

SnackBars::~SnackBars() = default;

SnackBars::Id SnackBars::show(QString text, std::chrono::milliseconds duration, QString actionLabel,
                              std::function<void()> onAction)
{
    // Ids start at 1, which leaves 0 free for currentId() to mean no bar.
    const Id id = m_nextId++;
    // A newer outcome replaces the older ones that only inform: those still queued are dropped
    // and one showing closes, so the latest shows at once. Bars with an action wait their turn.
    const auto before = m_queue.size();
    std::erase_if(m_queue, [](const Bar &b) { return !b.onAction && b.actionLabel.isEmpty(); });
    m_queue.push_back(Bar{id, std::move(text), duration, std::move(actionLabel), std::move(onAction)});
    if (m_current && !m_current->onAction && m_current->actionLabel.isEmpty()) {
        close(ClosedReason::Hidden);
        return id;
    }
    // The size can stay the same: behind a bar with an action, one queued informational bar is
    // dropped and the new one added, 1 to 0 to 1, and no signal is sent.
    if (m_current) {
        if (m_queue.size() != before)
            emit queuedChanged();
    } else {
        showNext();
    }
    return id;
}

void SnackBars::hide(Id id)
{
    if (m_current && m_current->id == id) {
        close(ClosedReason::Hidden);
        return;
    }
    const auto before = m_queue.size();
    std::erase_if(m_queue, [id](const Bar &b) { return b.id == id; });
    if (m_queue.size() != before)
        emit queuedChanged();
}

void SnackBars::hideCurrent()
{
    if (m_current)
        close(ClosedReason::Hidden);
}

void SnackBars::clear()
{
    if (!m_queue.empty()) {
        m_queue.clear();
        emit queuedChanged();
    }
    hideCurrent();
}

void SnackBars::triggerAction()
{
    if (!m_current)
        return;
    // Close first: the action may show another bar, which then queues behind nothing.
    auto action = std::move(m_current->onAction);
    // close() destroys the current bar, so its callback had to be moved out beforehand.
    close(ClosedReason::Action);
    if (action)
        action();
}

void SnackBars::dismiss()
{
    if (m_current)
        close(ClosedReason::Dismissed);
}

// Needs a current bar, since the id is read without a check; callers test m_current first, and the
// single-shot timer runs only for a bar.
void SnackBars::close(ClosedReason reason)
{
    m_timer.stop();
    const Id id = m_current->id;
    m_current.reset();
    emit closed(id, reason);
    showNext();
}

void SnackBars::showNext()
{
    if (m_queue.empty()) {
        emit currentChanged();
        return;
    }
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_timer.start(m_current->duration);
    emit queuedChanged();
    emit currentChanged();
}

quint64 SnackBars::showText(const QString &text, int durationMs, const QString &actionLabel, const QJSValue &onAction)
{
    std::function<void()> action;
    if (onAction.isCallable()) {
        // The bar may outlive the script engine; the callback is then skipped.
        QPointer<QJSEngine> engine = qjsEngine(this);
        action = [engine, onAction]() mutable {
            if (engine)
                onAction.call();
        };
    }
    return show(text, std::chrono::milliseconds(durationMs), actionLabel, std::move(action));
}

SnackBars *SnackBars::of(const QObject *object)
{
    const auto *link = HostLink::nearest(object, [](const HostLink &l) { return l.snackBars() != nullptr; });
    return link ? link->snackBars() : nullptr;
}

} // namespace vudar::rt
