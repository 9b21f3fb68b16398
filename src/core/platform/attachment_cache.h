#pragma once

// The opener's cache on disk: the principal's folder, its clean-up, and the ".partial" file of a
// download in progress. Every path here is resolved once and never followed through a link.

#include "runtime/shared.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace vudar::attachment_cache {

// "zoviri_vudar_attachments/<folderName>" under the temporary directory: created without ever
// following a link, then closed to everyone else; its resolved path. A root or folder that is a
// link, or is not ours, is refused (AttachmentFileError) before anything is made through it.
QString prepareFolder(const QString &folderName);

// Deletes files older than `maxAgeDays`, leftover ".partial" files (not those of downloads still
// running) and planted links, then the oldest files until the rest fits `maxBytes`.
void cleanUp(const QString &folder, qint64 maxBytes, int maxAgeDays);

// The download in progress, `<cache file>.partial`: made afresh (whatever held the name, a link
// included, is removed first, and the file is created exclusively, so it is never one planted
// there), filled as the bytes arrive, then moved onto the cache file. Removed unless committed.
class PartialFile {
public:
    explicit PartialFile(QString cachePath);
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;
    ~PartialFile();

    // False once a write failed.
    bool append(QByteArrayView bytes);
    qint64 size() const { return m_size; }
    bool failed() const { return m_failed; }
    // Replaces the cache file (a link there included) with this one; AttachmentFileError when it cannot.
    void commit();

private:
    QString m_cachePath;
    QFile m_file;
    qint64 m_size = 0;
    bool m_failed = false;
    bool m_committed = false;
};

// Downloads by cache file, process-wide: a second open of the same attachment waits for the
// first, or both would write one ".partial" file and the first would move the other's half file
// into the cache.
//
// Completes when the download of `cachePath` that runs now ends; null when none runs.
rt::Shared<void> downloadInProgress(const QString &cachePath);

// Holds a cache file's place while its download runs.
class DownloadTurn {
public:
    explicit DownloadTurn(QString cachePath);
    DownloadTurn(const DownloadTurn &) = delete;
    DownloadTurn &operator=(const DownloadTurn &) = delete;
    ~DownloadTurn();

private:
    QString m_cachePath;
    rt::Completer<void> m_done;
};

} // namespace vudar::attachment_cache
