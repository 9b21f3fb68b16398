#pragma once

#include "features/dashboard/overview/dashboard_figures.h"

#include <QAbstractListModel>
#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace vudar {

// One bar of a breakdown or of the funnel: label, filled fraction, whole count.
class BarListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the dashboard")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, FractionRole, CountRole };
    using QAbstractListModel::QAbstractListModel;

    struct Bar {
        QString label;
        double fraction = 0;
        qint64 count = 0;
        bool operator==(const Bar &) const = default;
    };
    // Rows that stay in place change in place; only a change of their number resets the list.
    void setBars(QList<Bar> bars);
    const QList<Bar> &bars() const { return m_bars; }
    int count() const { return int(m_bars.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Bar> m_bars;
};

// The counter tiles: which are shown, their value texts and whether a tap opens something.
class DashboardTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the dashboard")

public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, IconRole, TintRole, TappableRole, KeyRole };
    using QAbstractListModel::QAbstractListModel;

    struct Tile {
        QString key;
        QString label;
        QString icon;
        QColor tint;
        QString value;
        bool tappable = false;
        bool operator==(const Tile &) const = default;
    };
    void setTiles(QList<Tile> tiles);
    const QList<Tile> &tiles() const { return m_tiles; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Tile> m_tiles;
};

} // namespace vudar
