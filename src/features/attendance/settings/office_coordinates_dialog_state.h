#pragma once

// The coordinates dialog of an office area: a typed or pasted "lat, lon", the diagram that nudges
// it (3 m a pixel, north up), and the public map page to find the point on.

#include "features/attendance/settings/office_area_draft.h"

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace vudar {

class OfficeCoordinatesDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings form")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    // Raised when the text was set from the diagram, so the field shows it.
    Q_PROPERTY(int textVersion READ textVersion NOTIFY changed)
    Q_PROPERTY(bool hasPoint READ hasPoint NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int radiusMetres READ radiusMetres CONSTANT)
    Q_PROPERTY(bool opening READ opening NOTIFY changed)

public:
    using MapOpener = std::function<QCoro::Task<bool>(QUrl)>;

    OfficeCoordinatesDialogState(QString text, int radiusMetres, std::function<bool()> scopeCurrent,
                                 std::function<bool()> mayOpenMap, MapOpener openMap, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int textVersion() const { return m_textVersion; }
    bool hasPoint() const { return officePoint(m_text).has_value(); }
    QString errorText() const;
    int radiusMetres() const { return m_radius; }
    bool opening() const { return m_opening; }

    // A tap or the end of a drag: the point moved by that many pixels from the diagram's centre.
    Q_INVOKABLE void setPin(double dx, double dy);
    Q_INVOKABLE void openMap();
    // The point to close with, or nothing while the text is not one or the scope is being checked.
    Q_INVOKABLE QVariant confirmation() const;
    // The dialog went away.
    void close() { m_closed = true; }

    QCoro::Task<> openMapNow();

signals:
    void changed();

private:
    QString m_text;
    int m_textVersion = 0;
    int m_radius = 100;
    std::function<bool()> m_scopeCurrent;
    std::function<bool()> m_mayOpenMap;
    MapOpener m_openMap;
    bool m_opening = false;
    bool m_closed = false;
};

// The diagram's drawing: the grid every 24 px, the area's circle and the pin, in one colour.
class OfficePointCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF pinOffset READ pinOffset WRITE setPinOffset NOTIFY changed)
    Q_PROPERTY(double radiusMetres READ radiusMetres WRITE setRadiusMetres NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit OfficePointCanvas(QQuickItem *parent = nullptr);

    QPointF pinOffset() const { return m_pin; }
    void setPinOffset(QPointF offset);
    double radiusMetres() const { return m_radius; }
    void setRadiusMetres(double metres);
    QColor color() const { return m_color; }
    void setColor(QColor color);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QPointF m_pin;
    double m_radius = 100;
    QColor m_color;
};

} // namespace vudar
