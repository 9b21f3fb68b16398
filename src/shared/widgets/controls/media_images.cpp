/*
 * Serves backend media and staged local files to QML images, asynchronously and per session scope.
 * An Image address reaches the provider on the image reader's thread, is parsed there and queued
 * to the registry, which lives on the UI thread and holds the bindings and the decoded pictures.
 * The registry answers from its cache or awaits the binding's function, decodes on the thread
 * pool, then returns to the UI thread to store the picture and finish the response. A scope has to
 * be bound before its address is loaded, and it is checked again after each wait because it may be
 * unbound meanwhile.
 */
#include "shared/widgets/controls/media_images.h"

#include "core/network/api_client.h"
#include "core/providers/media_providers.h"
#include "runtime/async_value.h"
#include "runtime/errors.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrlQuery>

#include <atomic>

namespace vudar::widgets {

namespace {

// Above this many pixels a picture is refused before it is decoded.
constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;
// What the decoded pictures of all scopes may take.
constexpr qsizetype kCacheBytes = 24 * 1024 * 1024;

class MediaImageResponse;

// How the load reaches its response. The image reader deletes a cancelled response whenever it
// likes, on its own thread; the response clears this link first, so a late answer finds nothing.
class ResponseLink {
public:
    // Stores the pointer without using it, so a response may pass itself while it is still being
    // constructed.
    explicit ResponseLink(MediaImageResponse *response) : m_response(response) {}
    bool cancelled();
    void finish(QImage image, QString error = {});
    void forget()
    {
        QMutexLocker lock(&m_mutex);
        m_response = nullptr;
    }

private:
    // Recursive: a reader that deleted the response as it finished would take it again.
    QRecursiveMutex m_mutex;
    // Not owned; null once the response's destructor has run forget().
    MediaImageResponse *m_response;
};

// One pending picture as the image reader sees it. The load holds only the link, never the
// response itself, so either may end first.
class MediaImageResponse : public QQuickImageResponse {
public:
    MediaImageResponse() : m_link(std::make_shared<ResponseLink>(this)) {}
    ~MediaImageResponse() override { m_link->forget(); }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    // Only raises a flag; the load reads it between its steps and still calls finish(), so a
    // cancelled response also emits finished().
    void cancel() override { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    const std::shared_ptr<ResponseLink> &link() const { return m_link; }

    // Exactly once; the engine deletes the response after finished() (and may after a cancel).
    void finish(QImage image, QString error = {})
    {
        m_image = std::move(image);
        // Tests the member, since the argument has just been moved from. A null image without a
        // message, such as a failed decode, gets one here, because an empty errorString() means
        // success to the engine.
        m_error = m_image.isNull() && error.isEmpty() ? QStringLiteral("not a picture") : std::move(error);
        emit finished();
    }

private:
    QImage m_image;
    QString m_error;
    // Atomic because cancel() and the load's check run on different threads.
    std::atomic_bool m_cancelled = false;
    std::shared_ptr<ResponseLink> m_link;
};

bool ResponseLink::cancelled()
{
    QMutexLocker lock(&m_mutex);
    // A response that is already deleted counts as cancelled, so the load stops for it as well.
    return !m_response || m_response->cancelled();
}

// Under the lock, so that the response is not deleted while it finishes.
void ResponseLink::finish(QImage image, QString error)
{
    QMutexLocker lock(&m_mutex);
    if (m_response)
        m_response->finish(std::move(image), std::move(error));
}

// A request: a backend media path, or the path of a staged file.
struct MediaSource {
    bool staged = false;
    QString path;
};

// Newlines separate the parts and 's' or 'b' marks the kind, so a staged file and a backend path
// with the same text stay apart: scope "ab", width 120 and backend path "/x.jpg" give "ab", "120"
// and "b/x.jpg" on three lines. The scope comes first because unbind() removes entries by that
// prefix.
QString cacheKey(const QString &scope, const MediaSource &source, int width)
{
    return scope + QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n') +
           QLatin1Char(source.staged ? 's' : 'b') + source.path;
}

// backendMediaPath() admits no ":", so no backend path can be mistaken for this prefix.
constexpr QLatin1StringView kStagedPrefix("staged:");

// Shared by stagedUrl() and sourceOf(), which must agree. The URL alphabet has no "/" or "+", so
// an encoded path remains one segment of the address.
QByteArray::Base64Options stagedEncoding()
{
    return QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

// The source named by the part of an address after its size: a backend path without its leading
// "/", or "staged:" and a staged file's path in base64url.
std::optional<MediaSource> sourceOf(const QString &rest)
{
    if (!rest.startsWith(kStagedPrefix)) {
        // Puts back the leading "/" that the address format uses as its separator, then applies
        // the same check as url().
        const std::optional<QString> path = backendMediaPath(QLatin1Char('/') + rest);
        return path ? std::optional(MediaSource{false, *path}) : std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(rest.mid(kStagedPrefix.size()).toLatin1(),
                                                        stagedEncoding() | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    const QString path = QString::fromUtf8(decoded.decoded);
    // Malformed UTF-8 decodes to replacement characters, so encoding the result again gives other
    // bytes: a lone FF comes back as EF BF BD. Such a path would name a different file and is
    // refused, as is one with an embedded NUL.
    if (path.toUtf8() != decoded.decoded || path.contains(QChar(0)))
        return std::nullopt;
    return MediaSource{true, path};
}

// A staged file's bytes when it is a plain file of at most `maxBytes`; empty otherwise.
QByteArray readStaged(const QString &file, qint64 maxBytes)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes)
        return {};
    // Asks for one byte beyond the limit, so a file that grew after the size check is noticed and
    // refused instead of being cut short.
    QByteArray bytes = f.read(maxBytes + 1);
    return bytes.size() > maxBytes ? QByteArray() : bytes;
}

} // namespace

// The bound scopes and the decoded pictures of one engine. Lives on the UI thread; the provider
// reaches it from the image reader's thread only through queued calls.
class MediaImageRegistry : public QObject, public std::enable_shared_from_this<MediaImageRegistry> {
public:
    // Counts one more user of the scope; a first bind creates the entry with a count of 0. An
    // empty function leaves the one already there in place.
    void bind(const QString &scope, MediaFetch fetch, MediaStagedFile staged)
    {
        Binding &binding = m_bindings[scope];
        ++binding.count;
        if (fetch)
            binding.fetch = std::move(fetch);
        if (staged)
            binding.staged = std::move(staged);
    }

    // Undoes one bind(). With two bindings the first call only lowers the count to 1; the second
    // removes the entry and the scope's pictures. An unknown scope is ignored.
    void unbind(const QString &scope)
    {
        auto it = m_bindings.find(scope);
        if (it == m_bindings.end())
            return;
        if (--it->count > 0)
            return;
        m_bindings.erase(it);
        // The newline ends the scope, so dropping "ab" leaves the pictures of "ab-7631" alone.
        // keys() returns a list of its own, which makes removal inside the loop possible.
        const QString prefix = scope + QLatin1Char('\n');
        for (const QString &key : m_cache.keys()) {
            if (key.startsWith(prefix))
                m_cache.remove(key);
        }
    }

    bool isBound(const QString &scope) const { return m_bindings.contains(scope); }

    // From the reader's thread: starts the load on the UI thread.
    void request(std::shared_ptr<ResponseLink> response, QString scope, MediaSource source, qint64 maxBytes, int width)
    {
        // The queued call holds a weak reference, so a waiting request does not extend the
        // registry's life.
        std::weak_ptr<MediaImageRegistry> weak = weak_from_this();
        QMetaObject::invokeMethod(
            this,
            [weak, response, scope = std::move(scope), source = std::move(source), maxBytes, width]() mutable {
                if (auto self = weak.lock())
                    load(self, response, std::move(scope), std::move(source), maxBytes, width);
                else
                    response->finish({}, QStringLiteral("gone"));
            },
            Qt::QueuedConnection);
    }

private:
    struct Binding {
        int count = 0;
        MediaFetch fetch;
        MediaStagedFile staged;
    };

    // Static and with parameters by value: the coroutine's frame keeps its own copies, and `self`
    // keeps the registry alive across the waits. Each way out of it finishes the response or hands
    // it on to the decode job.
    static QCoro::Task<> load(std::shared_ptr<MediaImageRegistry> self, std::shared_ptr<ResponseLink> response, QString scope,
                              MediaSource source, qint64 maxBytes, int width)
    {
        const QString key = cacheKey(scope, source, width);
        // A hit needs no look at the bindings: pictures are inserted only while their scope is
        // bound, and unbind() removes them with it.
        if (const QImage *cached = self->m_cache.object(key)) {
            response->finish(*cached);
            co_return;
        }
        auto binding = self->m_bindings.constFind(scope);
        const bool served = binding != self->m_bindings.cend() && (source.staged ? bool(binding->staged) : bool(binding->fetch));
        if (!served || response->cancelled()) {
            response->finish({}, QStringLiteral("not bound"));
            co_return;
        }
        // Copied before waiting: while the coroutine is suspended, another bind() or unbind() may
        // change the hash and invalidate the iterator.
        const MediaFetch fetch = binding->fetch;
        const MediaStagedFile staged = binding->staged;
        QByteArray bytes;
        QString file;
        // A failure becomes the response's error text; if it escaped, the response would never
        // finish.
        try {
            if (source.staged)
                file = co_await staged(source.path);
            else
                bytes = co_await fetch(source.path, maxBytes);
        } catch (...) {
            response->finish({}, rt::errorMessage(std::current_exception()));
            co_return;
        }
        // The session may have ended while the bytes came.
        const bool empty = source.staged ? file.isEmpty() : bytes.isEmpty();
        // For a staged source `bytes` is still empty here, so the size test concerns fetched bytes
        // only; readStaged() applies the limit to the file.
        if (!self->isBound(scope) || empty || bytes.size() > maxBytes || response->cancelled()) {
            response->finish({}, QStringLiteral("refused"));
            co_return;
        }
        std::weak_ptr<MediaImageRegistry> weak = self;
        // File reading and decoding run on a pool thread so that they do not block the UI thread.
        // The job keeps only a weak reference to the registry.
        QThreadPool::globalInstance()->start([weak, response, scope, key, bytes = std::move(bytes), file, maxBytes, width] {
            QImage image = detail::decodeToWidth(file.isEmpty() ? bytes : readStaged(file, maxBytes), width);
            auto self = weak.lock();
            if (!self) {
                response->finish({}, QStringLiteral("gone"));
                return;
            }
            // Back to the UI thread, since the cache and the bindings are used only there.
            QMetaObject::invokeMethod(
                self.get(),
                [weak, response, scope, key, image = std::move(image)]() mutable {
                    auto self = weak.lock();
                    // The scope may have been unbound during the decode. Inserting now would leave
                    // a picture behind that no later unbind() is due to remove.
                    if (!self || !self->isBound(scope)) {
                        response->finish({}, QStringLiteral("refused"));
                        return;
                    }
                    if (!image.isNull())
                        self->m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
                    response->finish(std::move(image));
                },
                Qt::QueuedConnection);
        });
    }

    QHash<QString, Binding> m_bindings;
    QCache<QString, QImage> m_cache{kCacheBytes};
};

namespace {

class MediaImageProvider : public QQuickAsyncImageProvider {
public:
    // make_shared is required: weak_from_this() in request() works only on an object owned by a
    // shared_ptr.
    MediaImageProvider() : m_registry(std::make_shared<MediaImageRegistry>()) {}

    const std::shared_ptr<MediaImageRegistry> &registry() const { return m_registry; }

    // "<scope>/<max bytes>/<path>", the path without its leading "/".
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        auto *response = new MediaImageResponse;
        // For "ab12/1000/x/y.jpg" the slashes are found at 4 and 9, which gives scope "ab12",
        // limit 1000 and the rest "x/y.jpg". Later slashes belong to the path. With fewer than two
        // slashes `second` is -1 and the address is refused.
        const qsizetype first = id.indexOf(QLatin1Char('/'));
        const qsizetype second = first < 0 ? -1 : id.indexOf(QLatin1Char('/'), first + 1);
        bool maxOk = false;
        const qint64 maxBytes = second < 0 ? 0 : id.mid(first + 1, second - first - 1).toLongLong(&maxOk);
        std::optional<MediaSource> source = second < 0 ? std::nullopt : sourceOf(id.mid(second + 1));
        if (!source || !maxOk || maxBytes <= 0) {
            response->finish({}, QStringLiteral("bad address"));
            return response;
        }
        // Only the requested width counts; an unset or negative one becomes 0, which decodes at
        // the picture's own width.
        m_registry->request(response->link(), id.left(first), std::move(*source), maxBytes, qMax(0, requestedSize.width()));
        return response;
    }

private:
    std::shared_ptr<MediaImageRegistry> m_registry;
};

// Finds the engine's provider or installs it on first use; the engine owns it from then on.
// Bindings share the registry, so they may outlive the provider.
std::shared_ptr<MediaImageRegistry> registryOf(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    auto *provider = dynamic_cast<MediaImageProvider *>(engine->imageProvider(QString::fromLatin1(kMediaImageProviderId)));
    if (!provider) {
        provider = new MediaImageProvider;
        engine->addImageProvider(QString::fromLatin1(kMediaImageProviderId), provider);
    }
    return provider->registry();
}

} // namespace

// The client and path are taken by value because they must last while the coroutine is suspended.
// A refused path or missing client throws, which the caller meets when it awaits the task.
QCoro::Task<QByteArray> fetchMediaBytes(std::shared_ptr<ApiClient> client, QString path, qint64 maxBytes)
{
    const std::optional<QString> checked = backendMediaPath(path);
    if (!client || !checked)
        throw rt::StateError(QStringLiteral("Đường dẫn tệp không hợp lệ."));
    // A video poster is only ever a small JPEG: read through its own checks, not as any bytes.
    if (isVideoPosterPath(*checked)) {
        QByteArray poster = co_await readMediaBytes(std::move(client), *checked);
        co_return poster;
    }
    // The client takes the query separately: "/a/b?x=1" is split at 4 into "/a/b" and the pair x,
    // 1. Without a "?" the whole path is the route.
    const qsizetype question = checked->indexOf(QLatin1Char('?'));
    QueryItems query;
    if (question >= 0) {
        for (const auto &item : QUrlQuery(checked->mid(question + 1)).queryItems(QUrl::FullyDecoded))
            query.append({item.first, item.second});
    }
    RequestOptions options;
    options.responseType = ResponseType::bytes;
    options.maxBodyBytes = maxBytes;
    const QString withoutQuery = checked->left(question < 0 ? checked->size() : question);
    const ApiResponse response = co_await client->get(withoutQuery, query, std::move(options));
    co_return response.bytes;
}

MediaFetch fetchThrough(std::shared_ptr<ApiClient> client)
{
    // The lambda is no coroutine itself; it passes a copy of the client into one, so a running
    // fetch does not depend on this function object staying alive.
    return [client = std::move(client)](QString path, qint64 maxBytes) {
        return fetchMediaBytes(client, std::move(path), maxBytes);
    };
}

std::optional<QString> backendMediaPath(const QString &path)
{
    // Anchored to the whole text. Since "%", ":" and "\" are not admitted, neither an escaped "/"
    // nor a scheme can get in, and the first character after "/" cannot be "." or another "/".
    static const QRegularExpression pattern(
        QStringLiteral("\\A/[A-Za-z0-9_~-][A-Za-z0-9._~/-]*(\\?[A-Za-z0-9._~=&-]*)?\\z"));
    if (!pattern.match(path).hasMatch())
        return std::nullopt;
    const QString route = path.section(QLatin1Char('?'), 0, 0);
    // The pattern lets dots through, so whole segments are compared: "/a/../b" is refused while
    // "/a/b..c" passes. The query is not part of this check.
    for (const QStringView segment : QStringView(route).split(QLatin1Char('/'))) {
        if (segment == u".." || segment == u".")
            return std::nullopt;
    }
    if (route.contains(QStringLiteral("//")))
        return std::nullopt;
    return path;
}

// Gives 24 hex digits, the first 96 bits of the digest. They contain neither "/" nor a newline, so
// the scope fits both the address and the cache key. A new credential generation gives a new
// scope.
QString mediaScopeOf(const AuthSession &session)
{
    const QByteArray digest = QCryptographicHash::hash(
        (session.principalNamespace() + QLatin1Char('|') + session.credentialGeneration()).toUtf8(),
        QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(24));
}

// The bind count passes over with the registry pointer; the source is left without one, so its
// destructor does not unbind.
MediaImageBinding::MediaImageBinding(MediaImageBinding &&other) noexcept
    : m_registry(std::move(other.m_registry)), m_scope(std::move(other.m_scope))
{
    other.m_registry.reset();
}

MediaImageBinding &MediaImageBinding::operator=(MediaImageBinding &&other) noexcept
{
    // Without this test, assigning a binding to itself would unbind its scope. Otherwise the scope
    // held so far is released before the new one is taken over.
    if (this != &other) {
        reset();
        m_registry = std::move(other.m_registry);
        m_scope = std::move(other.m_scope);
        other.m_registry.reset();
    }
    return *this;
}

// Without an engine the result is an empty binding. A variant is appended as hex, so "v1" adds
// "-7631" and different variants get different scopes, each with its own count and pictures.
MediaImageBinding MediaImageBinding::bind(QQmlEngine *engine, const AuthSession &session, MediaFetch fetch,
                                          MediaStagedFile staged, const QString &variant)
{
    MediaImageBinding binding;
    binding.m_registry = registryOf(engine);
    if (!binding.m_registry)
        return binding;
    binding.m_scope = mediaScopeOf(session);
    // The scope is one segment of the address: the variant is kept to letters, digits and "-".
    if (!variant.isEmpty())
        binding.m_scope += QLatin1Char('-') + QString::fromLatin1(variant.toUtf8().toHex());
    binding.m_registry->bind(binding.m_scope, std::move(fetch), std::move(staged));
    return binding;
}

QUrl MediaImageBinding::url(const QString &path, qint64 maxBytes) const
{
    if (!m_registry || maxBytes <= 0)
        return {};
    const std::optional<QString> checked = backendMediaPath(path);
    if (!checked)
        return {};
    return QUrl(QStringLiteral("image://media/") + m_scope + QLatin1Char('/') + QString::number(maxBytes) + *checked);
}

QUrl MediaImageBinding::stagedUrl(const QString &path, qint64 maxBytes) const
{
    if (!m_registry || maxBytes <= 0 || path.isEmpty())
        return {};
    return QUrl(QStringLiteral("image://media/") + m_scope + QLatin1Char('/') + QString::number(maxBytes) +
                QLatin1Char('/') + kStagedPrefix + QString::fromLatin1(path.toUtf8().toBase64(stagedEncoding())));
}

void MediaImageBinding::reset()
{
    // Unbinds while m_scope still holds the name. A second call finds no registry and does
    // nothing, so the destructor may follow an explicit reset().
    if (m_registry)
        m_registry->unbind(m_scope);
    m_registry.reset();
    m_scope.clear();
}

namespace detail {

QImage decodeToWidth(const QByteArray &bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        // Multiplied in 64 bits, because two int sides can overflow int. 8192 by 8192 is exactly
        // the limit and passes; 8193 by 8192 is refused.
        if (qint64(size.width()) * size.height() > kMaxPixels)
            return {};
        // Lets the reader scale while it decodes: 4000 by 3000 at width 300 becomes 300 by 225.
        // The height is at least 1, as 10000 by 10 at width 100 would round to 0. Smaller pictures
        // are not enlarged.
        if (width > 0 && size.width() > width)
            reader.setScaledSize(QSize(width, qMax(1, int(qRound64(qint64(size.height()) * width / double(size.width()))))));
    }
    QImage image = reader.read();
    // size() is the stored size, before the orientation is applied. A picture stored as 3000 by
    // 4000 and turned by 90 degrees is read as 300 by 400, becomes 400 by 300 and is narrowed here
    // to 300 by 225. This also covers formats whose size is not known before reading.
    if (!image.isNull() && width > 0 && image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

} // namespace detail

} // namespace vudar::widgets
