/*
 * Keeps downloaded attachments on disk: it closes the folder to others, prunes it, and writes each
 * download beside its final name before moving it into place. A process-wide table of running
 * downloads, keyed by cache path, lets a second opener wait. The order for a caller is to wait
 * until downloadInProgress() is null, take a DownloadTurn, then fill and commit a PartialFile. The
 * table has no lock, so all of this belongs on one thread.
 */
#include "core/platform/attachment_cache.h"

#include "core/platform/attachment_opener.h"
#include "core/utils/own_paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vudar::attachment_cache {

namespace {

// Added to the full cache name, so chopping it off "a.pdf.partial" gives back the table's key
// "a.pdf".
const QString partialSuffix = QStringLiteral(".partial");

// The temporary directory may be shared with other users (/tmp), and the folder names are
// predictable: the folders must be our own and closed to everyone else, or a planted file could
// be served as a cached attachment.
void secureFolder(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder would pass without the first test.
    if (info.isSymLink() || !info.isDir())
        throw AttachmentFileError(QStringLiteral("The attachment cache folder is not a directory."));
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::geteuid())
        throw AttachmentFileError(QStringLiteral("The attachment cache folder belongs to another user."));
#endif
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(path, ownerOnly))
        throw AttachmentFileError(QStringLiteral("The attachment cache folder cannot be protected."));
}

// cleanUp() looks keys up by absolute file path, so the cache paths given to this table must be
// absolute.
QHash<QString, rt::Shared<void>> &downloads()
{
    static QHash<QString, rt::Shared<void>> running;
    return running;
}

} // namespace

QString prepareFolder(const QString &folderName)
{
    const std::optional<QString> folder = resolveOwnFolder(QStandardPaths::writableLocation(QStandardPaths::TempLocation),
                                                           {QStringLiteral("zoviri_vudar_attachments"), folderName}, true);
    if (!folder)
        throw AttachmentFileError(QStringLiteral("The attachment cache folder is a link or cannot be created."));
    // The shared root is closed before the principal's folder inside it.
    secureFolder(QFileInfo(*folder).absolutePath());
    secureFolder(*folder);
    return *folder;
}

// The first pass removes by kind and age and adds up the rest; the second removes the oldest until
// the total fits. With a limit of 100 and files of 60, 30 and 50 from oldest to newest, removing
// the 60 leaves 80 and the loop stops.
void cleanUp(const QString &folder, qint64 maxBytes, int maxAgeDays)
{
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-maxAgeDays);
    struct Kept {
        QString path;
        QDateTime modified;
        qint64 size;
    };
    std::vector<Kept> kept;
    qint64 total = 0;
    // The System flag also lists links whose target is missing, which would otherwise be passed
    // over.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Nothing of ours is a link: one found here was planted, and goes (the link, not its target).
        if (entry.isSymLink()) {
            QFile::remove(path);
            continue;
        }
        if (!entry.isFile())
            continue;
        const bool partial = path.endsWith(partialSuffix);
        // Another opener's download, still being written.
        if (partial && downloads().contains(path.chopped(partialSuffix.size())))
            continue;
        const QDateTime modified = entry.lastModified().toUTC();
        // A file whose time cannot be read is treated as too old.
        if (!modified.isValid() || modified < oldest || partial) {
            QFile::remove(path);
            continue;
        }
        kept.push_back({path, modified, entry.size()});
        total += entry.size();
    }
    if (total <= maxBytes)
        return;
    std::sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.modified < b.modified; });
    for (const Kept &file : kept) {
        if (total <= maxBytes)
            break;
        // Only a successful removal lowers the total; a file that cannot be removed makes the loop
        // go on to the next oldest.
        if (QFile::remove(file.path))
            total -= file.size;
    }
}

// m_file takes its name from m_cachePath, so m_cachePath must stay declared before it in the
// class.
PartialFile::PartialFile(QString cachePath) : m_cachePath(std::move(cachePath)), m_file(m_cachePath + partialSuffix)
{
    QFile::remove(m_file.fileName());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw AttachmentFileError(QStringLiteral("The attachment cannot be written."));
}

PartialFile::~PartialFile()
{
    if (m_committed)
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
}

bool PartialFile::append(QByteArrayView bytes)
{
    // One short write marks the file failed for good: later calls write nothing, and commit()
    // throws.
    if (m_failed || m_file.write(bytes.data(), bytes.size()) != bytes.size())
        m_failed = true;
    else
        m_size += bytes.size();
    return !m_failed;
}

void PartialFile::commit()
{
    // Flushing and closing come before the old cache file is touched, so a late write error leaves
    // that file in place.
    if (m_failed || !m_file.flush())
        throw AttachmentFileError(QStringLiteral("The attachment cannot be written."));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        throw AttachmentFileError(QStringLiteral("The attachment cannot be written."));
    // Whatever holds the cache file's name goes first, a link included.
    const QFileInfo existing(m_cachePath);
    // exists() is false for a link with a missing target, hence the separate link test.
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(m_cachePath))
        throw AttachmentFileError(QStringLiteral("The cached attachment cannot be replaced."));
    if (!moveOnto(m_file.fileName(), m_cachePath))
        throw AttachmentFileError(QStringLiteral("The attachment cannot be moved into the cache."));
    m_committed = true;
}

rt::Shared<void> downloadInProgress(const QString &cachePath)
{
    return downloads().value(cachePath);
}

// Replaces any entry for the same path, so the caller must have seen downloadInProgress() return
// null first.
DownloadTurn::DownloadTurn(QString cachePath) : m_cachePath(std::move(cachePath))
{
    downloads().insert(m_cachePath, m_done.shared());
}

DownloadTurn::~DownloadTurn()
{
    // Removes only its own entry, and does so before completing, so that a woken opener asking
    // again does not find this finished download.
    if (downloads().value(m_cachePath) == m_done.shared())
        downloads().remove(m_cachePath);
    // Posted: the next open must not resume inside this one's unwinding.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [done = m_done] { done.complete(); }, Qt::QueuedConnection);
    else
        m_done.complete();
}

} // namespace vudar::attachment_cache
