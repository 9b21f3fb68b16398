#pragma once

#include "core/models/chat_message.h"
#include "features/chat/chat_messages_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vudar::inbox {

// The messages of a branch CRM conversation, oldest first as the detail lists them, in the roles of
// the chat's bubble (day separators and time labels placed as the chat places them). Only the
// attachments that are branch attachments with a type are offered.
class BranchCrmMessagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the branch CRM detail")

public:
    using enum chat::ChatMessagesModel::Role;

    explicit BranchCrmMessagesModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMessages(QList<ChatMessage> messages);
    void setNow(const QDateTime &now);
    const QList<ChatMessage> &messages() const { return m_messages; }

    // The attachments of a message that the detail may show and open.
    static QList<ChatAttachment> branchAttachments(const ChatMessage &message);

private:
    QList<ChatMessage> m_messages;
    QDateTime m_now;
};

} // namespace vudar::inbox
