/*
 * Turns the ERP's JSON answers about library documents into checked records, pages and version
 * lists. A broken required field refuses the whole answer, while optional texts fall back to
 * empty. The page parser runs the record parser on each item without an expected id, and only a
 * call with an expected id can produce a download grant. Both list parsers also check the answer
 * against the request, so an answer to another page or document is not shown by mistake.
 */
#include "core/documents/document_library_records.h"

#include "core/management/management_json.h"
#include "core/network/api_failure.h"

#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

ApiFailure invalid()
{
    return ApiFailure(QStringLiteral("ERP trả về dữ liệu tài liệu không hợp lệ."));
}

// A missing entry and one of the wrong type both read as empty. Where that difference matters, the
// caller tests with textMember first.
QString optionalText(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

const json::string *textMember(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    return value && value->is_string() ? &value->get_string() : nullptr;
}

bool isBool(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    return value && value->is_bool();
}

} // namespace

QString DocumentLibraryRecord::downloadPath(qint64 id)
{
    return QStringLiteral("/api/erp-mobile/v1/documents/") + QString::number(id) + QStringLiteral("/download");
}

DocumentLibraryRecord DocumentLibraryRecord::parse(const json::value &answer, std::optional<qint64> expectedId)
{
    if (!answer.is_object())
        throw invalid();
    const json::object &map = answer.get_object();
    const std::optional<qint64> id = integer(map, "id");
    const json::string *title = textMember(map, "title");
    const std::optional<qint64> size = integer(map, "file_size");
    // The title is trimmed only for this test, so one made of blanks is refused but a kept title
    // retains its outer blanks. With an expected id, the answer must be about that very document.
    if (!id || *id < 1 || *id > maxId || (expectedId && *id != *expectedId) || !title
        || QString::fromUtf8(title->data(), qsizetype(title->size())).trimmed().isEmpty() || !size || *size < 0)
        throw invalid();
    DocumentLibraryRecord r;
    r.id = *id;
    r.title = QString::fromUtf8(title->data(), qsizetype(title->size()));
    r.description = optionalText(map, "description");
    r.categoryLabel = optionalText(map, "category_label");
    r.folderName = optionalText(map, "folder_name");
    r.originalName = optionalText(map, "original_name");
    r.fileSize = *size;
    r.versionLabel = optionalText(map, "version_label");
    r.uploaderName = optionalText(map, "uploader_name");
    if (expectedId) {
        const std::optional<qint64> version = integer(map, "version_id");
        const QString sha = optionalText(map, "sha256").toLower();
        // A failed condition here leaves the grant empty instead of throwing, so the details can
        // still be shown without a download. An empty file is a valid record but gets no grant, as
        // does one above 20,971,520 bytes. The path must equal the one built from the id, for id 7
        // "/api/erp-mobile/v1/documents/7/download".
        if (flag(map, "can_download") && version && *version > 0 && r.fileSize >= 1 && r.fileSize <= maxDownloadBytes
            && isHexToken(sha) && optionalText(map, "download_path") == downloadPath(r.id))
            r.downloadGrant = ManagementDownloadGrant{r.id, optionalText(map, "mime_type").trimmed().toLower(), r.originalName,
                                                      sha, r.fileSize, *version};
    }
    return r;
}

DocumentLibraryPage DocumentLibraryPage::parse(const json::value &answer, qint64 requestedPage)
{
    const json::object &map = mjson::map(&answer);
    const json::value *items = member(map, "items");
    const std::optional<qint64> page = integer(map, "page");
    const std::optional<qint64> total = integer(map, "total_pages");
    // A request past the end has to be answered with the last page: asking for page 9 of 4 must
    // return page 4, and asking for page 2 must return page 2.
    if (!items || !items->is_array() || items->get_array().size() > perPage || !page || !total || *total < 1
        || *page != std::min(*total, requestedPage))
        throw invalid();
    DocumentLibraryPage out{{}, *page, *total};
    QSet<qint64> seen;
    for (const json::value &item : items->get_array()) {
        DocumentLibraryRecord record = DocumentLibraryRecord::parse(item);
        if (seen.contains(record.id))
            throw invalid();
        seen.insert(record.id);
        out.items.push_back(std::move(record));
    }
    return out;
}

DocumentVersionPage DocumentVersionPage::parse(const json::value &answer, std::optional<qint64> before, qint64 documentId)
{
    const json::object &map = mjson::map(&answer);
    const json::value *versions = member(map, "versions");
    // A missing document id compares unequal and is refused too. The cursor key must be present,
    // so that an answer lacking it is not taken for the last page.
    if (integer(map, "document_id") != documentId || !versions || !versions->is_array()
        || versions->get_array().size() > maxVersions || !map.contains("next_before_version"))
        throw invalid();
    DocumentVersionPage out;
    QSet<qint64> seen;
    // Version numbers must fall strictly, starting below the requested bound: with 30 as bound, 29
    // then 27 passes, but 30, or 27 then 28, is refused. Without a bound the first number is free.
    std::optional<qint64> ceiling = before;
    for (const json::value &value : versions->get_array()) {
        if (!value.is_object())
            throw invalid();
        const json::object &entry = value.get_object();
        const std::optional<qint64> versionId = integer(entry, "version_id");
        const std::optional<qint64> number = integer(entry, "version_no");
        const std::optional<qint64> size = integer(entry, "file_size");
        if (!versionId || *versionId < 1 || seen.contains(*versionId) || !number || *number < 1
            || *number > DocumentLibraryRecord::maxId || (ceiling && *number >= *ceiling) || !size || *size < 0
            || !textMember(entry, "version_label") || !textMember(entry, "original_name") || !textMember(entry, "change_note")
            || !textMember(entry, "created_at") || !isBool(entry, "is_current") || !isBool(entry, "is_available"))
            throw invalid();
        seen.insert(*versionId);
        ceiling = number;
        out.versions.push_back({*versionId, *number, *size, optionalText(entry, "version_label"),
                                optionalText(entry, "original_name"), optionalText(entry, "change_note"),
                                optionalText(entry, "created_at"), entry.at("is_current").get_bool(),
                                entry.at("is_available").get_bool()});
    }
    if (const json::value *next = member(map, "next_before_version")) {
        // A cursor is accepted only after a full page of 25 and must be the last version's number.
        // As numbers fall, that is the lowest one, so the next request continues below it without
        // overlap. The size test also guards constLast() against an empty list.
        const std::optional<qint64> cursor = integer(next);
        if (!cursor || out.versions.size() != maxVersions || *cursor != out.versions.constLast().versionNo)
            throw invalid();
        out.nextBeforeVersion = cursor;
    }
    return out;
}

} // namespace vudar
