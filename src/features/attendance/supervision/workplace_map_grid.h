#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vudar {

// The faint grid behind the workplace diagram: lines every 30 pixels from 20 on, in the outline
// colour at 40 % opacity. It repaints only when its colour or size changes.
class WorkplaceMapGrid : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit WorkplaceMapGrid(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void paint(QPainter *painter) override;

signals:
    void colorChanged();

private:
    QColor m_color;
};

} // namespace vudar
