/*
 * Turns the bytes a provider yields for one photo into a picture drawn by the scene graph. A new
 * container, photo or thumbnail setting goes through restart(), which drops the old watch and
 * picture; rebuild() then decodes what arrives and asks for a repaint. The cover setting affects
 * painting alone, so it repaints without loading again.
 */
#include "features/attendance/supervision/attendance_photo_view.h"

#include <QBuffer>
#include <QImageReader>

namespace vudar {

QImage AttendancePhotoView::decode(const QByteArray &bytes, bool thumbnail)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is checked before any pixels are decoded, in 64 bits so the product cannot
    // overflow: 6000 x 4000 is exactly the limit and passes, 6001 x 4000 gives a null image.
    if (!size.isValid() || qint64(size.width()) * size.height() > 24'000'000)
        return {};
    const int longest = thumbnail ? 160 : 2048;
    // A 4000 x 3000 photo becomes 160 x 120 or 2048 x 1536; smaller ones are not enlarged.
    if (std::max(size.width(), size.height()) > longest)
        reader.setScaledSize(size.scaled(longest, longest, Qt::KeepAspectRatio));
    return reader.read();
}

AttendancePhotoView::AttendancePhotoView(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag Qt does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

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
    QQuickItem::componentComplete();
    // Holds the watch back until QML has set the initial properties.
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
    // The same buffer address means the same shared bytes, since m_bytes keeps that buffer alive,
    // so a repeated value is not decoded twice.
    if (next.isEmpty() || next.constData() != m_bytes.constData()) {
        m_bytes = next;
        m_image = next.isEmpty() ? QImage() : decode(next, m_thumbnail);
    }
    emit stateChanged();
    update();
}

QSGNode *AttendancePhotoView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    return m_node.update(this, old, m_image, m_cover);
}

void AttendancePhotoView::geometryChange(const QRectF &now, const QRectF &before)
{
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size())
        update();
}

} // namespace vudar
