#pragma once

#include "core/network/api_client.h"
#include "runtime/errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// Why an attachment could not be opened; the message is the one the screens show.
class AttachmentOpenFailure : public rt::Exception {
public:
    using Exception::Exception;
};

// A file-system step of the opener failed (writing, renaming, an unsafe cache folder). The
// message never names the file: file names are customer data.
class AttachmentFileError : public rt::Exception {
public:
    using Exception::Exception;
};

// Opens chat and internal-room attachments with the desktop's default application. A backend
// attachment is downloaded into a per-principal cache; a local file is opened only when it lies in
// one of the principal's own folders. The session scope is read before and re-checked after every
// slow step, so nothing of an old session is written or launched after an account switch.
//
// A cheap handle: copies share one instance (and its once-per-instance cache clean-up). UI thread only.
class AttachmentOpener {
public:
    using ScopedDownloader = std::function<QCoro::Task<QByteArray>(QString path, SessionScope scope)>;
    using ScopeReader = std::function<QCoro::Task<SessionScope>()>;
    using FileLauncher = std::function<QCoro::Task<bool>(QString localPath, QString mimeType)>;
    using Authorization = std::function<bool()>;

    static constexpr qint64 maxFileBytes = 104'857'600;
    static constexpr qint64 maxCacheBytes = 262'144'000;
    static constexpr int maxCacheAgeDays = 7;
    static constexpr int maxSafeNameLength = 140;
    static inline const QString channelName = QStringLiteral("vn.zoviri.vudar/attachments");

    AttachmentOpener(ScopedDownloader downloader, ScopeReader scopeReader, FileLauncher launcher = channelLauncher(),
                     Authorization isAuthorized = {});

    // On the session's REST client: its verified session scope, and the default download unless a
    // downloader is given; the default one goes to the cache's ".partial" file as it arrives. The
    // client must outlive the opener's operations or they fail as "principal_changed".
    static AttachmentOpener fromApi(ApiClient *client, ScopedDownloader scopedDownloader = {},
                                    Authorization isAuthorized = {});

    // The local file that was opened. `path` is a backend path ("/attachments/12") or a local file;
    // `name` is the name the attachment was sent with.
    QCoro::Task<QString> open(QString mimeType, std::optional<QString> name, QString path, bool requireFresh = false) const;

    // Trimmed, starts with one "/", and is a URI reference without scheme or host.
    static bool isTrustedBackendMediaPath(const QString &path);
    // The cached file's name for an attachment name and MIME type, without the path hash.
    static QString safeFileName(const std::optional<QString> &name, const QString &mimeType);
    // The cache folder and the staged-outbox folder of a principal namespace.
    static QString cacheFolder(const QString &principal);
    static QString outboxFolder(const QString &principal);
    // The file under the cache folder that a backend path with this name and type is cached as.
    static QString cacheFilePath(const QString &principal, const QString &backendPath,
                                 const std::optional<QString> &name, const QString &mimeType);

    // GET of the path through the client, bound to the scope's principal and generation; a body
    // over maxFileBytes is cut off as it arrives.
    static ScopedDownloader defaultDownloader(ApiClient *client);
    // "openFile" over the attachments channel; true only when the native side answers true.
    static FileLauncher channelLauncher();

private:
    struct State;
    static QCoro::Task<QString> openNow(std::shared_ptr<State> state, QString mimeType, std::optional<QString> name,
                                        QString path, bool requireFresh);
    static QCoro::Task<QString> obtainLocalFile(std::shared_ptr<State> state, QString mimeType,
                                                std::optional<QString> name, QString path, bool requireFresh,
                                                SessionScope scope);
    static QCoro::Task<> recheck(std::shared_ptr<State> state, SessionScope scope);

    std::shared_ptr<State> m_state;
};

} // namespace vudar
