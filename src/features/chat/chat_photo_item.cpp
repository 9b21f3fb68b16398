/*
 * Fetches a conversation photo's bytes, decodes them at a bounded width and paints the result in a
 * QML item. A change to the container, path, staged flag or thumbnail flag leads to reload(),
 * which raises the generation and starts the static coroutine load(). That coroutine gets the
 * bytes from chatPhotoBytes() and goes on only if the item still exists and its generation is
 * still the latest, so a slow answer for an earlier path can't replace a newer photo. The decoded
 * image stays in m_image for paint().
 */
#include "features/chat/chat_photo_item.h"

#include "core/network/api_failure.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>

namespace vudar::chat {

namespace {

// Accepts a path on the backend itself: "/media/a.jpg" passes, while "//host/a.jpg" fails because
// two leading slashes name a host. The test for ".." looks at the raw text, so "/a..b.jpg" is
// refused too.
bool isBackendMediaPath(const QString &path)
{
    return path.startsWith(u'/') && !path.startsWith(QString::fromUtf8("//")) && !path.contains(QString::fromUtf8(".."))
           && !path.contains(u'\\') && !path.contains(u'?') && !path.contains(u'#');
}

} // namespace

QCoro::Task<QByteArray> chatPhotoBytes(rt::ProviderContainer &container, QString path, bool staged)
{
    if (staged) {
        const InboxRepository repository = container.read(inboxRepositoryProvider);
        const QFileInfo file = co_await repository.stagedAttachmentPreview(path);
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw ApiFailure(QString::fromUtf8("Không còn bản xem trước của tệp này."));
        co_return f.readAll();
    }
    if (!isBackendMediaPath(path))
        throw ApiFailure(QString::fromUtf8("Đường dẫn ảnh không hợp lệ."));
    const std::shared_ptr<ApiClient> client = container.read(apiClientProvider);
    RequestOptions options;
    options.responseType = ResponseType::bytes;
    const ApiResponse answer = co_await client->get(path, {}, options);
    co_return answer.bytes;
}

ChatPhotoItem::ChatPhotoItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void ChatPhotoItem::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit sourceChanged();
    reload();
}

void ChatPhotoItem::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit sourceChanged();
    reload();
}

void ChatPhotoItem::setStaged(bool staged)
{
    if (m_staged == staged)
        return;
    m_staged = staged;
    emit sourceChanged();
    reload();
}

void ChatPhotoItem::setThumbnail(bool thumbnail)
{
    if (m_thumbnail == thumbnail)
        return;
    m_thumbnail = thumbnail;
    emit sourceChanged();
    reload();
}

void ChatPhotoItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    reload();
}

void ChatPhotoItem::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

int ChatPhotoItem::decodeWidth() const
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
    // At a ratio of 3 a thumbnail gets 720 pixels and a screen 400 wide gets 2400; a screen 500
    // wide would need 3000 and is held at 2560.
    if (m_thumbnail)
        return std::min(int(std::ceil(dpr * 240)), 960);
    const qreal screenWidth = qApp->primaryScreen() ? qApp->primaryScreen()->geometry().width() : 320;
    return std::min(int(std::ceil(std::max<qreal>(screenWidth, 320) * dpr * 2)), 2560);
}

void ChatPhotoItem::reload()
{
    // Properties set before componentComplete() stop here, so the item starts with one load that
    // knows all of them.
    if (!m_complete || !m_container || m_path.isEmpty())
        return;
    // Set before load() starts, because a load that ends at once would otherwise have its final
    // status overwritten.
    setStatus(QString::fromUtf8("loading"));
    load(QPointer<ChatPhotoItem>(this), ++m_generation);
}

QCoro::Task<> ChatPhotoItem::load(QPointer<ChatPhotoItem> self, quint64 generation)
{
    QByteArray bytes;
    try {
        bytes = co_await chatPhotoBytes(self->m_container->container(), self->m_path, self->m_staged);
    } catch (...) {
    }
    if (!self || generation != self->m_generation)
        co_return;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const int width = self->decodeWidth();
    // Only shrinks: 4000 × 3000 at width 480 is decoded to 480 × 360, and a height that would come
    // out as 0 becomes 1.
    if (size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, int(qint64(size.height()) * width / size.width()))));
    // A failed fetch arrives here as empty bytes; the null image then removes the previous photo,
    // which stays painted during loading.
    QImage image = bytes.isEmpty() ? QImage() : reader.read();
    self->m_image = image;
    self->setStatus(image.isNull() ? QString::fromUtf8("failed") : QString::fromUtf8("ready"));
    self->update();
}

void ChatPhotoItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF box = boundingRect();
    QSizeF scaled = m_image.size();
    // In a 240 × 160 box a square photo becomes 240 × 240 as a thumbnail, with 40 cut off above
    // and below by the clip, and 160 × 160 at full size.
    scaled.scale(box.size(), m_thumbnail ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(box);
    painter->drawImage(target, m_image);
}

} // namespace vudar::chat
