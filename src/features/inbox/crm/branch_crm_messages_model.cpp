/*
 * Feeds the rows of a branch conversation to the chat's message bubble. setMessages swaps the
 * whole list inside a model reset, and setNow moves the moment from which day and time labels are
 * worked out. data() caches nothing: it builds each answer on request from the row's message, its
 * neighbours and that moment, leaving label placement and text layout to the chat's own helpers.
 */
#include "features/inbox/crm/branch_crm_messages_model.h"

#include "core/branch_crm/branch_crm_api.h"
#include "features/chat/chat_timeline.h"

namespace vudar::inbox {

int BranchCrmMessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QList<ChatAttachment> BranchCrmMessagesModel::branchAttachments(const ChatMessage &message)
{
    QList<ChatAttachment> shown;
    // An item needs both a non-empty type and a path BranchCrmApi accepts. Others are dropped
    // silently, so the result may be empty.
    for (const ChatAttachment &attachment : message->mediaItems()) {
        if (attachment.mimeType && !attachment.mimeType->isEmpty() && BranchCrmApi::isAttachmentPath(attachment.mediaUrl))
            shown.append(attachment);
    }
    return shown;
}

QVariant BranchCrmMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const ChatMessage &message = m_messages.at(row);
    // Null stands for a missing neighbour: in a list of three, row 0 gets null and row 1, while
    // row 2 gets row 1 and null. As a lambda it runs only for the text, footer and day roles.
    const auto placement = [&] {
        return chat::timelinePlacement(message, row > 0 ? &m_messages.at(row - 1) : nullptr,
                                       row + 1 < m_messages.size() ? &m_messages.at(row + 1) : nullptr, m_now);
    };
    switch (role) {
    case MessageIdRole:
        return message->id;
    case DirectionRole:
        return message->direction == MessageDirection::inbound ? QStringLiteral("inbound")
               : message->direction == MessageDirection::internal ? QStringLiteral("internal")
                                                                   : QStringLiteral("outbound");
    case TextRole:
        return chat::bubbleTexts(message, placement().timeLabel).text;
    case FooterRole:
        return chat::bubbleTexts(message, placement().timeLabel).footer;
    case DayLabelRole:
        return placement().dayLabel.value_or(QString());
    case CanRetryRole:
    case LocalRole:
        return false;
    case RecoveryLabelRole:
    case ProviderLabelRole:
        return QString();
    case AttachmentsRole: {
        QVariantList items;
        // Counts shown attachments, not media items: if the second of three is filtered out, the
        // third gets index 1. Whoever resolves this index must go through branchAttachments too.
        int position = 0;
        for (const ChatAttachment &attachment : branchAttachments(message)) {
            const MessageMedia media = attachment.media();
            const QString name = attachment.originalName.value_or(QString()).trimmed();
            items.append(QVariantMap{{QStringLiteral("index"), position++},
                                     {QStringLiteral("path"), attachment.mediaUrl},
                                     {QStringLiteral("staged"), false},
                                     {QStringLiteral("mimeType"), attachment.mimeType.value_or(QString())},
                                     {QStringLiteral("kind"), media.name()},
                                     {QStringLiteral("title"), name.isEmpty() ? media.label() : name},
                                     {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Tệp đính kèm") : name},
                                     {QStringLiteral("image"), media == MessageMedia::image}});
        }
        return items;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> BranchCrmMessagesModel::roleNames() const
{
    return chat::ChatMessagesModel::bubbleRoleNames();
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
    // An empty list is skipped because it has no valid first or last index. Only the roles built
    // from placement() depend on the time.
    if (!m_messages.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {TextRole, FooterRole, DayLabelRole});
}

} // namespace vudar::inbox
