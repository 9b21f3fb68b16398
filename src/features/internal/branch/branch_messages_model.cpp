/*
 * Exposes the held message cards to QML through named roles and merges each new list into the old
 * one. The merge walks both lists by id and signals removals, insertions and changes separately,
 * so rows present in both keep their delegates. Both lists must descend strictly by id.
 */
#include "features/internal/branch/branch_messages_model.h"

namespace vudar::internal {

int BranchMessagesModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BranchMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const BranchRow &r = m_rows.at(index.row());
    switch (role) {
    case MessageIdRole: return r.messageId;
    case TitleRole: return r.title;
    case BodyRole: return r.body;
    case CardsRole: return r.cards;
    case FilesRole: return r.files;
    case MarkReadRole: return r.markRead;
    case ReplyRole: return r.reply;
    case LongPressRole: return r.longPress;
    case MineRole: return r.mine;
    default: return {};
    }
}

QHash<int, QByteArray> BranchMessagesModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {TitleRole, "title"},       {BodyRole, "body"},
            {CardsRole, "cards"},         {FilesRole, "files"},       {MarkReadRole, "markRead"},
            {ReplyRole, "canReply"},      {LongPressRole, "longPress"}, {MineRole, "mine"}};
}

void BranchMessagesModel::setRows(QList<BranchRow> rows)
{
    // Both lists descend by id: one walk removes the rows that went, inserts the new ones and
    // reports the changed ones, each run at once.
    int i = 0;
    int j = 0;
    // With ids 9, 7, 5 held and 10, 9, 5 given, 10 is inserted at row 0, 9 is kept, 7 is removed
    // from row 2 and 5 is kept.
    while (i < m_rows.size() || j < rows.size()) {
        if (j >= rows.size() || (i < m_rows.size() && m_rows.at(i).id > rows.at(j).id)) {
            int end = i;
            while (end < m_rows.size() && (j >= rows.size() || m_rows.at(end).id > rows.at(j).id))
                ++end;
            beginRemoveRows({}, i, end - 1);
            m_rows.remove(i, end - i);
            endRemoveRows();
        } else if (i >= m_rows.size() || m_rows.at(i).id < rows.at(j).id) {
            int end = j;
            while (end < rows.size() && (i >= m_rows.size() || rows.at(end).id > m_rows.at(i).id))
                ++end;
            beginInsertRows({}, i, i + end - j - 1);
            for (int k = j; k < end; ++k)
                m_rows.insert(i + k - j, rows.at(k));
            endInsertRows();
            // The index skips the rows just inserted, so it points again at the old row they were
            // placed before.
            i += end - j;
            j = end;
        } else {
            // Equal rows emit nothing, so an unchanged poll causes no redraw.
            if (!(m_rows.at(i) == rows.at(j))) {
                m_rows[i] = rows.at(j);
                emit dataChanged(index(i), index(i));
            }
            ++i;
            ++j;
        }
    }
}

} // namespace vudar::internal
