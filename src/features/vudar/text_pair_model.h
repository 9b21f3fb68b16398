/*
 * Holds pairs of strings and serves them to QML as title and subtitle; setRows replaces the whole
 * list at once, and data() reads from the held copy.
 */
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace vudar::leads {

// A short list of a title and a subtitle a row (a lead's history, its facts).
class TextPairModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the lead detail")

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole };
    explicit TextPairModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const auto &row = m_rows.at(index.row());
        // Plain views asking for DisplayRole get the title; any role other than these three gets
        // an empty variant.
        return role == SubtitleRole ? row.second : role == TitleRole || role == Qt::DisplayRole ? row.first : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}}; }
    void setRows(QList<std::pair<QString, QString>> rows)
    {
        // Equal rows return before the reset, so setting the same content again does not make
        // views rebuild or lose their position.
        if (rows == m_rows)
            return;
        beginResetModel();
        // The list was taken by value, so it can be moved in without a second copy.
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<std::pair<QString, QString>> &rows() const { return m_rows; }

private:
    QList<std::pair<QString, QString>> m_rows;
};

} // namespace vudar::leads
