#pragma once

// The crop of an identity-card photo: the picture decoded to at most 1600 pixels a side, shown at
// the cover scale inside a zoom-and-pan view, and a frame of ID-1 shape the user resizes by its
// corners. "Dùng ảnh" draws the framed part at no more than 1400 pixels a side (never enlarged)
// and encodes it as JPEG 88 in a background worker. Nothing of the card is logged or cached.

#include "shared/widgets/screen_state.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

namespace cccdCrop {
inline constexpr double aspectRatio = 85.6 / 53.98;
inline constexpr int decodeLimit = 1600;
inline constexpr double initialFrame = 0.9;
inline constexpr double handleSize = 44;
inline constexpr double smallestFrame = 42;
inline constexpr double minZoom = 1;
inline constexpr double maxZoom = 6;
inline constexpr int outputLimit = 1400;
inline constexpr int jpegQuality = 88;

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// The first frame on an area of that size: 0.9 of it at the ID-1 ratio, centred.
QRectF initialFrameFor(const QSizeF &area);
// The frame after a drag step on one corner; only that corner's two edges move.
QRectF resized(const QRectF &frame, Corner corner, const QPointF &step, const QSizeF &area);
// A rectangle of the shown picture (at the area's cover scale) in picture pixels, within the picture.
QRectF cropRect(const QSizeF &image, const QSizeF &area, const QRectF &shown);
// The size the framed part is drawn at.
QSize outputSize(const QSizeF &rect);
// Raw RGBA pixels, 8 bits a channel, rows top to bottom, as JPEG of quality 88; empty on failure.
QByteArray encodeJpeg(const QByteArray &rgba, int width, int height);
} // namespace cccdCrop

class ManagementWorkerCccdCropState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString side READ side WRITE setSide NOTIFY changed)
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QImage image READ image NOTIFY changed)
    Q_PROPERTY(double aspect READ aspect NOTIFY changed)
    Q_PROPERTY(QRectF frame READ frame NOTIFY changed)
    Q_PROPERTY(QRectF shown READ shown NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY changed)

public:
    enum class Body { Decoding, Unreadable, Ready };
    Q_ENUM(Body)

    explicit ManagementWorkerCccdCropState(QObject *parent = nullptr);
    ~ManagementWorkerCccdCropState() override;

    QString side() const { return m_side; }
    void setSide(const QString &side);
    // The picture is held only until it is decoded.
    QByteArray bytes() const { return {}; }
    void setBytes(const QByteArray &bytes);

    QString title() const { return QStringLiteral("Cắt ảnh CCCD ") + m_side; }
    Body body() const;
    QString message() const;
    const QImage &image() const { return m_image; }
    double aspect() const;
    QRectF frame() const { return m_frame; }
    // Where the picture lies in the crop area, zoom and pan applied.
    QRectF shown() const;
    double zoom() const { return m_zoom; }
    bool busy() const { return m_busy; }
    QString actionText() const { return m_busy ? QStringLiteral("Đang cắt…") : QStringLiteral("Dùng ảnh"); }
    bool actionEnabled() const { return !m_image.isNull() && !m_busy; }
    // The last JPEG the page closed with.
    const std::optional<QByteArray> &result() const { return m_result; }

    // The crop area's size in logical pixels, whenever it changes.
    Q_INVOKABLE void layout(double width, double height);
    // 0 to 3: top-left, top-right, bottom-left, bottom-right.
    Q_INVOKABLE void dragCorner(int corner, double dx, double dy);
    Q_INVOKABLE void zoomAt(double factor, double x, double y);
    Q_INVOKABLE void pan(double dx, double dy);
    Q_INVOKABLE void apply();
    QCoro::Task<> crop();

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &) override {}
    void started() override;
    void containerGone() override { m_shown = false; }
    double coverScale() const;
    void clampPan();

    bool m_shown = false;
    QString m_side;
    QByteArray m_bytes;
    bool m_decoded = false;
    QImage m_image;
    QSizeF m_viewSize;
    QRectF m_frame;
    double m_zoom = 1;
    QPointF m_offset;
    bool m_busy = false;
    QString m_error;
    std::optional<QByteArray> m_result;
};

} // namespace vudar
