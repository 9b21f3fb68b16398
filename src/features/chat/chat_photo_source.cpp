/*
 * Turns a conversation photo's path into an image address bound to the signed-in session, and
 * works out the width to decode it at. rebuild() watches the session and binds m_binding to a
 * scope; updateSource() then derives the address from that binding, the path and the staged flag,
 * and signals only a real change. starting() clears the binding, the scope and the remembered
 * user, so the next rebuild begins anew. With a live view set, the bytes come through that view's
 * own provider entry instead of the plain client fetch.
 */
#include "features/chat/chat_photo_source.h"

#include "core/providers/auth_controller.h"
#include "core/providers/media_providers.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"
#include "runtime/provider_watcher.h"

#include <QFileInfo>
#include <QQmlEngine>

#include <cmath>

namespace vudar::chat {

namespace {

// A photo of a conversation is at most what an attachment may be.
constexpr qint64 kMaxPhotoBytes = 26'214'400;

// Only a file inside the session's own staging folder is given out.
QCoro::Task<QString> stagedPhotoFile(InboxRepository repository, QString path)
{
    const QFileInfo file = co_await repository.stagedAttachmentPreview(std::move(path));
    co_return file.filePath();
}

// A live photo's bytes: its own entry of liveMediaBytesProvider, keyed by the view that shows it.
QCoro::Task<QByteArray> liveBytes(QPointer<rt::ContainerHandle> handle, LiveMediaKey key, qint64 maxBytes)
{
    // The handle can be gone by the time the bytes are asked for; the empty result then stands for
    // no photo.
    if (!handle)
        co_return QByteArray();
    QByteArray bytes = co_await handle->container().readFuture(liveMediaBytesProvider(key));
    // A photo of exactly maxBytes is kept; one byte more yields nothing.
    if (bytes.size() > maxBytes)
        bytes.clear();
    co_return bytes;
}

} // namespace

ChatPhotoSource::ChatPhotoSource(QObject *parent) : ScreenState(Life{OnNewContainer::Restart}, parent) {}

ChatPhotoSource::~ChatPhotoSource()
{
    // Lets go of the providers while the fields of this class still exist, since their callbacks
    // use them.
    watcher().reset();
}

int ChatPhotoSource::decodeWidthFor(bool thumbnail, qreal devicePixelRatio, qreal screenWidth)
{
    // At ratio 2 a thumbnail takes 480 pixels and a screen 400 wide takes 1600. Before a screen
    // width is set, 0 is raised to 320, which gives 1280 at that ratio.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    if (thumbnail)
        return std::min(int(std::ceil(ratio * 240)), 960);
    return std::min(int(std::ceil(std::max<qreal>(screenWidth, 320) * ratio * 2)), 2560);
}

void ChatPhotoSource::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit inputChanged();
    updateSource();
}

void ChatPhotoSource::setStaged(bool staged)
{
    if (m_staged == staged)
        return;
    m_staged = staged;
    emit inputChanged();
    updateSource();
}

void ChatPhotoSource::setThumbnail(bool thumbnail)
{
    if (m_thumbnail == thumbnail)
        return;
    // Only the decode width depends on this, so the address stays as it is.
    m_thumbnail = thumbnail;
    emit inputChanged();
}

void ChatPhotoSource::setLiveView(QObject *view)
{
    if (m_liveView == view)
        return;
    m_liveView = view;
    emit inputChanged();
    // The view decides the scope, the fetch and whether rebuild() listens for events, so updating
    // the address alone would not be enough.
    restart();
}

void ChatPhotoSource::setDevicePixelRatio(qreal ratio)
{
    if (qFuzzyCompare(m_devicePixelRatio, ratio))
        return;
    m_devicePixelRatio = ratio;
    emit inputChanged();
}

void ChatPhotoSource::setScreenWidth(qreal width)
{
    if (qFuzzyCompare(m_screenWidth, width))
        return;
    m_screenWidth = width;
    emit inputChanged();
}

void ChatPhotoSource::starting(rt::ProviderContainer &)
{
    m_binding.reset();
    m_scope.clear();
    m_principal.reset();
}

void ChatPhotoSource::started()
{
    updateSource();
}

void ChatPhotoSource::containerGone()
{
    m_binding.reset();
    updateSource();
}

void ChatPhotoSource::rebuild(rt::ProviderWatcher &w)
{
    AuthSessionPtr session = w.watch(currentSessionProvider);
    // A photo belongs to the user it was shown for: after another user signs in it shows nothing
    // (its view is going), rather than being fetched again for them.
    if (session && !m_principal)
        m_principal = session->principalNamespace();
    // Signing out leaves m_principal set: the same user gets the photo back on signing in again,
    // another one does not.
    if (session && session->principalNamespace() != *m_principal)
        session.reset();
    const QObject *view = m_liveView;
    if (view) {
        w.listen(realtimeEventsProvider, [this](const rt::AsyncValue<RealtimeEvent> &next) {
            if (next.hasData() && next.value().affectsInternal()) {
                ++m_liveReads;
                // Queued, so the rebuild runs after this notification and not inside it; with
                // `this` as context the call is dropped once the object is gone.
                QMetaObject::invokeMethod(
                    this, [this] { rebuildNow(); }, Qt::QueuedConnection);
            }
        });
    }
    // A live photo's scope is its own, and a new one after each realtime event.
    const QString variant = view ? QString::number(quintptr(view), 16) + u'-' + QString::number(m_liveReads) : QString();
    // For a view at address 1f40 (hex) after two events the suffix is "1f40-2". Without a view
    // there is no suffix.
    const QString scope = session ? widgets::mediaScopeOf(*session) + variant : QString();
    // An unchanged scope keeps its binding and address. A session that is signed in but still
    // unbound, as when there was no engine yet, goes on and tries again.
    if (scope == m_scope && (m_binding.isBound() || !session))
        return;
    m_scope = scope;
    m_binding.reset();
    QQmlEngine *engine = qmlEngine(this);
    if (session && engine) {
        rt::ProviderContainer &c = w.container();
        const std::shared_ptr<ApiClient> client = c.read(apiClientProvider);
        const InboxRepository repository = c.read(inboxRepositoryProvider);
        widgets::MediaFetch fetch = widgets::fetchThrough(client);
        if (view) {
            const QPointer<rt::ContainerHandle> handle = container();
            fetch = [handle, view](QString path, qint64 maxBytes) {
                return liveBytes(handle, LiveMediaKey{std::move(path), view}, maxBytes);
            };
        }
        m_binding = widgets::MediaImageBinding::bind(
            engine, *session, std::move(fetch), [repository](QString path) { return stagedPhotoFile(repository, std::move(path)); },
            variant);
    }
    updateSource();
}

void ChatPhotoSource::updateSource()
{
    const QUrl source = m_staged ? m_binding.stagedUrl(m_path, kMaxPhotoBytes) : m_binding.url(m_path, kMaxPhotoBytes);
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
}

} // namespace vudar::chat
