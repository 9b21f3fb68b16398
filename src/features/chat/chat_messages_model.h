#pragma once

#include "core/models/chat_message.h"
#include "features/chat/chat_timeline.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vudar::chat {

// One row as the chat list shows it: the message and what the screen decided about it.
struct ChatRow {
    ChatMessage message;
    TimelinePlacement placement;
    bool canRetry = false;
    // "Khôi phục bản nháp", "Xem tệp đã lưu", "Chọn lại tệp" or empty.
    QString recoveryLabel;

    bool operator==(const ChatRow &other) const
    {
        return message == other.message && placement == other.placement && canRetry == other.canRetry
               && recoveryLabel == other.recoveryLabel;
    }
};

// The shown timeline, newest first (row 0 is the newest, as the reversed list draws it). A new
// timeline is merged into the rows: a confirmed message takes its optimistic row's place, older
// pages arrive as inserted rows at the end, and a changed row reports only its changed roles.
class ChatMessagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the chat screen.")

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        DirectionRole,
        TextRole,
        FooterRole,
        DayLabelRole,
        CanRetryRole,
        RecoveryLabelRole,
        ProviderLabelRole,
        AttachmentsRole,
        LocalRole,
    };
    Q_ENUM(Role)
    // The bubble's roles, which the branch CRM's messages give as well.
    static QHash<int, QByteArray> bubbleRoleNames();

    explicit ChatMessagesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `timeline` earliest first, as the screen computes it.
    void setTimeline(const QList<ChatRow> &timeline);
    // The newest rows of the timeline, earliest first, merged in as setTimeline would; the older
    // rows stay as they are. A send's pending row arrives, and its confirmation takes its place,
    // without a pass over the whole timeline.
    void setNewest(const QList<ChatRow> &newest);
    // The row's actions, as the screen decides them now.
    void setActions(int row, bool canRetry, const QString &recoveryLabel);
    // -1 when the message is not shown.
    int rowOf(const QString &messageId) const { return m_rows.value(messageId, -1); }
    const ChatRow &at(int row) const { return m_items.at(row); }

private:
    QVariant value(const ChatRow &row, int role) const;
    void reindex(int from);
    static QString keyOf(const ChatRow &row) { return row.message->id; }
    // The row an incoming message continues: its own id, or the optimistic row it confirms.
    int matchingRow(const ChatMessage &message, int from) const;
    // Row `i` becomes `next`: inserted, or moved up and updated in the roles that changed.
    void mergeRow(int i, const ChatRow &next);
    void replaceRow(int i, const ChatRow &next);

    QList<ChatRow> m_items;
    QHash<QString, int> m_rows;
};

} // namespace vudar::chat
