#pragma once

// The document library's records and pages as the ERP gives them, strictly checked, and the grant
// that entitles one download of a library file.

#include <QList>
#include <QString>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

// One download of a library file or a released template archive: the bytes must have this size
// and SHA-256 (lower-case hexadecimal).
struct ManagementDownloadGrant {
    qint64 id = 0;
    QString mimeType;
    QString name;
    QString sha256;
    qint64 size = 0;
    qint64 versionId = 0;
    bool operator==(const ManagementDownloadGrant &) const = default;
};

struct DocumentLibraryRecord {
    static constexpr qint64 maxId = 9999999999LL;
    static constexpr qint64 maxDownloadBytes = 20 * 1024 * 1024;

    qint64 id = 0;
    QString title;
    QString description;
    QString categoryLabel;
    QString folderName;
    QString originalName;
    qint64 fileSize = 0;
    QString versionLabel;
    QString uploaderName;
    // Only in a detail whose download the ERP allows.
    std::optional<ManagementDownloadGrant> downloadGrant;

    static QString downloadPath(qint64 id);
    // Throws "ERP trả về dữ liệu tài liệu không hợp lệ.".
    static DocumentLibraryRecord parse(const boost::json::value &answer, std::optional<qint64> expectedId = std::nullopt);
};

struct DocumentLibraryPage {
    static constexpr int perPage = 12;
    QList<DocumentLibraryRecord> items;
    qint64 page = 1;
    qint64 totalPages = 1;
    static DocumentLibraryPage parse(const boost::json::value &answer, qint64 requestedPage);
};

struct DocumentLibraryVersion {
    qint64 versionId = 0;
    qint64 versionNo = 0;
    qint64 fileSize = 0;
    QString versionLabel;
    QString originalName;
    QString changeNote;
    QString createdAt;
    bool isCurrent = false;
    bool isAvailable = false;
};

struct DocumentVersionPage {
    static constexpr int maxVersions = 25;
    QList<DocumentLibraryVersion> versions;
    std::optional<qint64> nextBeforeVersion;
    static DocumentVersionPage parse(const boost::json::value &answer, std::optional<qint64> before, qint64 documentId);
};

} // namespace vudar
