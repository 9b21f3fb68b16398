#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace vudar::widgets {

// Where a list stood for each of its queries: the row at its top and how far into that row. A row
// and an offset come back right whatever the list's origin, which moves when its rows are laid out
// again from where it stood.
class ScrollMemory {
public:
    void remember(const QString &key, int row, qreal offset)
    {
        if (row < 0)
            m_positions.remove(key);
        else
            m_positions.insert(key, {row, offset});
    }
    // {"row", "offset"}; row -1 for a query never scrolled: the top.
    QVariantMap recall(const QString &key) const
    {
        const Position at = m_positions.value(key);
        return {{QStringLiteral("row"), at.row}, {QStringLiteral("offset"), at.offset}};
    }
    void clear() { m_positions.clear(); }

private:
    struct Position {
        int row = -1;
        qreal offset = 0;
    };
    QHash<QString, Position> m_positions;
};

} // namespace vudar::widgets
