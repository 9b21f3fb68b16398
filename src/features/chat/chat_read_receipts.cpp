// Read receipts: the newest server message whose bubble is fully in view.
#include "features/chat/chat_screen_state.h"

#include "core/providers/feed_providers.h"
#include "features/chat/chat_timeline.h"
#include "runtime/after_next_frame.h"
#include "shared/widgets/lists/chat_list_geometry.h"

#include <QHash>
#include <QQuickWindow>

namespace vudar::chat {

void ChatScreenState::scheduleReadReceipt()
{
    // One waiting callback serves all requests made before it runs.
    if (m_receiptScheduled || m_closed || !m_opened)
        return;
    m_receiptScheduled = true;
    QQuickWindow *window = m_timelineView ? m_timelineView->window() : nullptr;
    // Rows changed just now have to be laid out before their geometry is measured, hence the wait
    // for a frame.
    rt::afterNextFrame(window, this, [this] {
        m_receiptScheduled = false;
        if (!m_closed)
            acknowledgeVisibleMessages(QPointer<ChatScreenState>(this));
    });
}

QCoro::Task<> ChatScreenState::acknowledgeVisibleMessages(QPointer<ChatScreenState> self)
{
    // This reference may be used only up to the await below; afterwards the screen may be gone and
    // `self` is checked again.
    ChatScreenState &s = *self;
    if (s.m_pageBusy || s.m_acknowledging || !s.m_lastPage || !s.m_lastPage->readReceiptSupported || s.m_searching
        || s.m_lifecycle != rt::AppLifecycleState::resumed || !s.routeIsCurrent() || s.locked()
        || !widgets::ChatListGeometry::isSettled(s.m_timelineView))
        co_return;

    QHash<QString, bool> visible;
    widgets::ChatListGeometry::forEachVisible(s.m_timelineView, [&](const QString &id, const QRectF &) { visible.insert(id, true); });
    qint64 best = 0;
    const auto consider = [&](const ChatMessage &m) {
        if (m->direction == MessageDirection::internal)
            return;
        const qint64 number = numericMessageId(m->id);
        if (number > best && visible.contains(m->id))
            best = number;
    };
    // Older messages count only if their own page supported receipts; for the newest page that was
    // checked above.
    for (const ChatMessage &m : s.m_olderMessages)
        if (s.m_olderReceiptIds.contains(m->id))
            consider(m);
    for (const ChatMessage &m : s.m_lastPage->items)
        consider(m);

    const QString through = QString::number(best);
    // With 120 acknowledged, scrolling back to 90 sends nothing. An id already tried waits until a
    // new page or a return to the foreground clears m_attemptedReceipts.
    if (best <= s.m_acknowledgedThrough || s.m_attemptedReceipts.contains(through))
        co_return;
    s.m_attemptedReceipts.insert(through);
    s.m_acknowledging = true;
    const Owner started = s.owner();
    const InboxRepository repository = *s.m_repository;
    std::optional<bool> acknowledged;
    try {
        acknowledged = co_await repository.markReadThrough(started.conversationId, through);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Released before the owner check, since returning with it set would block later receipts.
    self->m_acknowledging = false;
    if (!self->sameOwner(started))
        co_return;
    if (acknowledged && *acknowledged) {
        self->m_acknowledgedThrough = std::max(self->m_acknowledgedThrough, best);
        // The acknowledgement is what clears the unread counts: every inbox list and the
        // dashboard read theirs again.
        if (self->container()) {
            rt::ProviderContainer &c = self->container()->container();
            c.invalidate(conversationsProvider);
            c.invalidate(dashboardProvider);
        }
    } else if (acknowledged && !self->m_refusedReceipts.contains(through)) {
        // A refusal reloads the page once per id: applyPage() clears m_attemptedReceipts, so the
        // id can be tried again, and a second refusal finds it here and stops. A call that threw
        // leaves `acknowledged` empty and reloads nothing.
        self->m_refusedReceipts.insert(through);
        loadPage(self);
    }
    // Newer messages may have come into view while the call was running.
    self->scheduleReadReceipt();
}

} // namespace vudar::chat
