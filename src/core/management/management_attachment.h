#pragma once

// A private management file and the rules for what may be previewed or exported, and the record
// document scopes with their predictable paths.

#include "core/management/management_module.h"

#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

enum class OfficePreviewKind { docx, xlsx, pptx };

enum class ManagementDocumentScope { legal, customer, officer, contract, appendix };

namespace documentScope {
ManagementModule module(ManagementDocumentScope scope);
QString label(ManagementDocumentScope scope);
// "/{segment}/{recordId}/documents"
QString pathFor(ManagementDocumentScope scope, qint64 recordId);
// A record's or a document's id of this scope: positive, of at most 10 digits for contracts and
// appendices and 18 for the other records.
bool validId(ManagementDocumentScope scope, qint64 id);
// The full download path of one of the record's documents.
QString downloadPathFor(ManagementDocumentScope scope, qint64 recordId, qint64 documentId);
// The regular download path, or for a contract or appendix its own main file.
bool matchesDownloadPath(ManagementDocumentScope scope, qint64 recordId, qint64 documentId, const QString &path);
bool acceptsPreviewMime(ManagementDocumentScope scope, const QString &mime);
bool acceptsExportMime(ManagementDocumentScope scope, const QString &mime);
} // namespace documentScope

struct ManagementAttachment {
    static constexpr qint64 mib = 1024 * 1024;

    qint64 id = 0;
    QString name;
    QString mimeType;                // lower case
    std::optional<qint64> fileSize;  // none when the server does not state it
    QString downloadPath;

    // Lenient: a missing size reads as 0.
    static ManagementAttachment fromJson(const boost::json::object &map);

    bool isImage() const;
    bool isPdf() const;
    std::optional<OfficePreviewKind> officeKind() const;
    // Largest previewable size; 0 means no preview.
    qint64 previewLimit() const;
    bool canPreview() const;
    std::optional<QString> exportExtension() const;
    bool canExport(std::optional<qint64> maxBytes = std::nullopt,
                   std::optional<ManagementDocumentScope> scope = std::nullopt) const;

    bool operator==(const ManagementAttachment &) const = default;
};

} // namespace vudar
