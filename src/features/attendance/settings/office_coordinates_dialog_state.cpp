/*
 * Holds the text of the coordinates dialog and draws its diagram. Typing and pin moves both write
 * that one text, and the point, the error and the confirmation are read from it afresh, so they
 * cannot disagree. While a map page is being opened the text is frozen and no confirmation is
 * given. The canvas keeps only its offset, radius and colour, and repaints when one of them
 * changes.
 */
#include "features/attendance/settings/office_coordinates_dialog_state.h"

#include "runtime/snack_bars.h"

#include <QPainter>
#include <QPointer>

namespace vudar {

OfficeCoordinatesDialogState::OfficeCoordinatesDialogState(QString text, int radiusMetres,
                                                           std::function<bool()> scopeCurrent,
                                                           std::function<bool()> mayOpenMap, MapOpener openMap,
                                                           QObject *parent)
    : QObject(parent), m_text(std::move(text)), m_radius(radiusMetres), m_scopeCurrent(std::move(scopeCurrent)),
      m_mayOpenMap(std::move(mayOpenMap)), m_openMap(std::move(openMap))
{
}

void OfficeCoordinatesDialogState::setText(const QString &text)
{
    // Equal text returns early, so a field that writes back what setPin stored raises no further
    // change.
    if (m_opening || text == m_text)
        return;
    m_text = text;
    emit changed();
}

QString OfficeCoordinatesDialogState::errorText() const
{
    return hasPoint() ? QString() : QStringLiteral("Nhập tọa độ hợp lệ theo dạng vĩ độ, kinh độ.");
}

void OfficeCoordinatesDialogState::setPin(double dx, double dy)
{
    const std::optional<OfficePoint> from = officePoint(m_text);
    if (!from || m_opening)
        return;
    // The shift starts from the point now in the text: 10 right and 20 down move it 30 m east and
    // 60 m south.
    const std::optional<OfficePoint> to = movedOfficePoint(*from, dx, dy);
    if (!to)
        return;
    m_text = officePointText(*to);
    ++m_textVersion;
    emit changed();
}

void OfficeCoordinatesDialogState::openMap()
{
    openMapNow();
}

QCoro::Task<> OfficeCoordinatesDialogState::openMapNow()
{
    // An empty m_mayOpenMap refuses, whereas an empty m_scopeCurrent lets confirmation() through.
    if (m_opening || !m_mayOpenMap || !m_mayOpenMap())
        co_return;
    const std::optional<OfficePoint> point = officePoint(m_text);
    const QUrl address = point ? officeMapUrl(plainCoordinate(point->first) + u',' + plainCoordinate(point->second))
                               : officeMapUrl();
    // Set before the wait, so a second call returns at the check above.
    m_opening = true;
    emit changed();
    // The dialog may be destroyed during the wait, which clears self, or closed while the object
    // lives on, which m_closed tells; nothing is touched in either case.
    QPointer<OfficeCoordinatesDialogState> self(this);
    QCoro::Task<bool> opening = m_openMap(address);
    const bool opened = co_await std::move(opening);
    if (!self || self->m_closed)
        co_return;
    self->m_opening = false;
    emit self->changed();
    if (!opened)
        if (rt::SnackBars *bars = rt::SnackBars::of(self->parent()))
            bars->show(QStringLiteral("Không mở được Google Maps."), std::chrono::seconds(4));
}

QVariant OfficeCoordinatesDialogState::confirmation() const
{
    const std::optional<OfficePoint> point = officePoint(m_text);
    // The scope is asked at the moment of confirming, not remembered from when the dialog opened.
    if (!point || m_opening || (m_scopeCurrent && !m_scopeCurrent()))
        return {};
    return QVariantList{point->first, point->second};
}

OfficePointCanvas::OfficePointCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void OfficePointCanvas::setPinOffset(QPointF offset)
{
    if (offset == m_pin)
        return;
    m_pin = offset;
    emit changed();
    update();
}

void OfficePointCanvas::setRadiusMetres(double metres)
{
    if (metres == m_radius)
        return;
    m_radius = metres;
    emit changed();
    update();
}

void OfficePointCanvas::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
    update();
}

void OfficePointCanvas::paint(QPainter *painter)
{
    QColor faint = m_color;
    faint.setAlphaF(0.18);
    painter->setRenderHint(QPainter::Antialiasing);
    // A pen of width 0 is cosmetic: one device pixel at any scale.
    painter->setPen(QPen(faint, 0));
    // At 3 m a pixel, one grid step is 72 m.
    for (int x = 0; x < width(); x += 24)
        painter->drawLine(QPointF(x, 0), QPointF(x, height()));
    for (int y = 0; y < height(); y += 24)
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
    const QPointF pin = QPointF(width() / 2, height() / 2) + m_pin;
    // Metres to pixels: a radius of 100 m is drawn as about 33 pixels.
    const double r = m_radius / officeDiagramScale;
    painter->setBrush(faint);
    painter->setPen(QPen(m_color, 1.5));
    painter->drawEllipse(pin, r, r);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawEllipse(pin, 5, 5);
}

} // namespace vudar
