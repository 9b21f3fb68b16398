#pragma once

#include "features/dashboard/overview/dashboard_figures.h"

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

// Where the chart draws, so that its shape can be checked without pixels. Both series share one
// scale whose top is the largest value (at least 1); x is width × days from the first / span, or
// mid-width for a single day.
struct TrendSeriesShape {
    // Connected runs of consecutive days; a run of one point strokes nothing.
    QList<QPolygonF> pieces;
    // Dots: every point of a one-point chart, and the point of the selected day.
    QList<QPointF> dots;
};
struct TrendGeometry {
    double top = 1;
    QList<double> gridY;
    std::optional<double> selectedX;
    TrendSeriesShape conversations;
    TrendSeriesShape replies;
};
TrendGeometry trendGeometry(const TrendPoints &points, const std::optional<QDate> &selected, const QSizeF &size);

// The trend card's chart and the texts around it; a tap selects the nearest day, which stays
// selected while new points arrive and shows again when they hold that day.
class TrendChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant points READ pointsValue WRITE setPointsValue NOTIFY pointsChanged)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)
    Q_PROPERTY(QColor conversationsColor MEMBER m_conversationsColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor repliesColor MEMBER m_repliesColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor gridColor MEMBER m_gridColor NOTIFY colorsChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointsChanged)
    Q_PROPERTY(QString firstLabel READ firstLabel NOTIFY pointsChanged)
    Q_PROPERTY(QString lastLabel READ lastLabel NOTIFY pointsChanged)
    Q_PROPERTY(QString receivedText READ receivedText NOTIFY textsChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY textsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY textsChanged)

public:
    explicit TrendChart(QQuickItem *parent = nullptr);

    const TrendPoints &trend() const { return m_points; }
    void setTrend(TrendPoints points);
    QVariant pointsValue() const { return QVariant::fromValue(m_points); }
    void setPointsValue(const QVariant &value);
    int days() const { return m_days; }
    void setDays(int days);
    int pointCount() const { return int(m_points.size()); }
    QString firstLabel() const;
    QString lastLabel() const;
    // "Đã nhận dữ liệu 3/14 ngày." while fewer points than days arrived.
    QString receivedText() const;
    // "5/3 · 4 hội thoại mới · 9 tin trả lời" for a selected day among the points.
    QString selectedText() const;
    // The chart's accessible name, with the totals.
    QString summary() const;
    QDate selectedDay() const { return m_selected.value_or(QDate()); }

    Q_INVOKABLE void selectAt(qreal x);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void pointsChanged();
    void daysChanged();
    void colorsChanged();
    void textsChanged();

private:
    TrendPoints m_points;
    int m_days = 14;
    std::optional<QDate> m_selected;
    QColor m_conversationsColor{0x1e, 0x88, 0xe5};
    QColor m_repliesColor{0x00, 0x89, 0x7b};
    QColor m_gridColor{0x9e, 0x9e, 0x9e};
};

} // namespace vudar

Q_DECLARE_METATYPE(vudar::TrendPoints)
