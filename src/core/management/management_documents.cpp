/*
 * Parses protected document lists, contract lists and officers' identity cards from server
 * answers. The list parsers throw on the first bad entry, whereas the identity parsers return none
 * when the card cannot be used. Download paths from the server are accepted only when they equal
 * the path built here from the scope or side and the ids. For identity cards, permissions and
 * tokens are reduced to sideRevisions: a side found there may be written with that token, and
 * maxImageBytes is 0 when there is none.
 */
#include "core/management/management_documents.h"

#include "core/management/management_json.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

ManagementProtectedDocuments ManagementProtectedDocuments::parse(const json::object &answer, qint64 page, qint64 recordId,
                                                                 ManagementDocumentScope scope)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về danh sách tài liệu chưa hợp lệ.")); };
    const json::value *items = member(answer, "items");
    const json::value *more = member(answer, "has_more");
    // The page number must be the requested one, so an answer for another page is not taken for
    // this one.
    if (!items || !items->is_array() || integer(answer, "page") != page || !more || !more->is_bool())
        throw invalid();
    ManagementProtectedDocuments out;
    out.hasMore = more->get_bool();
    // Uniqueness goes by path and not by id, since a contract's main file carries the record's id
    // and may share it with a regular document.
    QSet<QString> paths;
    const bool contractLike = scope == ManagementDocumentScope::contract || scope == ManagementDocumentScope::appendix;
    for (const json::value &value : items->get_array()) {
        const json::object &item = map(&value);
        const std::optional<qint64> id = integer(item, "id");
        const QString path = string(item, "download_path");
        if (!id || !documentScope::validId(scope, *id) || !documentScope::matchesDownloadPath(scope, recordId, *id, path)
            || paths.contains(path))
            throw invalid();
        paths.insert(path);
        ManagementProtectedDocument document;
        document.title = string(item, "title");
        // A missing creation time does not refuse the entry, unlike the archive time of an
        // archived customer.
        if (const json::value *created = member(item, "created_at"))
            document.createdAt = parseApiTime(*created);
        document.effectiveDate = managementCivilDate(member(item, "effective_date"));
        document.expiryDate = managementCivilDate(member(item, "expiry_date"));
        // Only a document under the regular path gets a removal token. The main file of a contract
        // or appendix, under "/original/download", is left without one.
        if (contractLike && path == documentScope::downloadPathFor(scope, recordId, *id))
            document.removeFingerprint = hexToken(item, "remove_fingerprint");
        const QString name = string(item, "file_name");
        const QString mime = string(item, "mime_type").toLower();
        document.attachment.id = *id;
        // An unacceptable file name is blanked and the document stays in the list.
        document.attachment.name = validUploadName(name) ? name : QString();
        // A type the scope does not accept becomes the generic binary one, which has neither a
        // preview limit nor an export extension. An officer's "text/plain" file is thus listed but
        // can be neither previewed nor exported.
        document.attachment.mimeType = documentScope::acceptsExportMime(scope, mime) ? mime
                                                                                       : QStringLiteral("application/octet-stream");
        // The file size is not filled in, so canPreview treats it as unstated and canExport agrees
        // only when it is given the scope.
        document.attachment.downloadPath = path;
        out.documents.push_back(std::move(document));
    }
    return out;
}

QString ManagementDocumentContract::displayName() const
{
    QStringList parts;
    for (const QString &part : {contractNo, title}) {
        if (!part.isEmpty())
            parts.push_back(part);
    }
    // Number and title are joined when both are there, and one alone stands by itself. With
    // neither, appendix 12 is shown as "Phụ lục #12".
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" · "));
    return (isAppendix ? QStringLiteral("Phụ lục") : QStringLiteral("Hợp đồng")) + QStringLiteral(" #") + QString::number(id);
}

ManagementDocumentContract ManagementDocumentContract::forRegister(ManagementDocumentScope scope, qint64 recordId,
                                                                   QString title, std::optional<qint64> branch)
{
    // The record is its own contract here, so its id is used twice. The number stays empty, which
    // makes displayName show the title or fall back to the id.
    return ManagementDocumentContract{scope, recordId, recordId, QString(), std::move(title),
                                      scope == ManagementDocumentScope::appendix, branch};
}

ManagementDocumentContracts ManagementDocumentContracts::parse(const json::object &answer, qint64 page, qint64 recordId,
                                                               ManagementDocumentScope scope)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về danh sách hợp đồng chưa hợp lệ.")); };
    // Officers have no contract list, so that scope is refused before the answer is read.
    if (scope == ManagementDocumentScope::officer || recordId <= 0)
        throw invalid();
    const json::value *items = member(answer, "items");
    const json::value *more = member(answer, "has_more");
    if (!items || !items->is_array() || integer(answer, "page") != page || !more || !more->is_bool())
        throw invalid();
    ManagementDocumentContracts out;
    out.hasMore = more->get_bool();
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        const json::object &item = map(&value);
        const std::optional<qint64> id = integer(item, "id");
        const json::value *type = member(item, "contract_type");
        const QString kind = exactString(type);
        // The ids listed are contract ids whatever scope was asked for, so the 10-digit bound
        // applies even under a customer whose own id may have 18.
        if (!id || !documentScope::validId(ManagementDocumentScope::contract, *id) || seen.contains(*id)
            || (kind != u"contract" && kind != u"appendix"))
            throw invalid();
        seen.insert(*id);
        out.contracts.push_back({scope, recordId, *id, string(item, "contract_no"), string(item, "title"),
                                 kind == u"appendix", std::nullopt});
    }
    return out;
}

QString identitySide::name(ManagementIdentitySide side)
{
    // These words are also the last path segment and the JSON keys of the sides, so they must stay
    // as the server spells them; label gives the text for display.
    return side == ManagementIdentitySide::front ? QStringLiteral("front") : QStringLiteral("back");
}

QString identitySide::label(ManagementIdentitySide side)
{
    return side == ManagementIdentitySide::front ? QStringLiteral("Mặt trước") : QStringLiteral("Mặt sau");
}

QString identitySide::pathFor(ManagementIdentitySide side, qint64 officerId)
{
    return QStringLiteral("/api/erp-mobile/v1/management/officers/") + QString::number(officerId) + QStringLiteral("/identity/")
        + name(side);
}

std::optional<ManagementIdentityMetadata> ManagementIdentityMetadata::parse(const json::object &identity)
{
    const std::optional<QString> revision = hexToken(identity, "metadata_revision");
    const json::value *date = identity.if_contains("issue_date");
    const json::value *place = identity.if_contains("issue_place");
    // A missing or null text is accepted and read as empty, but another type, such as a number,
    // discards the metadata. The revision token has no such leniency.
    const auto textOrNull = [](const json::value *v) { return !v || v->is_null() || v->is_string(); };
    if (!revision || !textOrNull(date) || !textOrNull(place))
        return std::nullopt;
    const auto text = [](const json::value *v) {
        return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size())) : QString();
    };
    return ManagementIdentityMetadata{*revision, text(date), text(place)};
}

namespace {

std::optional<ManagementIdentitySide> sideNamed(const QString &name)
{
    if (name == u"front")
        return ManagementIdentitySide::front;
    if (name == u"back")
        return ManagementIdentitySide::back;
    return std::nullopt;
}

// A QSet has no dependable order, so the sides are walked in a fixed one and the front comes
// first.
QList<ManagementIdentitySide> inOrder(const QSet<ManagementIdentitySide> &sides)
{
    QList<ManagementIdentitySide> out;
    for (const ManagementIdentitySide side : {ManagementIdentitySide::front, ManagementIdentitySide::back}) {
        if (sides.contains(side))
            out.push_back(side);
    }
    return out;
}

} // namespace

std::optional<ManagementOfficerIdentity> ManagementOfficerIdentity::parse(const json::object &record)
{
    const std::optional<qint64> id = integer(record, "id");
    if (!permission(record, "can_view_officer_identity") || !id || *id <= 0)
        return std::nullopt;
    const json::object &identity = map(record, "officer_identity");
    ManagementOfficerIdentity out;
    out.id = *id;

    // Five or eight asterisks and then exactly four digits: "*****1234" passes, the same with six
    // asterisks does not. The pattern is anchored to the whole text, and a mismatch drops the
    // identity, so a number shown in full is never kept.
    static const QRegularExpression masked(QRegularExpression::anchoredPattern(QStringLiteral("(?:\\*{5}|\\*{8})[0-9]{4}")));
    if (const json::value *number = member(identity, "masked_number")) {
        if (!number->is_string())
            return std::nullopt;
        const QString text = exactString(number);
        if (!masked.match(text).hasMatch())
            return std::nullopt;
        out.maskedNumber = text;
    }

    const json::value *sides = member(identity, "sides");
    // The array must be there but may be empty, which means that no image is stored.
    if (!sides || !sides->is_array() || sides->get_array().size() > 2)
        return std::nullopt;
    QSet<ManagementIdentitySide> present;
    for (const json::value &value : sides->get_array()) {
        const json::object &entry = map(&value);
        const json::value *name = member(entry, "side");
        const std::optional<ManagementIdentitySide> side =
            name && name->is_string() ? sideNamed(exactString(name)) : std::nullopt;
        // For officer 7 the front must point to ".../officers/7/identity/front". An unknown side,
        // a repeated one or any other path drops the whole identity.
        if (!side || present.contains(*side) || string(entry, "download_path") != identitySide::pathFor(*side, *id))
            return std::nullopt;
        present.insert(*side);
    }
    out.presentSides = inOrder(present);

    const std::optional<qint64> maxBytes = integer(identity, "max_image_bytes");
    // Without the permission or a positive size limit no revisions are read, so no side is
    // writable. A side whose token is missing or malformed is left out on its own.
    if (permission(record, "can_replace_officer_identity") && maxBytes && *maxBytes > 0) {
        const json::object &revisions = map(identity, "side_revisions");
        for (const ManagementIdentitySide side : {ManagementIdentitySide::front, ManagementIdentitySide::back}) {
            if (const std::optional<QString> token = hexToken(revisions, identitySide::name(side).toStdString()))
                out.sideRevisions.insert(side, *token);
        }
    }
    if (permission(record, "can_edit_officer_identity_metadata"))
        out.metadata = ManagementIdentityMetadata::parse(identity);
    // With nothing to show and nothing to edit, the result is none and not an empty identity.
    if (!out.maskedNumber && out.presentSides.isEmpty() && out.sideRevisions.isEmpty() && !out.metadata)
        return std::nullopt;
    // maxBytes may be dereferenced here because sideRevisions is filled only after it was found
    // present and positive. The server's limit can lower maxImageLimit but not raise it.
    out.maxImageBytes = out.sideRevisions.isEmpty() ? 0 : std::clamp<qint64>(*maxBytes, 1, maxImageLimit);
    return out;
}

std::optional<ManagementOfficerIdentity> ManagementOfficerIdentity::parseWorker(const json::object &worker)
{
    // The worker's own id, read leniently; the card block only says what may be done with it.
    const qint64 id = apiInt(member(worker, "id"));
    const json::object &documents = map(worker, "identity_documents");
    if (id <= 0 || !flag(documents, "can_view"))
        return std::nullopt;
    ManagementOfficerIdentity out;
    out.id = id;
    QSet<ManagementIdentitySide> present;
    const json::value *documentReplace = member(documents, "can_replace");
    const bool documentUpload = flag(documents, "can_upload");
    for (const ManagementIdentitySide side : {ManagementIdentitySide::front, ManagementIdentitySide::back}) {
        const json::object &entry = map(documents, identitySide::name(side).toStdString());
        const json::value *isPresent = member(entry, "present");
        // A side without a boolean "present" is skipped and the other is still read, whereas parse
        // gives up on a bad entry.
        if (!isPresent || !isPresent->is_bool())
            continue;
        if (isPresent->get_bool())
            present.insert(side);
        const json::value *sideReplace = member(entry, "can_replace");
        // Replacement rules apply once an image exists and either level mentions "can_replace";
        // then both levels must allow it. With true on the document and false on the side, the
        // side is not writable even if "can_upload" is true. Otherwise the document's "can_upload"
        // decides, and the side can only withdraw it.
        const bool replaceMode = isPresent->get_bool() && (documentReplace || sideReplace);
        const bool writable = replaceMode ? flag(documentReplace) && flag(sideReplace)
                                          : documentUpload && (!member(entry, "can_upload") || flag(entry, "can_upload"));
        const std::optional<QString> etag = hexToken(entry, "etag");
        // The etag serves as the side's revision token, so a permitted side without one cannot be
        // written.
        if (!writable || !etag)
            continue;
        out.sideRevisions.insert(side, *etag);
        // Lets a caller tell replacing an existing image from uploading under the upload
        // permission; both kinds are in sideRevisions.
        if (replaceMode)
            out.replaceableSides.insert(side);
    }
    out.presentSides = inOrder(present);
    // No size limit is read from the worker's block, so the general maximum applies. Unlike parse,
    // an identity with no sides at all is still returned.
    out.maxImageBytes = out.sideRevisions.isEmpty() ? 0 : maxImageLimit;
    return out;
}

} // namespace vudar
