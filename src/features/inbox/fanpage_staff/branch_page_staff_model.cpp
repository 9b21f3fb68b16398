/*
 * Serves two kinds of rows from one flat list model. The last setter called picks the kind through
 * m_memberRows and empties the other list, and rowCount() and data() follow that flag.
 */
#include "features/inbox/fanpage_staff/branch_page_staff_model.h"

namespace vudar::inbox {

int BranchPageStaffModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    if (parent.isValid())
        return 0;
    return int(m_memberRows ? m_members.size() : m_pages.size());
}

QVariant BranchPageStaffModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (!m_memberRows) {
        const FanpageIdentity &page = m_pages.at(index.row());
        if (role == KeyRole)
            return page.id;
        if (role == NameRole)
            return page.name;
        // A fanpage row answers only key and name; the two right roles give an invalid QVariant.
        return {};
    }
    const PageStaffMember &member = m_members.at(index.row());
    switch (role) {
    case KeyRole:
        return member.id;
    case NameRole:
        return member.name;
    case CanReplyRole:
        return member.canReply;
    case CanManageRole:
        return member.canManage;
    default:
        return {};
    }
}

QHash<int, QByteArray> BranchPageStaffModel::roleNames() const
{
    return {{KeyRole, "key"}, {NameRole, "name"}, {CanReplyRole, "canReply"}, {CanManageRole, "canManage"}};
}

void BranchPageStaffModel::setPages(QList<FanpageIdentity> pages)
{
    beginResetModel();
    m_memberRows = false;
    m_members.clear();
    m_pages = std::move(pages);
    endResetModel();
}

void BranchPageStaffModel::setMembers(QList<PageStaffMember> members)
{
    // The flag and both lists change inside one model reset, so views never read rows of one kind
    // with the count of the other.
    beginResetModel();
    m_memberRows = true;
    m_pages.clear();
    m_members = std::move(members);
    endResetModel();
}

void BranchPageStaffModel::clear()
{
    // m_memberRows stays as it was, so an emptied model keeps its kind of row.
    beginResetModel();
    m_pages.clear();
    m_members.clear();
    endResetModel();
}

} // namespace vudar::inbox
