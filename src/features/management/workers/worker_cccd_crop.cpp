/*
 * Turns a picture and a user-placed frame into a JPEG of the framed part. setBytes() hands over
 * the encoded picture, started() decodes it once, and layout() gives the view size; whichever of
 * these two comes last places the frame and centres the picture. Gestures then change the frame,
 * or the zoom and offset, in view coordinates. crop() maps the frame back to picture pixels,
 * paints that part, has it encoded on a pool thread and closes the route with the bytes. m_busy
 * holds off gestures and a second crop meanwhile, and m_shown makes a late result be dropped.
 */
#include "features/management/workers/worker_cccd_crop.h"

#include "features/documents/attachment_view_state.h"
#include "runtime/navigator.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace vudar {

namespace cccdCrop {

QRectF initialFrameFor(const QSizeF &area)
{
    // The smaller of the two candidates lets the frame fit both ways. On a 400 by 600 area the
    // width gives 360 and the height about 856, so the frame is 360 by about 227, at left 20 and
    // top about 186.
    const double width = std::min(initialFrame * area.width(), initialFrame * area.height() * aspectRatio);
    const double height = width / aspectRatio;
    return QRectF((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

QRectF resized(const QRectF &frame, Corner corner, const QPointF &step, const QSizeF &area)
{
    double left = frame.left();
    double top = frame.top();
    double right = frame.right();
    double bottom = frame.bottom();
    // A frame already narrower than the minimum keeps its present width as the limit. It can then
    // grow but not shrink, and a small step does not make it jump to 42.
    const double mw = std::min(right - left, smallestFrame);
    const double mh = std::min(bottom - top, smallestFrame);
    const bool rightSide = corner == Corner::TopRight || corner == Corner::BottomRight;
    const bool lower = corner == Corner::BottomLeft || corner == Corner::BottomRight;
    // std::clamp needs its lower bound not above its upper one, which the max and min here ensure
    // even when the frame lies partly outside the area. For a frame from 20 to 380 on a 400 wide
    // area, a step of +50 on a right corner stops at 400, and one of -350 stops at 62.
    if (rightSide)
        right = std::clamp(right + step.x(), left + mw, std::max(left + mw, area.width()));
    else
        left = std::clamp(left + step.x(), std::min(0.0, right - mw), right - mw);
    if (lower)
        bottom = std::clamp(bottom + step.y(), top + mh, std::max(top + mh, area.height()));
    else
        top = std::clamp(top + step.y(), std::min(0.0, bottom - mh), bottom - mh);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF cropRect(const QSizeF &image, const QSizeF &area, const QRectF &shown)
{
    if (image.isEmpty() || area.isEmpty())
        return {};
    // The same cover scale as coverScale(), so `shown` must already be free of zoom and pan. A
    // 1600 by 1200 picture on a 400 by 600 area has scale 0.5, and a shown x of 100 is picture
    // pixel 200.
    const double scale = std::max(area.width() / image.width(), area.height() / image.height());
    const QRectF pixels(shown.topLeft() / scale, shown.bottomRight() / scale);
    return pixels.normalized().intersected(QRectF(QPointF(0, 0), image));
}

QSize outputSize(const QSizeF &rect)
{
    // The cap of 1.0 keeps a small crop at its own size. A 1600 by 1009 part gets k = 0.875 and
    // becomes 1400 by 883. A side that rounds to 0 is raised to 1, as an image without a side
    // cannot be painted. The rectangle must not be empty, since its longer side is the divisor.
    const double k = std::min(1.0, outputLimit / std::max(rect.width(), rect.height()));
    return QSize(std::max(1, int(std::lround(rect.width() * k))), std::max(1, int(std::lround(rect.height() * k))));
}

QByteArray encodeJpeg(const QByteArray &rgba, int width, int height)
{
    // The product is taken in qsizetype, as int could overflow for large sides.
    if (width <= 0 || height <= 0 || rgba.size() < qsizetype(width) * height * 4)
        return {};
    // This QImage only wraps the bytes, so rgba must outlive it. Rows are read as width * 4 bytes
    // with no padding between them.
    const QImage image(reinterpret_cast<const uchar *>(rgba.constData()), width, height, width * 4, QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace cccdCrop

ManagementWorkerCccdCropState::ManagementWorkerCccdCropState(QObject *parent) : ScreenState(parent) {}

ManagementWorkerCccdCropState::~ManagementWorkerCccdCropState()
{
    m_shown = false;
}

void ManagementWorkerCccdCropState::setSide(const QString &side)
{
    // Side and bytes are inputs of the page and can be set only before it starts watching.
    if (watching())
        return;
    m_side = side;
    emit changed();
}

void ManagementWorkerCccdCropState::setBytes(const QByteArray &bytes)
{
    if (watching())
        return;
    m_bytes = bytes;
    emit changed();
}

void ManagementWorkerCccdCropState::started()
{
    m_shown = true;
    // A later start keeps the decoded picture; m_bytes is empty by then and could not be decoded
    // again.
    if (m_decoded)
        return;
    // Bounded by its header before any pixel is read: no image, or over 24 million pixels, is unreadable.
    try {
        m_image = AttachmentViewState::decodeImage(m_bytes, cccdCrop::decodeLimit);
    } catch (...) {
        m_image = QImage();
        m_error = QStringLiteral("Không đọc được ảnh này.");
    }
    m_bytes.clear();
    m_decoded = true;
    // A layout() that came before the picture stored only the size. It is reset here because
    // layout() ignores a size equal to the stored one, and the frame would stay unset.
    if (!m_viewSize.isEmpty()) {
        const QSizeF size = m_viewSize;
        m_viewSize = {};
        layout(size.width(), size.height());
    }
    emit changed();
}

ManagementWorkerCccdCropState::Body ManagementWorkerCccdCropState::body() const
{
    if (!m_decoded)
        return Body::Decoding;
    return m_image.isNull() ? Body::Unreadable : Body::Ready;
}

QString ManagementWorkerCccdCropState::message() const
{
    return m_error.isEmpty() ? QStringLiteral("Kéo bốn góc để cắt. Dùng hai ngón tay để phóng to ảnh.") : m_error;
}

double ManagementWorkerCccdCropState::aspect() const
{
    return m_image.isNull() ? cccdCrop::aspectRatio : double(m_image.width()) / m_image.height();
}

double ManagementWorkerCccdCropState::coverScale() const
{
    // Without a picture or a size there is nothing to divide by, so a neutral 1 stands in.
    if (m_image.isNull() || m_viewSize.isEmpty())
        return 1;
    return std::max(m_viewSize.width() / m_image.width(), m_viewSize.height() / m_image.height());
}

QRectF ManagementWorkerCccdCropState::shown() const
{
    const double s = coverScale() * m_zoom;
    return QRectF(m_offset, QSizeF(m_image.width() * s, m_image.height() * s));
}

void ManagementWorkerCccdCropState::clampPan()
{
    // No margin around the picture.
    const QRectF picture = shown();
    // With a view 400 wide and a picture 600 wide, x may run from -200 to 0. The min keeps the
    // bounds in order when rounding leaves the picture a hair smaller than the view.
    m_offset.setX(std::clamp(m_offset.x(), std::min(0.0, m_viewSize.width() - picture.width()), 0.0));
    m_offset.setY(std::clamp(m_offset.y(), std::min(0.0, m_viewSize.height() - picture.height()), 0.0));
}

void ManagementWorkerCccdCropState::layout(double width, double height)
{
    const QSizeF size(width, height);
    if (size.isEmpty() || size == m_viewSize)
        return;
    m_viewSize = size;
    if (m_image.isNull())
        return;
    // A new size starts over: the user's frame, zoom and pan belong to the old area and are
    // dropped.
    m_frame = cccdCrop::initialFrameFor(size);
    m_zoom = 1;
    const double s = coverScale();
    m_offset = QPointF((width - m_image.width() * s) / 2, (height - m_image.height() * s) / 2);
    emit changed();
}

void ManagementWorkerCccdCropState::dragCorner(int corner, double dx, double dy)
{
    // The range is checked before the cast, as the number becomes a Corner unchecked.
    if (m_busy || m_image.isNull() || corner < 0 || corner > 3)
        return;
    m_frame = cccdCrop::resized(m_frame, cccdCrop::Corner(corner), QPointF(dx, dy), m_viewSize);
    emit changed();
}

void ManagementWorkerCccdCropState::zoomAt(double factor, double x, double y)
{
    if (m_busy || m_image.isNull() || factor <= 0)
        return;
    const double zoom = std::clamp(m_zoom * factor, cccdCrop::minZoom, cccdCrop::maxZoom);
    // The point under the pointer stays where it is.
    const QPointF at(x, y);
    // The ratio uses the clamped zoom, so nothing moves once a limit is reached. From zoom 1 and
    // offset 0, factor 2 at x = 100 gives offset -100, and what lay at 100 is still there.
    // clampPan() may then shift it to keep the view covered.
    m_offset = at - (at - m_offset) * (zoom / m_zoom);
    m_zoom = zoom;
    clampPan();
    emit changed();
}

void ManagementWorkerCccdCropState::pan(double dx, double dy)
{
    if (m_busy || m_image.isNull())
        return;
    m_offset += QPointF(dx, dy);
    clampPan();
    emit changed();
}

void ManagementWorkerCccdCropState::apply()
{
    crop();
}

QCoro::Task<> ManagementWorkerCccdCropState::crop()
{
    if (m_image.isNull() || !(m_frame.left() < m_frame.right() && m_frame.top() < m_frame.bottom()) || m_busy)
        co_return;
    QPointer<ManagementWorkerCccdCropState> self(this);
    m_busy = true;
    m_error.clear();
    emit changed();
    // Undoes pan, then zoom, leaving coordinates at the plain cover scale that cropRect() expects.
    const QRectF inShown((m_frame.topLeft() - m_offset) / m_zoom, (m_frame.bottomRight() - m_offset) / m_zoom);
    const QRectF rect = cccdCrop::cropRect(m_image.size(), m_viewSize, inShown);
    if (rect.isEmpty()) {
        m_busy = false;
        emit changed();
        co_return;
    }
    const QSize out = cccdCrop::outputSize(rect.size());
    QByteArray pixels;
    {
        QImage drawn(out, QImage::Format_RGBA8888);
        // JPEG has no alpha, so transparent parts of the picture come out white.
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(out)), m_image, rect);
        painter.end();
        // A deep copy, so the worker shares nothing with the image painted here. At four bytes a
        // pixel the rows have no padding, which is the layout encodeJpeg() reads.
        pixels = QByteArray(reinterpret_cast<const char *>(drawn.constBits()), drawn.sizeInBytes());
    }
    QByteArray jpeg;
    if (!pixels.isEmpty()) {
        QFuture<QByteArray> encoding = QtConcurrent::run(
            [pixels = std::move(pixels), out] { return cccdCrop::encodeJpeg(pixels, out.width(), out.height()); });
        jpeg = co_await encoding;
    }
    // The page may have been destroyed or lost its container during the wait, so members are
    // reached through self from here on.
    if (!self || !self->m_shown)
        co_return;
    self->m_busy = false;
    if (jpeg.isEmpty()) {
        self->m_error = QStringLiteral("Chưa cắt được ảnh. Vui lòng thử lại.");
        emit self->changed();
        co_return;
    }
    self->m_result = jpeg;
    emit self->changed();
    rt::Navigator *navigator = rt::Navigator::of(self.data());
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(self.data());
    if (navigator && route)
        navigator->remove(*route, QVariant(jpeg));
}

} // namespace vudar
