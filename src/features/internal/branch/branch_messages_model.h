#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vudar::internal {

// One message card of a branch room as the list draws it; everything here is plain text.
struct BranchRow {
    qint64 id = 0;
    QString messageId;
    QString title;
    // The reply line, the text, the time and the seen count, joined by line breaks.
    QString body;
    // { taskId, label } of each work card shown.
    QVariantList cards;
    // { index, icon, name } of each attachment offered.
    QVariantList files;
    bool markRead = false;
    bool reply = false;
    bool longPress = false;
    bool mine = false;
    bool operator==(const BranchRow &) const = default;
};

// The branch room's merged timeline newest first (row 0 is the newest, as the reversed list
// draws it). A new timeline is merged by id: rows that stay keep their place, so an older page
// or a poll never resets the list.
class BranchMessagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the branch room.")

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        TitleRole,
        BodyRole,
        CardsRole,
        FilesRole,
        MarkReadRole,
        ReplyRole,
        LongPressRole,
        MineRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `rows` strictly descending by id.
    void setRows(QList<BranchRow> rows);
    const BranchRow &at(int row) const { return m_rows.at(row); }

private:
    QList<BranchRow> m_rows;
};

} // namespace vudar::internal
