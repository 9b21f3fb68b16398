/*
 * Opens an attachment by finding or fetching a local file and handing it to a launcher. A server
 * path goes through the disk cache; a path that exists on this device is accepted only inside the
 * current principal's cache or outbox folder. The session can change during any wait, so scope and
 * right to open are checked again after a download and once more before launching. The coroutines
 * take their arguments by value and share the State by pointer, so an open that is under way does
 * not depend on the opener staying alive.
 */
#include "core/platform/attachment_opener.h"

#include "core/platform/attachment_cache.h"
#include "runtime/method_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace vudar {

using attachment_cache::PartialFile;

namespace {

const QString noRightMessage = QStringLiteral("Bạn không còn quyền mở tệp này.");
const QString untrustedPathMessage = QStringLiteral("Đường dẫn tệp không hợp lệ.");
const QString sessionChangedMessage = QStringLiteral("Phiên đăng nhập đã thay đổi.");
const QString sizeLimitMessage = QStringLiteral("Tệp trống hoặc vượt quá giới hạn 100 MB.");
const QString otherAccountMessage = QStringLiteral("Tệp thuộc tài khoản khác.");
const QString invalidLocalMessage = QStringLiteral("Tệp cục bộ không hợp lệ.");
const QString noApplicationMessage = QStringLiteral("Thiết bị chưa có ứng dụng phù hợp để mở tệp này.");

// Linux file names are limited to 255 bytes; the cache name adds the 24-digit hash, "-" and,
// while downloading, ".partial". Long Vietnamese names would otherwise fail to be written.
constexpr qsizetype maxSafeNameBytes = 255 - 25 - 8;

// Gives 64 hex digits. Folder names use them all, cache file names the first 24.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// An unlisted type gives an empty string. The lookup ignores case but needs the bare type, so one
// with parameters after it is not found.
QString extensionForMimeType(const QString &mimeType)
{
    static const QHash<QString, QString> extensions{
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpg")},
        {QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("image/webp"), QStringLiteral(".webp")},
        {QStringLiteral("image/gif"), QStringLiteral(".gif")},
        {QStringLiteral("video/mp4"), QStringLiteral(".mp4")},
        {QStringLiteral("video/webm"), QStringLiteral(".webm")},
        {QStringLiteral("video/quicktime"), QStringLiteral(".mov")},
        {QStringLiteral("audio/mp4"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")},
        {QStringLiteral("audio/ogg"), QStringLiteral(".ogg")},
        {QStringLiteral("audio/wav"), QStringLiteral(".wav")},
        {QStringLiteral("audio/aac"), QStringLiteral(".aac")},
        {QStringLiteral("application/pdf"), QStringLiteral(".pdf")},
    };
    return extensions.value(mimeType.toLower());
}

// Never ends a cut inside a surrogate pair.
QString leftChars(const QString &text, qsizetype count)
{
    count = std::clamp<qsizetype>(count, 0, text.size());
    // A character outside the basic plane takes two units. Cutting "a" plus an emoji to 2 would
    // keep half of the emoji, so the count drops to 1 and "a" is left.
    if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

// Keeps the extension (from the last dot) and cuts the part before it until `fits` holds.
QString cutKeepingExtension(const QString &name, qsizetype maxChars)
{
    // With maxChars 10, "abcdefghijkl.pdf" has an extension of 4, which leaves 6 for the stem and
    // gives "abcdef.pdf".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const qsizetype keep = std::min(std::max<qsizetype>(maxChars - extension.size(), 1), stem.size());
    return leftChars(stem, keep) + extension;
}

// Counts UTF-8 bytes, where the cut before it counts UTF-16 units. The limit is 222 bytes: 100
// letters "ệ" at 3 bytes each plus ".pdf" make 304, so the stem shrinks to 72 letters (216 bytes,
// room being 218) and the name ends at 220.
QString fitInBytes(QString name)
{
    if (name.toUtf8().size() <= maxSafeNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    QString stem = dot >= 0 ? name.left(dot) : name;
    // Keeping the extension makes sense only if at least one byte is left for the stem.
    if (extension.toUtf8().size() + 1 <= maxSafeNameBytes) {
        const qsizetype room = maxSafeNameBytes - extension.toUtf8().size();
        while (stem.size() > 1 && stem.toUtf8().size() > room)
            stem = leftChars(stem, stem.size() - 1);
        // The loop above stops at one unit, which can still be larger than the room; then the
        // whole name is cut below.
        if ((stem + extension).toUtf8().size() <= maxSafeNameBytes)
            return stem + extension;
    }
    // Last resort: cuts from the end, extension included.
    while (name.toUtf8().size() > maxSafeNameBytes)
        name = leftChars(name, name.size() - 1);
    return name;
}

// canonicalFile must already have its links resolved; the folder's are resolved here, so both
// sides compare alike. The added slash keeps "/data/outbox2/x" from counting as inside
// "/data/outbox".
bool isWithin(const QString &canonicalFile, const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        return false;
    const QString canonicalFolder = info.canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + u'/');
}

// The hash of the server path keeps "/a/cv.pdf" and "/b/cv.pdf" apart in one folder, while the
// readable name and its extension stay for the application that opens the file.
QString cacheFileName(const QString &backendPath, const std::optional<QString> &name, const QString &mimeType)
{
    return sha256Hex(backendPath).left(24) + u'-' + AttachmentOpener::safeFileName(name, mimeType);
}

// The request of a download: raw bytes, bound to the scope's session, no longer than the limit.
RequestOptions downloadOptions(const SessionScope &scope)
{
    RequestOptions options;
    options.responseType = ResponseType::bytes;
    options.expectedPrincipal = scope.principal;
    options.expectedCredentialGeneration = scope.generation;
    options.maxBodyBytes = AttachmentOpener::maxFileBytes;
    return options;
}

[[noreturn]] void throwDownloadFailure(const HttpException &failure)
{
    // An oversized body gets the same message as the size checks in obtainLocalFile(); other
    // failures use ApiFailure's text.
    if (failure.error().tooLarge)
        throw AttachmentOpenFailure(sizeLimitMessage);
    throw AttachmentOpenFailure(ApiFailure(failure).message());
}

// The client is held weakly because it can be destroyed before the download starts; that is
// reported as a changed principal. The path is checked here as well, since defaultDownloader() can
// be used without obtainLocalFile().
QCoro::Task<QByteArray> downloadThrough(QPointer<ApiClient> client, QString path, SessionScope scope)
{
    if (!AttachmentOpener::isTrustedBackendMediaPath(path))
        throw AttachmentOpenFailure(untrustedPathMessage);
    if (!client)
        throw ApiFailure::principalChanged();
    try {
        const ApiResponse response = co_await client->get(path.trimmed(), {}, downloadOptions(scope));
        co_return response.bytes;
    } catch (const HttpException &e) {
        throwDownloadFailure(e);
    }
}

// The default download, written to the file as it arrives.
QCoro::Task<> streamThrough(QPointer<ApiClient> client, QString path, SessionScope scope, std::shared_ptr<PartialFile> file)
{
    if (!AttachmentOpener::isTrustedBackendMediaPath(path))
        throw AttachmentOpenFailure(untrustedPathMessage);
    if (!client)
        throw ApiFailure::principalChanged();
    RequestOptions options = downloadOptions(scope);
    // The sink shares ownership of the file, so it stays open for as long as the request can still
    // deliver bytes. It returns false once a write has failed.
    options.bodySink = [file](QByteArrayView piece) { return file->append(piece); };
    try {
        co_await client->get(path.trimmed(), {}, std::move(options));
    } catch (const HttpException &e) {
        // A failed disk write can end the request as well, so it is ruled out before the failure
        // is put down to the download.
        if (file->failed())
            throw AttachmentFileError(QStringLiteral("The attachment cannot be written."));
        throwDownloadFailure(e);
    }
}

QCoro::Task<SessionScope> scopeOf(QPointer<ApiClient> client)
{
    if (!client)
        throw ApiFailure::principalChanged();
    co_return co_await client->verifiedSessionScope();
}

QCoro::Task<bool> openOverChannel(QString localPath, QString mimeType)
{
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("path"), localPath);
    arguments.insert(QString::fromLatin1("mimeType"), mimeType);
    const QString method = QString::fromLatin1("openFile");
    QVariant answer;
    // A platform error and a missing plugin both count as not launched, which openNow() reports as
    // no suitable application.
    try {
        answer = co_await rt::MethodChannel(AttachmentOpener::channelName).invoke(method, arguments);
    } catch (const rt::PlatformException &) {
        co_return false;
    } catch (const rt::MissingPluginException &) {
        co_return false;
    }
    // toBool() would also convert numbers and strings, so the type is checked first: only a real
    // true is success.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

} // namespace

// What an opener and its running opens share; each coroutine holds its own reference.
struct AttachmentOpener::State {
    ScopedDownloader downloader;
    // The default download of fromApi, which goes to the ".partial" file as it arrives instead of
    // being held whole; an injected downloader's bytes are written once they are all there.
    std::function<QCoro::Task<>(QString path, SessionScope scope, std::shared_ptr<PartialFile> file)> streamer;
    // Asked several times during one open, so it must report the session as it is now and not a
    // remembered one.
    ScopeReader scopeReader;
    FileLauncher launcher;
    Authorization isAuthorized;
    // Makes the clean-up run at most once for this State, at the first server path it opens.
    bool cachePrepared = false;

    // Without a callback everything is permitted; with one, it is asked anew each time.
    bool authorized() const { return !isAuthorized || isAuthorized(); }
};

AttachmentOpener::AttachmentOpener(ScopedDownloader downloader, ScopeReader scopeReader, FileLauncher launcher,
                                   Authorization isAuthorized)
    : m_state(std::make_shared<State>())
{
    m_state->downloader = std::move(downloader);
    m_state->scopeReader = std::move(scopeReader);
    m_state->launcher = std::move(launcher);
    m_state->isAuthorized = std::move(isAuthorized);
}

AttachmentOpener AttachmentOpener::fromApi(ApiClient *client, ScopedDownloader scopedDownloader, Authorization isAuthorized)
{
    QPointer<ApiClient> guarded(client);
    // Read before the move below, after which scopedDownloader's content is unspecified.
    const bool streams = !scopedDownloader;
    AttachmentOpener opener(streams ? defaultDownloader(client) : std::move(scopedDownloader),
                            [guarded] { return scopeOf(guarded); }, channelLauncher(), std::move(isAuthorized));
    // With a streamer set, obtainLocalFile() no longer uses the downloader given above.
    if (streams) {
        opener.m_state->streamer = [guarded](QString path, SessionScope scope, std::shared_ptr<PartialFile> file) {
            return streamThrough(guarded, std::move(path), std::move(scope), std::move(file));
        };
    }
    return opener;
}

AttachmentOpener::ScopedDownloader AttachmentOpener::defaultDownloader(ApiClient *client)
{
    QPointer<ApiClient> guarded(client);
    return [guarded](QString path, SessionScope scope) { return downloadThrough(guarded, std::move(path), std::move(scope)); };
}

AttachmentOpener::FileLauncher AttachmentOpener::channelLauncher()
{
    return [](QString localPath, QString mimeType) { return openOverChannel(std::move(localPath), std::move(mimeType)); };
}

QCoro::Task<QString> AttachmentOpener::open(QString mimeType, std::optional<QString> name, QString path,
                                            bool requireFresh) const
{
    // Hands over the shared state instead of this, so the opener may go away while the file is
    // being fetched.
    return openNow(m_state, std::move(mimeType), std::move(name), std::move(path), requireFresh);
}

bool AttachmentOpener::isTrustedBackendMediaPath(const QString &path)
{
    const QString trimmed = path.trimmed();
    // Two leading slashes would start a host name. "/media/a b.pdf" passes; "//host/a.pdf" and
    // "media/a.pdf" do not.
    if (!trimmed.startsWith(u'/') || trimmed.startsWith(QStringLiteral("//")))
        return false;
    // Tolerant: media paths may carry a file name with blanks or Vietnamese letters, which the
    // client percent-encodes. A backslash is a separator to browsers and Windows ("/\host"), so a
    // path holding one is never taken for ours.
    const QUrl url(trimmed, QUrl::TolerantMode);
    return url.isValid() && url.scheme().isEmpty() && url.host().isEmpty() && !trimmed.contains(u'\\');
}

// Takes the last path part, replaces characters that file systems reject, then shortens by length
// and by bytes. "docs/a:b?.pdf" becomes "a_b_.pdf".
QString AttachmentOpener::safeFileName(const std::optional<QString> &name, const QString &mimeType)
{
    const QString extension = extensionForMimeType(mimeType);
    const QString trimmed = name.value_or(QString()).trimmed();
    // Without a separator both searches give -1, and the whole name is kept.
    const qsizetype cut = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
    QString base = trimmed.mid(cut + 1);
    // "docs/" leaves nothing, and "." and ".." name folders. Only this fallback takes its
    // extension from the MIME type; a given name without one stays so.
    if (base.isEmpty() || base == u"." || base == u"..")
        base = QStringLiteral("attachment") + extension;

    static const QString reserved = QStringLiteral("<>:\"/\\|?*");
    for (QChar &c : base) {
        if (c.unicode() < 0x20 || reserved.contains(c))
            c = u'_';
    }
    if (base.size() > maxSafeNameLength)
        base = cutKeepingExtension(base, maxSafeNameLength);
    // Comes last because a name within the character limit can still be too long in bytes.
    return fitInBytes(base);
}

// Only builds the path and creates nothing. It must name the same folder as prepareFolder() does,
// or a cached file opened again by its local path would be refused.
QString AttachmentOpener::cacheFolder(const QString &principal)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("zoviri_vudar_attachments/") + sha256Hex(principal));
}

// Lies under the application's data and not the temporary directory, so the cache's clean-up does
// not reach it.
QString AttachmentOpener::outboxFolder(const QString &principal)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("outbox_attachments/") + sha256Hex(principal));
}

// Built from the same parts as the path in obtainLocalFile(); it says where the file would be, not
// that it is there.
QString AttachmentOpener::cacheFilePath(const QString &principal, const QString &backendPath,
                                        const std::optional<QString> &name, const QString &mimeType)
{
    return QDir(cacheFolder(principal)).filePath(cacheFileName(backendPath, name, mimeType));
}

QCoro::Task<QString> AttachmentOpener::openNow(std::shared_ptr<State> state, QString mimeType,
                                               std::optional<QString> name, QString path, bool requireFresh)
{
    // Checked before anything is awaited, so without the right neither the session nor the network
    // is used.
    if (!state->authorized())
        throw AttachmentOpenFailure(noRightMessage);
    const SessionScope scope = co_await state->scopeReader();
    const QString file = co_await obtainLocalFile(state, mimeType, std::move(name), std::move(path), requireFresh, scope);
    // The cached and the local branch return without a recheck of their own, so this one covers
    // them.
    co_await recheck(state, scope);
    const bool launched = co_await state->launcher(file, mimeType);
    if (!launched)
        throw AttachmentOpenFailure(noApplicationMessage);
    co_return file;
}

QCoro::Task<QString> AttachmentOpener::obtainLocalFile(std::shared_ptr<State> state, QString mimeType,
                                                       std::optional<QString> name, QString path, bool requireFresh,
                                                       SessionScope scope)
{
    const QFileInfo local(path);
    // A path that exists on this device is handled as local, even if it begins with a slash like a
    // server path.
    if (path.isEmpty() || !local.exists()) {
        if (!isTrustedBackendMediaPath(path))
            throw AttachmentOpenFailure(untrustedPathMessage);
        // Resolved once; every later step uses this folder and a plain name in it.
        const QString folder = attachment_cache::prepareFolder(sha256Hex(scope.principal));
        if (!state->cachePrepared) {
            state->cachePrepared = true;
            attachment_cache::cleanUp(folder, maxCacheBytes, maxCacheAgeDays);
        }
        const QString cachePath = QDir(folder).filePath(cacheFileName(path, name, mimeType));
        // Several opens may wait for one download, and the first to resume may start another, so
        // each asks again after waking.
        for (;;) {
            const rt::Shared<void> earlier = attachment_cache::downloadInProgress(cachePath);
            if (earlier.isNull())
                break;
            co_await earlier.settled();
        }
        if (!requireFresh) {
            const QFileInfo cached(cachePath);
            // An empty file is fetched again instead of being opened.
            if (cached.isFile() && !cached.isSymLink() && cached.size() > 0)
                co_return cachePath;
        }
        // Nothing is awaited between the last look at the table and this line, so no other open on
        // this thread can slip in. Declared before partial, it is destroyed after it: an
        // unfinished file is gone before waiting opens continue.
        const attachment_cache::DownloadTurn turn(cachePath);
        std::shared_ptr<PartialFile> partial;
        if (state->streamer) {
            partial = std::make_shared<PartialFile>(cachePath);
            co_await state->streamer(path, scope, partial);
            // Comes before commit(), so a download that ends under another session is dropped and
            // never enters the cache.
            co_await recheck(state, scope);
        } else {
            const QByteArray bytes = co_await state->downloader(path, scope);
            co_await recheck(state, scope);
            // An injected downloader may not apply the size limit, so its bytes are measured
            // before any file is made.
            if (bytes.isEmpty() || bytes.size() > maxFileBytes)
                throw AttachmentOpenFailure(sizeLimitMessage);
            partial = std::make_shared<PartialFile>(cachePath);
            partial->append(bytes);
        }
        // Refuses an empty streamed download; its upper limit was already set in the request.
        if (partial->size() < 1)
            throw AttachmentOpenFailure(sizeLimitMessage);
        partial->commit();
        co_return cachePath;
    }

    // Links are resolved first, so a link inside an own folder is judged by where it leads.
    const QString canonical = local.canonicalFilePath();
    if (canonical.isEmpty()
        || !(isWithin(canonical, outboxFolder(scope.principal)) || isWithin(canonical, cacheFolder(scope.principal))))
        throw AttachmentOpenFailure(otherAccountMessage);
    const QFileInfo target(canonical);
    // Accepts 1 byte up to and including the limit, and ordinary files only.
    if (!target.isFile() || target.size() < 1 || target.size() > maxFileBytes)
        throw AttachmentOpenFailure(invalidLocalMessage);
    // Returns the resolved path, so the launcher gets the very file that was checked.
    co_return canonical;
}

// Reads the scope anew and compares it with the one the open began with. A withdrawn right gives
// the same message as a changed session.
QCoro::Task<> AttachmentOpener::recheck(std::shared_ptr<State> state, SessionScope scope)
{
    const SessionScope now = co_await state->scopeReader();
    if (now != scope || !state->authorized())
        throw AttachmentOpenFailure(sessionChangedMessage);
}

} // namespace vudar
