/*
 * Keeps the chat rows newest first and turns a new timeline into the smallest row inserts, moves,
 * removals and role changes, so the view needn't reset. setTimeline drops vanished rows and then
 * merges from the top, while setNewest merges only the first rows and setActions changes one in
 * place. Merging goes through matchingRow to find the row a message continues and replaceRow to
 * report what differs. These steps share m_rows, a map from message id to position, which has to
 * be rebuilt from the first shifted row after a structural change.
 */
#include "features/chat/chat_messages_model.h"

#include <QSet>
#include <QVariantMap>

namespace vudar::chat {

namespace {

// Inbound doubles as the fallback for a value outside the listed cases.
QString directionName(MessageDirection direction)
{
    switch (direction) {
    case MessageDirection::outbound:
        return QStringLiteral("outbound");
    case MessageDirection::internal:
        return QStringLiteral("internal");
    case MessageDirection::inbound:
        break;
    }
    return QStringLiteral("inbound");
}

// The index follows mediaItems() order, because openAttachment uses it to find the item again. A
// name that is blank after trimming gives way to the media label.
QVariantList attachmentsOf(const ChatMessage &message)
{
    QVariantList list;
    const bool staged = message->isLocalCopy();
    int index = 0;
    for (const ChatAttachment &attachment : message->mediaItems()) {
        const MessageMedia media = attachment.media();
        const QString name = attachment.originalName.value_or(QString()).trimmed();
        list.push_back(QVariantMap{{QStringLiteral("index"), index++},
                                   {QStringLiteral("path"), attachment.mediaUrl},
                                   {QStringLiteral("staged"), staged},
                                   {QStringLiteral("kind"), media.name()},
                                   {QStringLiteral("image"), media == MessageMedia::image},
                                   {QStringLiteral("title"), name.isEmpty() ? media.label() : name}});
    }
    return list;
}

} // namespace

ChatMessagesModel::ChatMessagesModel(QObject *parent) : QAbstractListModel(parent) {}

int ChatMessagesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent reports zero.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ChatMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return value(m_items.at(index.row()), role);
}

// Takes a row rather than an index so that replaceRow can compare the old and new values of a
// role.
QVariant ChatMessagesModel::value(const ChatRow &row, int role) const
{
    const ChatMessage &m = row.message;
    switch (role) {
    case MessageIdRole:
        return m->id;
    case DirectionRole:
        return directionName(m->direction);
    case TextRole:
        return bubbleTexts(m, row.placement.timeLabel).text;
    case FooterRole:
        return bubbleTexts(m, row.placement.timeLabel).footer;
    case DayLabelRole:
        return row.placement.dayLabel.value_or(QString());
    case CanRetryRole:
        return row.canRetry;
    case RecoveryLabelRole:
        return row.recoveryLabel;
    case ProviderLabelRole:
        return m->providerCommentState ? m->providerCommentState->label() : QString();
    case AttachmentsRole:
        return attachmentsOf(m);
    case LocalRole:
        return m->isLocalCopy();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessagesModel::roleNames() const
{
    return bubbleRoleNames();
}

QHash<int, QByteArray> ChatMessagesModel::bubbleRoleNames()
{
    return {{MessageIdRole, "messageId"},       {DirectionRole, "direction"},
            {TextRole, "text"},                 {FooterRole, "footer"},
            {DayLabelRole, "dayLabel"},         {CanRetryRole, "canRetry"},
            {RecoveryLabelRole, "recoveryLabel"}, {ProviderLabelRole, "providerLabel"},
            {AttachmentsRole, "attachments"},   {LocalRole, "local"}};
}

// Only overwrites positions. Keys of rows that are gone must be removed by the caller.
void ChatMessagesModel::reindex(int from)
{
    for (int i = from; i < m_items.size(); ++i)
        m_rows.insert(keyOf(m_items.at(i)), i);
}

// Rows before `from` are already placed, so a hit there counts as no match. A message "42" with
// localId "a1" looks for "42" first, then for "local:a1".
int ChatMessagesModel::matchingRow(const ChatMessage &message, int from) const
{
    const int own = m_rows.value(message->id, -1);
    if (own >= from)
        return own;
    if (message->localId && !message->isLocalCopy()) {
        const int optimistic = m_rows.value(QStringLiteral("local:") + *message->localId, -1);
        if (optimistic >= from)
            return optimistic;
    }
    return -1;
}

// Expects rows 0 to i-1 to be final already, so a match can only lie at i or below it and a move
// only goes up.
void ChatMessagesModel::mergeRow(int i, const ChatRow &next)
{
    const int found = matchingRow(next.message, i);
    if (found < 0) {
        beginInsertRows({}, i, i);
        m_items.insert(i, next);
        endInsertRows();
        reindex(i);
        return;
    }
    if (found != i) {
        // Moving row 3 to 1 pushes the old rows 1 and 2 down to 2 and 3, hence the reindex from i.
        beginMoveRows({}, found, found, {}, i);
        m_items.move(found, i);
        endMoveRows();
        reindex(i);
    }
    replaceRow(i, next);
}

void ChatMessagesModel::replaceRow(int i, const ChatRow &next)
{
    const ChatRow previous = m_items.at(i);
    if (previous == next)
        return;
    QList<int> roles;
    // Walks the enum as a contiguous range, so a new role must sit between MessageIdRole and
    // LocalRole or its changes go unreported.
    for (int role = MessageIdRole; role <= LocalRole; ++role)
        if (value(previous, role) != value(next, role))
            roles.push_back(role);
    // When "local:a1" becomes "42", the old key has to go, or rowOf would still find the
    // optimistic id.
    if (keyOf(previous) != keyOf(next))
        m_rows.remove(keyOf(previous));
    m_items[i] = next;
    m_rows.insert(keyOf(next), i);
    // A row can differ in something no role shows. It is stored without a signal, since an empty
    // role list would tell the view that everything changed.
    if (!roles.isEmpty())
        emit dataChanged(index(i), index(i), roles);
}

// Reads the list backwards: for a, b, c, row 0 becomes c, row 1 b and row 2 a. Nothing is removed.
void ChatMessagesModel::setNewest(const QList<ChatRow> &newest)
{
    for (int i = 0; i < newest.size(); ++i)
        mergeRow(i, newest.at(newest.size() - 1 - i));
}

// The row must exist. Editing a copy lets replaceRow see the difference and signal only the
// affected roles.
void ChatMessagesModel::setActions(int row, bool canRetry, const QString &recoveryLabel)
{
    ChatRow next = m_items.at(row);
    next.canRetry = canRetry;
    next.recoveryLabel = recoveryLabel;
    replaceRow(row, next);
}

void ChatMessagesModel::setTimeline(const QList<ChatRow> &timeline)
{
    QList<ChatRow> wanted(timeline.rbegin(), timeline.rend());

    // Rows that no longer appear (neither by id nor confirmed under another id) go first.
    QSet<QString> kept;
    for (const ChatRow &row : wanted) {
        kept.insert(row.message->id);
        // Spares the optimistic row of a confirmed message, so mergeRow can update it in place
        // instead of removing one row and inserting another.
        if (row.message->localId)
            kept.insert(QStringLiteral("local:") + *row.message->localId);
    }
    // Runs from the bottom so that a removal doesn't shift the rows still to be checked.
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        if (kept.contains(keyOf(m_items.at(i))))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.remove(keyOf(m_items.at(i)));
        m_items.removeAt(i);
        endRemoveRows();
        reindex(i);
    }

    for (int i = 0; i < wanted.size(); ++i)
        mergeRow(i, wanted.at(i));
    // Anything left after the wanted rows was matched nowhere (duplicates of one id).
    if (m_items.size() > wanted.size()) {
        beginRemoveRows({}, int(wanted.size()), int(m_items.size()) - 1);
        m_items.resize(wanted.size());
        endRemoveRows();
        // Rebuilt in full because a leftover row may share its id with a kept one, so removing
        // keys one by one could lose the kept row's entry.
        m_rows.clear();
        reindex(0);
    }
}

} // namespace vudar::chat
