/*
 * Serves bars and tiles to QML as two flat list models that disturb attached views as little as
 * possible. A new list of the same length is compared row by row and only unequal rows are
 * announced, so delegates survive a refresh; another length resets the model. data() hands out one
 * field per role, under the names from roleNames().
 */
#include "features/dashboard/overview/dashboard_models.h"

namespace vudar {

void BarListModel::setBars(QList<Bar> bars)
{
    if (bars.size() != m_bars.size()) {
        // The list must be swapped between the begin and end calls, which tell views to drop what
        // they hold about the old rows.
        beginResetModel();
        m_bars = std::move(bars);
        endResetModel();
        // Sent after the reset has ended, so a binding on count reads the new number from a
        // settled model.
        Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < bars.size(); ++i) {
        if (m_bars[i] == bars[i])
            continue;
        m_bars[i] = bars[i];
        // Without a list of roles the signal covers all roles of the row.
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

int BarListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_bars.size());
}

QVariant BarListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, foreign and out-of-range indexes, so the row access below stays in
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Bar &bar = m_bars[index.row()];
    switch (role) {
    case LabelRole:
        return bar.label;
    case FractionRole:
        return bar.fraction;
    case CountRole:
        // Given as text to keep all digits: a JavaScript number is exact only up to 2^53.
        return QString::number(bar.count);
    default:
        return {};
    }
}

QHash<int, QByteArray> BarListModel::roleNames() const
{
    return {{LabelRole, "label"}, {FractionRole, "fraction"}, {CountRole, "count"}};
}

void DashboardTileModel::setTiles(QList<Tile> tiles)
{
    // Happens for example when the two staff-only tiles come or go and the list changes between
    // ten and eight.
    if (tiles.size() != m_tiles.size()) {
        beginResetModel();
        m_tiles = std::move(tiles);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (m_tiles[i] == tiles[i])
            continue;
        m_tiles[i] = tiles[i];
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

int DashboardTileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant DashboardTileModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tile &tile = m_tiles[index.row()];
    switch (role) {
    case LabelRole:
        return tile.label;
    case ValueRole:
        return tile.value;
    case IconRole:
        return tile.icon;
    case TintRole:
        return tile.tint;
    case TappableRole:
        return tile.tappable;
    case KeyRole:
        return tile.key;
    default:
        return {};
    }
}

QHash<int, QByteArray> DashboardTileModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}, {IconRole, "iconName"},
            {TintRole, "tint"},   {TappableRole, "tappable"}, {KeyRole, "key"}};
}

} // namespace vudar
