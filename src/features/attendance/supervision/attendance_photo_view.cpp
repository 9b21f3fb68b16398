#include "features/attendance/supervision/attendance_photo_view.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace vudar {

QImage AttendancePhotoView::decode(const QByteArray &bytes, bool thumbnail)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > 24'000'000)
        return {};
    const int longest = thumbnail ? 160 : 2048;
    if (std::max(size.width(), size.height()) > longest)
        reader.setScaledSize(size.scaled(longest, longest, Qt::KeepAspectRatio));
    return reader.read();
}

AttendancePhotoView::AttendancePhotoView(QQuickItem *parent) : QQuickPaintedItem(parent) {}

AttendancePhotoView::~AttendancePhotoView() = default;

void AttendancePhotoView::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit changed();
    restart();
}

void AttendancePhotoView::setPhoto(const QVariant &photo)
{
    m_photo = photo;
    emit changed();
    restart();
}

void AttendancePhotoView::setThumbnail(bool thumbnail)
{
    if (m_thumbnail == thumbnail)
        return;
    m_thumbnail = thumbnail;
    emit changed();
    restart();
}

void AttendancePhotoView::setCover(bool cover)
{
    if (m_cover == cover)
        return;
    m_cover = cover;
    emit changed();
    update();
}

void AttendancePhotoView::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    restart();
}

void AttendancePhotoView::restart()
{
    m_watch.reset();
    m_bytes.clear();
    m_image = QImage();
    m_loading = true;
    if (m_complete && m_container && m_photo.canConvert<AttendancePhotoRef>()) {
        m_watch.start(m_container, this, [this](rt::ProviderWatcher &w) { rebuild(w); });
    } else {
        m_loading = m_complete ? false : true;
    }
    emit stateChanged();
    update();
}

void AttendancePhotoView::rebuild(rt::ProviderWatcher &w)
{
    const AttendancePhotoKey key{m_photo.value<AttendancePhotoRef>(), m_thumbnail};
    const rt::AsyncValue<std::optional<QByteArray>> value = w.watch(attendancePhotoBytesProvider(key));
    m_loading = value.isLoading();
    const std::optional<QByteArray> *bytes = value.hasData() ? value.valueOrNull() : nullptr;
    const QByteArray next = bytes && *bytes ? **bytes : QByteArray();
    if (next.isEmpty() || next.constData() != m_bytes.constData()) {
        m_bytes = next;
        m_image = next.isEmpty() ? QImage() : decode(next, m_thumbnail);
    }
    emit stateChanged();
    update();
}

void AttendancePhotoView::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QSizeF box = size();
    QSizeF drawn = QSizeF(m_image.size()).scaled(box, m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, m_image);
}

} // namespace vudar
