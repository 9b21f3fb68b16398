#pragma once

#include "core/internal/internal_models.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vudar::internal {

// One bubble of the company room as the list draws it; everything here is plain text.
struct InternalRow {
    InternalMessage message;
    bool mine = false;
    // "" when the message replies to nothing; otherwise the one-line quote.
    QString replyQuote;
    // Of the task made from this message: its title, " · " and its status; "" without one.
    QString taskLabel;
    QString footer;
    // "" unless a day header stands above this message.
    QString dayLabel;
    bool unreadDivider = false;
    QString avatarUrl;

    bool operator==(const InternalRow &) const = default;
};

// The room's timeline newest first (row 0 is the newest, as the reversed list draws it). A new
// timeline is merged: rows keep their place, older pages are appended, a changed message
// reports only its roles, so a poll never resets the list.
class InternalMessagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the company room.")

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        AuthorNameRole,
        AvatarUrlRole,
        TextRole,
        RecalledRole,
        MineRole,
        ReplyQuoteRole,
        PhotosRole,
        FilesRole,
        TaskLabelRole,
        ReactionsRole,
        FooterRole,
        DayLabelRole,
        UnreadDividerRole,
    };
    Q_ENUM(Role)

    explicit InternalMessagesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `rows` newest first, ordered as the room orders its ids.
    void setRows(QList<InternalRow> rows);
    const InternalRow &at(int row) const { return m_rows.at(row); }

    // The photo entries of a message: its images with a path, as { path, staged }.
    static QVariantList photosOf(const InternalMessage &message);

private:
    QVariant value(const InternalRow &row, int role) const;
    QList<int> changedRoles(const InternalRow &before, const InternalRow &after) const;

    QList<InternalRow> m_rows;
};

// The order of the timeline: by the id's value, then by its text for ids that have none.
bool internalNewerThan(const InternalMessage &a, const InternalMessage &b);

} // namespace vudar::internal
