// The screen's own sends on the timeline. A send's pending row appears as soon as it is stored and
// its confirmation takes its place, at the newest end of the timeline, without a page load or a
// pass over the whole timeline. Both are kept over page loads until a page has them: a load that
// began before the send, or that shared such a request, must not take them off the screen.
#include "features/chat/chat_screen_state.h"

#include <algorithm>

namespace vudar::chat {

namespace {

// The same send: the same id, or the same local id.
bool sameSend(const ChatMessage &a, const ChatMessage &b)
{
    return a->id == b->id || (a->localId && b->localId && !a->localId->isEmpty() && *a->localId == *b->localId);
}

// Where a stable sort by time puts a message added after `items`.
qsizetype sortedEnd(const QList<ChatMessage> &items, const ChatMessage &message)
{
    qsizetype at = items.size();
    while (at > 0 && message->createdAt < items.at(at - 1)->createdAt)
        --at;
    return at;
}

// Its copy in `items`, searched from the newest end; -1 when there is none.
qsizetype copyOf(const QList<ChatMessage> &items, const ChatMessage &message)
{
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (sameSend(items.at(i), message))
            return i;
    return -1;
}

} // namespace

void ChatScreenState::showOwnSend(const ChatMessage &message)
{
    if (m_closed)
        return;
    const qsizetype own = copyOf(m_ownSends, message);
    if (own >= 0)
        m_ownSends[own] = message;
    else
        m_ownSends.push_back(message);
    // Without a first page yet, the page takes it in when it comes.
    if (m_lastPage && !placeNewest(message))
        rebuildTimeline();
}

void ChatScreenState::adoptConfirmed(const ChatMessage &message)
{
    if (message->direction != MessageDirection::internal) {
        showOwnSend(message);
        return;
    }
    // A confirmed note belongs with the notes; its pending copy leaves the page.
    const auto pending = [&message](const ChatMessage &m) { return sameSend(m, message); };
    m_ownSends.removeIf(pending);
    if (m_lastPage)
        m_lastPage->items.removeIf(pending);
    const qsizetype listed = copyOf(m_notes, message);
    if (listed >= 0)
        m_notes[listed] = message;
    else
        m_notes.push_back(message);
    rebuildTimeline();
}

bool ChatScreenState::placeNewest(const ChatMessage &message)
{
    QList<ChatMessage> &items = m_lastPage->items;
    qsizetype at = copyOf(items, message);
    if (at >= 0) {
        items[at] = message;
    } else {
        at = sortedEnd(items, message);
        items.insert(at, message);
    }
    // Only the newest end of an unfiltered timeline is updated in place.
    if (!m_searchQuery.isEmpty() || at != items.size() - 1)
        return false;
    qsizetype end = m_timeline.size();
    const qsizetype shown = copyOf(m_timeline, message);
    if (shown >= 0 && shown != end - 1)
        return false;
    if (shown >= 0)
        --end;
    // It must stay last when the timeline is merged again: nothing newer, and no note of its time
    // (notes follow the page's messages of the same time).
    for (qsizetype i = end - 1; i >= 0 && !(m_timeline.at(i)->createdAt < message->createdAt); --i) {
        if (message->createdAt < m_timeline.at(i)->createdAt || copyOf(m_notes, m_timeline.at(i)) >= 0)
            return false;
    }
    if (shown >= 0)
        m_timeline[shown] = message;
    else
        m_timeline.push_back(message);
    m_shown = m_timeline;

    // The newest row, and the one before it, whose time label depends on its successor.
    QList<ChatRow> newest;
    const qsizetype last = m_shown.size() - 1;
    for (qsizetype i = std::max<qsizetype>(0, last - 1); i <= last; ++i) {
        ChatRow row = rowFor(m_shown.at(i));
        row.placement = timelinePlacement(m_shown.at(i), i > 0 ? &m_shown.at(i - 1) : nullptr,
                                          i < last ? &m_shown.at(i + 1) : nullptr, m_now);
        newest.push_back(std::move(row));
    }
    m_model->setNewest(newest);
    if (!m_initialScrollDone) {
        m_initialScrollDone = true;
        emit scrollToLatestRequested();
    }
    return true;
}

void ChatScreenState::keepOwnSends(ChatMessagesPage &page)
{
    QList<ChatMessage> kept;
    for (const ChatMessage &own : std::as_const(m_ownSends)) {
        const qsizetype listed = copyOf(page.items, own);
        // A confirmed send replaces a pending copy that the page read before the confirmation;
        // any other copy in the page is at least as new as ours.
        if (listed >= 0 && (own->isLocalCopy() || !page.items.at(listed)->isLocalCopy()))
            continue;
        // Behind a full page of newer messages it belongs to the older pages.
        if (listed < 0 && page.nextCursor && !page.items.isEmpty() && own->createdAt < page.items.first()->createdAt)
            continue;
        if (listed >= 0)
            page.items.removeAt(listed);
        page.items.insert(sortedEnd(page.items, own), own);
        kept.push_back(own);
    }
    m_ownSends = kept;
}

void ChatScreenState::refreshRowActions()
{
    if (m_closed)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ChatRow &current = m_model->at(row);
        const bool canRetry = retryOffered(current.message);
        const QString label = recoveryLabelFor(current.message);
        if (canRetry != current.canRetry || label != current.recoveryLabel)
            m_model->setActions(row, canRetry, label);
    }
}

} // namespace vudar::chat
