/*
 * Serves the company room's rows to QML and turns each new timeline into the smallest row signals
 * it can. setRows() walks the old and new lists side by side, matching rows by message id and
 * using internalNewerThan() to decide whether a mismatch is a removal or an insertion. value() is
 * the single place where a role is computed: data() answers from it, and changedRoles() compares
 * two rows through it, so a signal names just the roles whose values differ.
 */
#include "features/internal/company/internal_messages_model.h"

namespace vudar::internal {

// Compares by number first because text order would put "9" ahead of "10". Ids with equal values
// fall back to text, and a message is not newer than itself, which the merge loops rely on to stop
// at a match.
bool internalNewerThan(const InternalMessage &a, const InternalMessage &b)
{
    const qint64 va = internalIdValue(a.id);
    const qint64 vb = internalIdValue(b.id);
    if (va != vb)
        return va > vb;
    return a.id > b.id;
}

InternalMessagesModel::InternalMessagesModel(QObject *parent) : QAbstractListModel(parent) {}

int InternalMessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> InternalMessagesModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"},     {AuthorNameRole, "authorName"}, {AvatarUrlRole, "avatarUrl"},
        {TextRole, "text"},               {RecalledRole, "recalled"},     {MineRole, "mine"},
        {ReplyQuoteRole, "replyQuote"},   {PhotosRole, "photos"},         {FilesRole, "files"},
        {TaskLabelRole, "taskLabel"},     {ReactionsRole, "reactions"},   {FooterRole, "footer"},
        {DayLabelRole, "dayLabel"},       {UnreadDividerRole, "unreadDivider"},
    };
}

// Does not look at recalled. value() hides the photos of a recalled message, so any other caller
// has to make that test itself.
QVariantList InternalMessagesModel::photosOf(const InternalMessage &message)
{
    QVariantList photos;
    for (const InternalAttachment &a : message.attachments)
        if (a.mime.startsWith(QStringLiteral("image/")) && !a.path.isEmpty())
            photos.append(QVariantMap{{QStringLiteral("path"), a.path}, {QStringLiteral("staged"), false}});
    return photos;
}

namespace {

QVariantList filesOf(const InternalMessage &message)
{
    QVariantList files;
    for (int i = 0; i < message.attachments.size(); ++i) {
        const InternalAttachment &a = message.attachments.at(i);
        // Images belong to photosOf(), so an attachment with a path lands in exactly one of the
        // two lists, and one without a path in neither.
        if (a.path.isEmpty() || a.mime.startsWith(QStringLiteral("image/")))
            continue;
        const QString icon = a.mime.startsWith(QStringLiteral("video/"))   ? QStringLiteral("play")
                             : a.mime.startsWith(QStringLiteral("audio/")) ? QStringLiteral("volume")
                                                                           : QStringLiteral("attach");
        // The index is the position among all attachments, not among the files: with an image
        // first and a PDF second, the PDF gets index 1.
        files.append(QVariantMap{{QStringLiteral("index"), i}, {QStringLiteral("name"), a.name}, {QStringLiteral("icon"), icon}});
    }
    return files;
}

QVariantList reactionsOf(const InternalMessage &message)
{
    QVariantList reactions;
    for (const InternalReaction &r : message.reactions)
        reactions.append(QVariantMap{{QStringLiteral("label"), r.emoji + u' ' + QString::number(r.count)},
                                     {QStringLiteral("mine"), r.mine}});
    return reactions;
}

} // namespace

QVariant InternalMessagesModel::value(const InternalRow &row, int role) const
{
    const InternalMessage &m = row.message;
    switch (role) {
    case MessageIdRole:
        return m.id;
    case AuthorNameRole:
        return m.authorName;
    case AvatarUrlRole:
        return row.avatarUrl;
    case TextRole:
        return m.text;
    case RecalledRole:
        return m.recalled;
    case MineRole:
        return row.mine;
    case ReplyQuoteRole:
        return row.replyQuote;
    case PhotosRole:
        return m.recalled ? QVariantList() : photosOf(m);
    case FilesRole:
        return m.recalled ? QVariantList() : filesOf(m);
    case TaskLabelRole:
        return row.taskLabel;
    case ReactionsRole:
        return m.recalled ? QVariantList() : reactionsOf(m);
    case FooterRole:
        return row.footer;
    case DayLabelRole:
        return row.dayLabel;
    case UnreadDividerRole:
        return row.unreadDivider;
    default:
        return {};
    }
}

QVariant InternalMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    return value(m_rows.at(index.row()), role);
}

QList<int> InternalMessagesModel::changedRoles(const InternalRow &before, const InternalRow &after) const
{
    QList<int> roles;
    // Relies on the roles being consecutive, from MessageIdRole to UnreadDividerRole. A role added
    // after the last one would be left out until this bound is moved.
    for (int role = MessageIdRole; role <= UnreadDividerRole; ++role)
        if (value(before, role) != value(after, role))
            roles.append(role);
    return roles;
}

// Both lists must be newest first with no repeated id. From 5, 4, 2 to 6, 5, 2: 6 is inserted at
// row 0, 5 matches, 4 is removed as newer than 2, and 2 matches.
void InternalMessagesModel::setRows(QList<InternalRow> rows)
{
    // Rows before i in the model already equal the new rows before j, so each step only has to
    // settle the next position.
    int i = 0;
    int j = 0;
    while (j < rows.size()) {
        if (i < m_rows.size() && m_rows.at(i).message.id == rows.at(j).message.id) {
            if (!(m_rows.at(i) == rows.at(j))) {
                const QList<int> roles = changedRoles(m_rows.at(i), rows.at(j));
                m_rows[i] = rows.at(j);
                // Rows can differ in a message field that no role exposes. The new row is stored,
                // but the view has nothing to redraw.
                if (!roles.isEmpty())
                    emit dataChanged(index(i), index(i), roles);
            }
            ++i;
            ++j;
            continue;
        }
        if (i < m_rows.size() && internalNewerThan(m_rows.at(i).message, rows.at(j).message)) {
            // A row the new timeline no longer holds.
            int end = i;
            // Extends the removal over all neighbouring stale rows, so they leave under one
            // signal. Afterwards i already points at the row that followed them.
            while (end + 1 < m_rows.size() && internalNewerThan(m_rows.at(end + 1).message, rows.at(j).message))
                ++end;
            beginRemoveRows({}, i, end);
            m_rows.remove(i, end - i + 1);
            endRemoveRows();
            continue;
        }
        // Rows to insert here: every new one newer than the current row (or all, at the end).
        int end = j;
        while (end + 1 < rows.size()
               && (i >= m_rows.size() || internalNewerThan(rows.at(end + 1).message, m_rows.at(i).message)))
            ++end;
        // The last row is inclusive: two new rows at i = 3 are announced as 3 to 4. On a first
        // load the model is empty and the whole timeline goes in as one insert.
        beginInsertRows({}, i, i + (end - j));
        for (int k = j; k <= end; ++k)
            m_rows.insert(i + (k - j), rows.at(k));
        endInsertRows();
        i += end - j + 1;
        j = end + 1;
    }
    // What remains is older than the last new row, or is the entire model when the new list is
    // empty. The test avoids announcing an empty range, which beginRemoveRows() does not allow.
    if (i < m_rows.size()) {
        beginRemoveRows({}, i, int(m_rows.size()) - 1);
        m_rows.resize(i);
        endRemoveRows();
    }
}

} // namespace vudar::internal
