#pragma once

#include "core/models/chat_message.h"
#include "core/models/conversation.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vudar::chat {

// The conversation's loaded history: older pages first (those not also in the first page), then
// the first page with the notes laid over it by id; earliest first, ties kept in that order.
QList<ChatMessage> mergeTimeline(const QList<ChatMessage> &older, const QList<ChatMessage> &page,
                                 const QList<ChatMessage> &notes);

// The messages whose text, lower-cased, contains `query` (already trimmed and lower-cased).
QList<ChatMessage> searchTimeline(const QList<ChatMessage> &timeline, const QString &query);

// A message id read as a decimal integer; 0 for local ids, notes and anything else.
qint64 numericMessageId(const QString &id);

// What a bubble shows of a message.
struct BubbleTexts {
    // Empty when the text is not shown.
    QString text;
    QString deliveryLabel;
    // Time label and delivery label joined by " • ", as far as each applies.
    QString footer;
};
BubbleTexts bubbleTexts(const ChatMessage &message, const std::optional<QString> &timeLabel);

// The row's placement in the timeline: the day separator above it and its time label.
struct TimelinePlacement {
    std::optional<QString> dayLabel;
    std::optional<QString> timeLabel;
    bool operator==(const TimelinePlacement &) const = default;
};
TimelinePlacement timelinePlacement(const ChatMessage &message, const ChatMessage *previous, const ChatMessage *next,
                                    const QDateTime &now);

// The Messenger band's text for a state at `now`.
QString messengerNoticeText(MessengerWindowState state, const std::optional<QDateTime> &expiresAt, const QDateTime &now);

} // namespace vudar::chat
