/*
 * Declares a list model that holds either fanpages or staff members, with one set of roles for
 * both and whole-list setters that reset it.
 */
#pragma once

#include "core/branch_crm/branch_crm_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vudar::inbox {

// The fanpages of a branch, or one fanpage's staff with their reply right.
class BranchPageStaffModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the fanpage permission screen")

public:
    // The roles start just above Qt::UserRole, clear of Qt's built-in ones.
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, CanReplyRole, CanManageRole };

    explicit BranchPageStaffModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setPages(QList<FanpageIdentity> pages);
    void setMembers(QList<PageStaffMember> members);
    void clear();

    const QList<FanpageIdentity> &pages() const { return m_pages; }
    // Returns a reference into the model that the next setter or clear() changes, so a caller that
    // suspends must take a copy first.
    const QList<PageStaffMember> &members() const { return m_members; }

private:
    // Tells which list the rows come from; the other one is kept empty.
    bool m_memberRows = false;
    QList<FanpageIdentity> m_pages;
    QList<PageStaffMember> m_members;
};

} // namespace vudar::inbox
