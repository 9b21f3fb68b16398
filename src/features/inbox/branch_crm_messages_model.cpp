/*
 * Presents a list of chat messages to a view through named roles. setMessages() swaps the whole
 * list with a model reset, and data() derives the values on demand from the stored message. Time
 * labels are also relative to m_now, so they stand still until setNow() moves it.
 */
#include "features/inbox/branch_crm_messages_model.h"

#include "core/branch_crm/branch_crm_api.h"
#include "core/utils/vietnam_time.h"

namespace vudar::inbox {

int BranchCrmMessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

// Keeps the attachments that name a MIME type and whose address passes isAttachmentPath(); the
// order of mediaItems() is preserved.
QList<ChatAttachment> BranchCrmMessagesModel::branchAttachments(const ChatMessage &message)
{
    QList<ChatAttachment> shown;
    for (const ChatAttachment &attachment : message->mediaItems()) {
        if (attachment.mimeType && !attachment.mimeType->isEmpty() && BranchCrmApi::isAttachmentPath(attachment.mediaUrl))
            shown.append(attachment);
    }
    return shown;
}

QVariant BranchCrmMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatMessage &message = m_messages.at(index.row());
    switch (role) {
    case MessageIdRole:
        return message->id;
    case OutboundRole:
        // Any direction other than inbound counts as outbound.
        return message->direction != MessageDirection::inbound;
    case TextRole:
        return message->text.value_or(QString());
    case TimeRole:
        return VietnamTime::timelineTime(message->createdAt, m_now);
    case AttachmentsRole: {
        QVariantList items;
        int position = 0;
        for (const ChatAttachment &attachment : branchAttachments(message)) {
            // The index counts the filtered list, not mediaItems(): if the second of three
            // attachments is dropped, the third gets index 1. An index handed back must therefore
            // be looked up in branchAttachments().
            items.append(QVariantMap{{QStringLiteral("index"), position++},
                                     {QStringLiteral("path"), attachment.mediaUrl},
                                     {QStringLiteral("mimeType"), attachment.mimeType.value_or(QString())},
                                     {QStringLiteral("name"), attachment.originalName.value_or(QStringLiteral("Tệp đính kèm"))},
                                     {QStringLiteral("image"), attachment.media() == MessageMedia::image}});
        }
        return items;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> BranchCrmMessagesModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {OutboundRole, "outbound"}, {TextRole, "text"}, {TimeRole, "timeLabel"},
            {AttachmentsRole, "attachments"}};
}

void BranchCrmMessagesModel::setMessages(QList<ChatMessage> messages)
{
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
}

void BranchCrmMessagesModel::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    // Of the roles, TimeRole alone reads m_now. An empty list is skipped because it has no first
    // or last row to name.
    if (!m_messages.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {TimeRole});
}

} // namespace vudar::inbox
