/*
 * Maps each document scope to its module, label and server paths, and decides from an attachment's
 * id, MIME type and size whether it may be previewed or exported. pathFor supplies the common part
 * of every record path, so the path that is issued and the one that is checked come from the same
 * text. fromJson lower-cases the MIME type, and the later type tests are exact comparisons that
 * rely on it. canPreview and canExport combine those tests with size limits, and canExport also
 * applies the scope's own list of types.
 */
#include "core/management/management_attachment.h"

#include "core/management/management_json.h"
#include "core/models/json_readers.h"

namespace vudar {

namespace {

// Added only to full download paths; what pathFor returns is relative to this root.
const QString managementRoot = QStringLiteral("/api/erp-mobile/v1/management");
const QString docxMime = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

} // namespace

ManagementModule documentScope::module(ManagementDocumentScope scope)
{
    switch (scope) {
    case ManagementDocumentScope::legal:
        return ManagementModule::legalEntities;
    case ManagementDocumentScope::customer:
        return ManagementModule::companies;
    case ManagementDocumentScope::officer:
        return ManagementModule::officers;
    case ManagementDocumentScope::contract:
        return ManagementModule::contracts;
    case ManagementDocumentScope::appendix:
        return ManagementModule::contractAppendices;
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new scope is not handled.
    return ManagementModule::companies;
}

QString documentScope::label(ManagementDocumentScope scope)
{
    switch (scope) {
    case ManagementDocumentScope::legal:
        return QStringLiteral("Tài liệu pháp nhân");
    case ManagementDocumentScope::customer:
        return QStringLiteral("Tài liệu hợp đồng");
    case ManagementDocumentScope::officer:
        return QStringLiteral("Tài liệu nhân sự");
    case ManagementDocumentScope::contract:
        return QStringLiteral("Tệp đính kèm hợp đồng");
    case ManagementDocumentScope::appendix:
        return QStringLiteral("Tệp đính kèm phụ lục hợp đồng");
    }
    return {};
}

QString documentScope::pathFor(ManagementDocumentScope scope, qint64 recordId)
{
    return u'/' + managementModuleSegment(module(scope)) + u'/' + QString::number(recordId) + QStringLiteral("/documents");
}

bool documentScope::validId(ManagementDocumentScope scope, qint64 id)
{
    const bool contractLike = scope == ManagementDocumentScope::contract || scope == ManagementDocumentScope::appendix;
    // 10000000000 has 11 digits, so it fails for a contract but passes for a customer. The sign is
    // tested first, so a minus sign is never counted as a digit.
    return id >= 1 && QString::number(id).size() <= (contractLike ? 10 : 18);
}

QString documentScope::downloadPathFor(ManagementDocumentScope scope, qint64 recordId, qint64 documentId)
{
    // Document 7 of record 42 ends in "/42/documents/7/download", after the root and the module's
    // segment.
    return managementRoot + pathFor(scope, recordId) + u'/' + QString::number(documentId) + QStringLiteral("/download");
}

bool documentScope::matchesDownloadPath(ManagementDocumentScope scope, qint64 recordId, qint64 documentId,
                                        const QString &path)
{
    if (path == downloadPathFor(scope, recordId, documentId))
        return true;
    const bool contractLike = scope == ManagementDocumentScope::contract || scope == ManagementDocumentScope::appendix;
    // The main file is listed under the record's own id, so document 42 of contract 42 may use
    // either path, while document 7 of contract 42 has only the regular one.
    return contractLike && documentId == recordId
        && path == managementRoot + pathFor(scope, recordId) + QStringLiteral("/original/download");
}

bool documentScope::acceptsPreviewMime(ManagementDocumentScope scope, const QString &mime)
{
    // Only officer files are held to a fixed list. For the other scopes any type passes here, and
    // previewLimit and exportExtension do the narrowing.
    if (scope != ManagementDocumentScope::officer)
        return true;
    return mime == u"application/pdf" || mime == u"image/jpeg" || mime == u"image/png" || mime == u"image/webp"
        || mime == docxMime;
}

bool documentScope::acceptsExportMime(ManagementDocumentScope scope, const QString &mime)
{
    // The older Word type can be exported in every scope, though previewLimit gives it 0 and so it
    // has no preview.
    return mime == u"application/msword" || acceptsPreviewMime(scope, mime);
}

ManagementAttachment ManagementAttachment::fromJson(const boost::json::object &map)
{
    ManagementAttachment a;
    a.id = apiInt(map.if_contains("id"));
    a.name = mjson::string(map, "name");
    a.mimeType = mjson::string(map, "mime_type").toLower();
    // The size is therefore set even when the server omits it, and a size of 0 makes both
    // canPreview and canExport answer false.
    a.fileSize = apiInt(map.if_contains("file_size"));
    a.downloadPath = mjson::string(map, "download_path");
    return a;
}

bool ManagementAttachment::isImage() const
{
    return mimeType == u"image/jpeg" || mimeType == u"image/png" || mimeType == u"image/webp";
}

bool ManagementAttachment::isPdf() const
{
    return mimeType == u"application/pdf";
}

std::optional<OfficePreviewKind> ManagementAttachment::officeKind() const
{
    if (mimeType == docxMime)
        return OfficePreviewKind::docx;
    if (mimeType == u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
        return OfficePreviewKind::xlsx;
    if (mimeType == u"application/vnd.openxmlformats-officedocument.presentationml.presentation")
        return OfficePreviewKind::pptx;
    return std::nullopt;
}

qint64 ManagementAttachment::previewLimit() const
{
    if (isImage() || isPdf())
        return 8 * mib;
    if (officeKind())
        return 4 * mib;
    if (mimeType == u"text/plain")
        return 128 * 1024;
    return 0;
}

bool ManagementAttachment::canPreview() const
{
    const qint64 limit = previewLimit();
    // An unstated size passes, but a stated one must lie between 1 and the limit: a PDF of 8388608
    // bytes is accepted, one byte more is not.
    return id > 0 && limit > 0 && (!fileSize || (*fileSize > 0 && *fileSize <= limit));
}

std::optional<QString> ManagementAttachment::exportExtension() const
{
    if (const std::optional<OfficePreviewKind> kind = officeKind()) {
        switch (*kind) {
        case OfficePreviewKind::docx:
            return QStringLiteral("docx");
        case OfficePreviewKind::xlsx:
            return QStringLiteral("xlsx");
        case OfficePreviewKind::pptx:
            return QStringLiteral("pptx");
        }
    }
    static const std::pair<const char *, const char *> known[] = {
        {"application/pdf", "pdf"}, {"application/msword", "doc"}, {"image/jpeg", "jpg"}, {"image/png", "png"},
        {"image/webp", "webp"},     {"text/plain", "txt"},         {"text/csv", "csv"},
    };
    for (const auto &[mime, extension] : known) {
        if (mimeType == QLatin1StringView(mime))
            return QString::fromLatin1(extension);
    }
    // A type without an extension cannot be exported, as canExport requires one. This includes the
    // generic "application/octet-stream".
    return std::nullopt;
}

bool ManagementAttachment::canExport(std::optional<qint64> maxBytes, std::optional<ManagementDocumentScope> scope) const
{
    // An explicit maxBytes wins over the scope. Otherwise a 9 MiB PDF is refused without a scope
    // (8 MiB) but accepted for an officer (10 MiB) or any other scope (20 MiB).
    const qint64 limit = maxBytes ? *maxBytes
        : !scope                  ? 8 * mib
        : *scope == ManagementDocumentScope::officer ? 10 * mib
                                                     : 20 * mib;
    if (id <= 0 || !exportExtension())
        return false;
    if (scope && !documentScope::acceptsExportMime(*scope, mimeType))
        return false;
    if (fileSize)
        return *fileSize > 0 && *fileSize <= limit;
    // With no stated size, only a caller that names a scope may export; passing maxBytes alone is
    // not enough.
    return scope.has_value();
}

} // namespace vudar
