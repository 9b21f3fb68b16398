#pragma once

// Pictures of the backend's media (attachment thumbnails, video posters, photos) for QML.
//
// An Image asks for "image://media/<scope>/<max bytes>/<backend path>", or, for the staged copy of
// an attachment still being sent, "image://media/<scope>/<max bytes>/staged:<path, base64url>".
// The scope names one signed-in principal and credential generation; a screen binds it while it
// shows that session's data (MediaImageBinding) and the binding goes with the screen or the
// session. A request whose scope is not bound (another sign-in, signed out) fails, so a picture
// fetched for one session is never shown under another: the URL differs per session, and views
// that must not keep a picture past its session load with Qt's own cache off.
// Bytes are fetched through the binding's fetch function (the network request is asynchronous);
// a staged file is resolved through the binding's staged function and read on the thread pool;
// both are decoded to the requested width there. Decoded pictures are kept in a small cache keyed
// by scope, kind, path and width, which drops a scope's pictures when its last binding goes.

#include "core/models/auth_session.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace vudar {
class ApiClient;
}

namespace vudar::widgets {

class MediaImageRegistry;

// The bytes at a backend-relative path, at most `maxBytes` of them.
using MediaFetch = std::function<QCoro::Task<QByteArray>(QString path, qint64 maxBytes)>;
// The local file that a staged path may be read from (the path checked to be the session's own);
// fails otherwise.
using MediaStagedFile = std::function<QCoro::Task<QString>(QString path)>;

// The bytes of a media path through the signed-in REST client, bounded by `maxBytes`.
QCoro::Task<QByteArray> fetchMediaBytes(std::shared_ptr<ApiClient> client, QString path, qint64 maxBytes);
// A binding's fetch through that client.
MediaFetch fetchThrough(std::shared_ptr<ApiClient> client);

// The path when it is a backend-relative media path (one leading "/", no "..", no scheme or host,
// a plain query at most); none otherwise.
std::optional<QString> backendMediaPath(const QString &path);

// A scope bound for as long as this lives. Move-only; an empty binding gives empty URLs.
class MediaImageBinding {
public:
    MediaImageBinding() = default;
    MediaImageBinding(MediaImageBinding &&other) noexcept;
    MediaImageBinding &operator=(MediaImageBinding &&other) noexcept;
    MediaImageBinding(const MediaImageBinding &) = delete;
    MediaImageBinding &operator=(const MediaImageBinding &) = delete;
    ~MediaImageBinding() { reset(); }

    // Binds the session's scope on the engine (installing the provider there on first use). Every
    // binding of one scope serves the same session, so a later one's functions may stand in for an
    // earlier one's; one without a staged function keeps the scope's.
    // A `variant` binds a scope of the session's own (one view's copies, read afresh for it and
    // dropped with it); the empty variant is the session's shared scope.
    static MediaImageBinding bind(QQmlEngine *engine, const AuthSession &session, MediaFetch fetch,
                                  MediaStagedFile staged = {}, const QString &variant = {});

    bool isBound() const { return bool(m_registry); }
    const QString &scope() const { return m_scope; }
    // The image URL of a backend media path; empty when unbound or when the path is not one.
    QUrl url(const QString &path, qint64 maxBytes = kDefaultMaxBytes) const;
    // The image URL of a staged file's path; empty when unbound or when the path is empty.
    QUrl stagedUrl(const QString &path, qint64 maxBytes = kDefaultMaxBytes) const;
    void reset();

    static constexpr qint64 kDefaultMaxBytes = 10 * 1024 * 1024;

private:
    std::shared_ptr<MediaImageRegistry> m_registry;
    QString m_scope;
};

// The scope text of a session: a digest of its principal namespace and credential generation.
QString mediaScopeOf(const AuthSession &session);

// The provider's id under QQmlEngine::imageProvider.
inline constexpr const char *kMediaImageProviderId = "media";

namespace detail {
// Decodes `bytes` to `width` pixels wide (its own width when 0 or larger), keeping the aspect
// ratio; a null image when the bytes are not a picture.
QImage decodeToWidth(const QByteArray &bytes, int width);
} // namespace detail

} // namespace vudar::widgets
