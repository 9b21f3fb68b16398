#include "features/dashboard/overview/trend_chart.h"

#include <QPainter>
#include <QPainterPath>

namespace vudar {

namespace {

TrendSeriesShape seriesShape(const TrendPoints &points, const std::optional<QDate> &selected, const QSizeF &size,
                             double top, qint64 TrendPoint::*field)
{
    const double w = size.width();
    const double h = size.height();
    const qint64 span = trendSpan(points);
    TrendSeriesShape shape;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TrendPoint &p = points[i];
        const qint64 offset = points.first().day.daysTo(p.day);
        const QPointF at(span == 0 ? w / 2 : w * double(offset) / double(span), h - double(p.*field) / top * h);
        // A missing day breaks the line.
        if (i == 0 || points[i - 1].day.daysTo(p.day) > 1)
            shape.pieces.append(QPolygonF());
        shape.pieces.last().append(at);
        if (points.size() == 1 || (selected && p.day == *selected))
            shape.dots.append(at);
    }
    return shape;
}

} // namespace

TrendGeometry trendGeometry(const TrendPoints &points, const std::optional<QDate> &selected, const QSizeF &size)
{
    TrendGeometry g;
    for (const auto &p : points)
        g.top = std::max({g.top, double(p.conversations), double(p.replies)});
    const double h = size.height();
    g.gridY = {0, h / 3, 2 * h / 3, h};
    if (points.isEmpty())
        return g;
    if (selected) {
        const qint64 span = trendSpan(points);
        g.selectedX = span == 0 ? size.width() / 2 : size.width() * double(points.first().day.daysTo(*selected)) / double(span);
    }
    g.conversations = seriesShape(points, selected, size, g.top, &TrendPoint::conversations);
    g.replies = seriesShape(points, selected, size, g.top, &TrendPoint::replies);
    return g;
}

TrendChart::TrendChart(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &TrendChart::colorsChanged, this, [this] { update(); });
}

void TrendChart::setTrend(TrendPoints points)
{
    if (points == m_points)
        return;
    m_points = std::move(points);
    Q_EMIT pointsChanged();
    Q_EMIT textsChanged();
    update();
}

void TrendChart::setPointsValue(const QVariant &value)
{
    setTrend(value.value<TrendPoints>());
}

void TrendChart::setDays(int days)
{
    if (days == m_days)
        return;
    m_days = days;
    Q_EMIT daysChanged();
    Q_EMIT textsChanged();
}

QString TrendChart::firstLabel() const
{
    return m_points.isEmpty() ? QString() : trendDayLabel(m_points.first().day);
}

QString TrendChart::lastLabel() const
{
    return m_points.isEmpty() ? QString() : trendDayLabel(m_points.last().day);
}

QString TrendChart::receivedText() const
{
    if (m_points.isEmpty() || m_points.size() >= m_days)
        return {};
    return QStringLiteral("Đã nhận dữ liệu %1/%2 ngày.").arg(m_points.size()).arg(m_days);
}

QString TrendChart::selectedText() const
{
    if (!m_selected)
        return {};
    for (const auto &p : m_points) {
        if (p.day == *m_selected)
            return QStringLiteral("%1 · %2 hội thoại mới · %3 tin trả lời")
                .arg(trendDayLabel(p.day))
                .arg(p.conversations)
                .arg(p.replies);
    }
    return {};
}

QString TrendChart::summary() const
{
    qint64 conversations = 0;
    qint64 replies = 0;
    for (const auto &p : m_points) {
        // Saturating, as the counts themselves are.
        conversations = p.conversations > std::numeric_limits<qint64>::max() - conversations
                            ? std::numeric_limits<qint64>::max()
                            : conversations + p.conversations;
        replies = p.replies > std::numeric_limits<qint64>::max() - replies ? std::numeric_limits<qint64>::max()
                                                                           : replies + p.replies;
    }
    return QStringLiteral("Biểu đồ hội thoại và tin trả lời trong %1 ngày. %2 hội thoại, %3 tin trả lời.")
        .arg(m_days)
        .arg(conversations)
        .arg(replies);
}

void TrendChart::selectAt(qreal x)
{
    const int index = nearestTrendIndex(m_points, x, width());
    if (index < 0)
        return;
    m_selected = m_points[index].day;
    Q_EMIT textsChanged();
    update();
}

void TrendChart::paint(QPainter *painter)
{
    if (m_points.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const TrendGeometry g = trendGeometry(m_points, m_selected, size());
    QColor grid = m_gridColor;
    grid.setAlphaF(0.55f);
    painter->setPen(QPen(grid, 1));
    for (const double y : g.gridY)
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
    if (g.selectedX)
        painter->drawLine(QPointF(*g.selectedX, 0), QPointF(*g.selectedX, height()));
    const auto draw = [&](const TrendSeriesShape &shape, const QColor &color) {
        painter->setBrush(color);
        painter->setPen(Qt::NoPen);
        for (const QPointF &dot : shape.dots)
            painter->drawEllipse(dot, 3, 3);
        QPainterPath path;
        for (const QPolygonF &piece : shape.pieces) {
            path.moveTo(piece.first());
            for (qsizetype i = 1; i < piece.size(); ++i)
                path.lineTo(piece[i]);
        }
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(path);
    };
    draw(g.conversations, m_conversationsColor);
    draw(g.replies, m_repliesColor);
}

} // namespace vudar
