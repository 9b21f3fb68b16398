#pragma once

// A record's protected documents, the contracts a document can be attached to, and identity cards.

#include "core/management/management_attachment.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

struct ManagementProtectedDocument {
    QString title;
    std::optional<QDateTime> createdAt;
    std::optional<QDate> effectiveDate;
    std::optional<QDate> expiryDate;
    ManagementAttachment attachment;
    // Only where the document may be removed by its fingerprint.
    std::optional<QString> removeFingerprint;
};

struct ManagementProtectedDocuments {
    QList<ManagementProtectedDocument> documents;
    bool hasMore = false;
    // Throws "ERP trả về danh sách tài liệu chưa hợp lệ.".
    static ManagementProtectedDocuments parse(const boost::json::object &answer, qint64 page, qint64 recordId,
                                              ManagementDocumentScope scope);
};

struct ManagementDocumentContract {
    ManagementDocumentScope scope = ManagementDocumentScope::customer;
    qint64 recordId = 0;
    qint64 id = 0;
    QString contractNo;
    QString title;
    bool isAppendix = false;
    std::optional<qint64> registerBranch;

    QString displayName() const;
    static ManagementDocumentContract forRegister(ManagementDocumentScope scope, qint64 recordId, QString title,
                                                  std::optional<qint64> branch);
};

struct ManagementDocumentContracts {
    QList<ManagementDocumentContract> contracts;
    bool hasMore = false;
    // Throws "ERP trả về danh sách hợp đồng chưa hợp lệ.".
    static ManagementDocumentContracts parse(const boost::json::object &answer, qint64 page, qint64 recordId,
                                             ManagementDocumentScope scope);
};

enum class ManagementIdentitySide { front, back };

inline size_t qHash(ManagementIdentitySide side, size_t seed = 0)
{
    return ::qHash(int(side), seed);
}

namespace identitySide {
QString name(ManagementIdentitySide side);
QString label(ManagementIdentitySide side);
// The officer's identity image of this side.
QString pathFor(ManagementIdentitySide side, qint64 officerId);
} // namespace identitySide

struct ManagementIdentityMetadata {
    QString revision;
    QString issueDate;
    QString issuePlace;
    static std::optional<ManagementIdentityMetadata> parse(const boost::json::object &identity);
};

struct ManagementOfficerIdentity {
    static constexpr qint64 maxImageLimit = 8 * 1024 * 1024;
    qint64 id = 0;
    QSet<ManagementIdentitySide> replaceableSides;
    std::optional<QString> maskedNumber;
    QList<ManagementIdentitySide> presentSides;
    QMap<ManagementIdentitySide, QString> sideRevisions;
    qint64 maxImageBytes = 0;
    std::optional<ManagementIdentityMetadata> metadata;

    // All or nothing: a malformed block is absent.
    static std::optional<ManagementOfficerIdentity> parse(const boost::json::object &record);
    static std::optional<ManagementOfficerIdentity> parseWorker(const boost::json::object &worker);
};

} // namespace vudar
