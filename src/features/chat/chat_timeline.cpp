/*
 * Turns loaded messages into the order and the texts that the chat list shows. The functions hold
 * no state between calls, and the caller passes in the current time where a text depends on it.
 * mergeTimeline builds the full list and searchTimeline narrows it. For each row,
 * timelinePlacement compares the message with its neighbours, and the time label it yields can be
 * passed to bubbleTexts for the footer. Days and times are worked out through VietnamTime, so day
 * breaks do not follow the device's time zone.
 */
#include "features/chat/chat_timeline.h"

#include "core/utils/vietnam_time.h"

#include <QHash>

#include <algorithm>

namespace vudar::chat {

QList<ChatMessage> mergeTimeline(const QList<ChatMessage> &older, const QList<ChatMessage> &page,
                                 const QList<ChatMessage> &notes)
{
    QList<ChatMessage> current;
    QHash<QString, qsizetype> at;
    const auto put = [&](const ChatMessage &message) {
        const auto found = at.constFind(message->id);
        if (found != at.constEnd()) {
            // Replaces in place, so the message keeps its position, which decides the order among
            // equal times. Page [1, 2] with notes [2', 3] becomes [1, 2', 3].
            current[*found] = message;
            return;
        }
        at.insert(message->id, current.size());
        current.push_back(message);
    };
    for (const ChatMessage &message : page)
        put(message);
    for (const ChatMessage &note : notes)
        put(note);

    QList<ChatMessage> timeline;
    timeline.reserve(older.size() + current.size());
    // Where an id is in both lists, the copy from the page or the notes is kept and the older one
    // dropped.
    for (const ChatMessage &message : older)
        if (!at.contains(message->id))
            timeline.push_back(message);
    timeline.append(current);
    // Must be a stable sort: an ordinary one could swap messages with the same createdAt from one
    // rebuild to the next.
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const ChatMessage &a, const ChatMessage &b) { return a->createdAt < b->createdAt; });
    return timeline;
}

QList<ChatMessage> searchTimeline(const QList<ChatMessage> &timeline, const QString &query)
{
    // An empty query keeps everything, including messages without text, which a real query can
    // never match.
    if (query.isEmpty())
        return timeline;
    QList<ChatMessage> shown;
    for (const ChatMessage &message : timeline)
        if (message->text && message->text->toLower().contains(query))
            shown.push_back(message);
    return shown;
}

qint64 numericMessageId(const QString &id)
{
    // Eighteen digits always fit in a qint64, so the conversion below cannot overflow; an id of 19
    // digits gives 0.
    if (id.isEmpty() || id.size() > 18)
        return 0;
    // Only ASCII digits pass, so "-5" and " 5" give 0 instead of being parsed.
    for (const QChar c : id)
        if (c < u'0' || c > u'9')
            return 0;
    return id.toLongLong();
}

namespace {

std::optional<QString> deliveryLabel(const ChatMessage &message)
{
    // A window refusal is tested before the status, so it reads as an expired window and not as a
    // plain "failed". Other refusal states fall through to the status, and an unrecognised status
    // gets no label.
    if (const auto refused = message->messengerWindowFailure()) {
        if (*refused == MessengerWindowState::expired)
            return QStringLiteral("Hết hạn gửi Messenger");
        if (*refused == MessengerWindowState::unknown)
            return QStringLiteral("Chưa xác minh được hạn gửi Messenger");
    }
    const QString &status = message->deliveryStatus;
    if (status == u"sending")
        return QStringLiteral("Đang gửi");
    if (status == u"queued" || status == u"pending")
        return QStringLiteral("Đang chờ gửi");
    if (status == u"sent")
        return QStringLiteral("Đã gửi");
    if (status == u"delivered")
        return QStringLiteral("Đã đến");
    if (status == u"read")
        return QStringLiteral("Đã xem");
    if (status == u"failed")
        return QStringLiteral("Chưa gửi được");
    if (status == u"unknown_delivery")
        return QStringLiteral("Chưa rõ kết quả; chưa tự gửi lại");
    return std::nullopt;
}

} // namespace

BubbleTexts bubbleTexts(const ChatMessage &message, const std::optional<QString> &timeLabel)
{
    BubbleTexts texts;
    const QString text = message->text.value_or(QString()).trimmed();
    const QList<ChatAttachment> attachments = message->mediaItems();
    const std::optional<MessageMedia> placeholder = MessageMedia::fromPlaceholder(text);
    bool shown = !text.isEmpty();
    // Beside attachments, text that merely stands for the file is hidden. "cv.pdf" with an
    // attachment of that name is dropped, while "My cv" stays. Without attachments a placeholder
    // is shown by its label.
    if (shown && !attachments.isEmpty()) {
        shown = !placeholder && std::none_of(attachments.begin(), attachments.end(), [&](const ChatAttachment &a) {
            return a.originalName.value_or(QString()).trimmed() == text || a.mediaUrl == text;
        });
    }
    if (shown)
        texts.text = placeholder ? placeholder->label() : text;

    const std::optional<QString> delivery = deliveryLabel(message);
    texts.deliveryLabel = delivery.value_or(QString());
    QStringList footer;
    if (timeLabel)
        footer << *timeLabel;
    // Inbound messages show no delivery state in the footer unless the outcome is unknown. The
    // separate deliveryLabel field is filled for both directions.
    if (delivery && (message->direction == MessageDirection::outbound || message->deliveryStatus == u"unknown_delivery"))
        footer << *delivery;
    texts.footer = footer.join(QStringLiteral(" • "));
    return texts;
}

TimelinePlacement timelinePlacement(const ChatMessage &message, const ChatMessage *previous, const ChatMessage *next,
                                    const QDateTime &now)
{
    TimelinePlacement placement;
    const QDateTime day = VietnamTime::calendarDay(message->createdAt);
    if (!previous || VietnamTime::calendarDay((*previous)->createdAt) != day)
        placement.dayLabel = VietnamTime::dayLabel(message->createdAt, now);
    const QString label = VietnamTime::timelineTime(message->createdAt, now);
    // The time goes on the last message of a run with equal labels. For 10:05, 10:05 and 10:06 on
    // one day, the second and third carry a time. Comparing the day as well keeps a run from
    // crossing midnight.
    const bool sameRun = next && VietnamTime::calendarDay((*next)->createdAt) == day
                         && VietnamTime::timelineTime((*next)->createdAt, now) == label;
    if (!sameRun)
        placement.timeLabel = label;
    return placement;
}

QString messengerNoticeText(MessengerWindowState state, const std::optional<QDateTime> &expiresAt, const QDateTime &now)
{
    if (state == MessengerWindowState::open)
        return QStringLiteral("Hạn gửi Messenger · ")
               + (expiresAt ? VietnamTime::format(*expiresAt, QStringLiteral("HH:mm dd/MM")) : QString());
    if (state == MessengerWindowState::expiring) {
        // Whole minutes, rounded down: 150 seconds give 2, while 59 seconds give 0 and so the
        // "under 1 minute" text. A missing or past expiry ends there too.
        const qint64 minutes = expiresAt ? now.secsTo(*expiresAt) / 60 : 0;
        return QStringLiteral("Messenger sắp hết hạn · ")
               + (minutes > 0 ? QStringLiteral("còn %1 phút").arg(minutes) : QStringLiteral("còn dưới 1 phút"));
    }
    if (state == MessengerWindowState::expired)
        return QStringLiteral("Hết hạn gửi Messenger. Khách cần nhắn lại để mở hạn gửi mới.");
    return QStringLiteral("Chưa xác minh được hạn gửi Messenger.");
}

} // namespace vudar::chat
