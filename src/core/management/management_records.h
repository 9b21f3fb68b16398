/*
 * Holds the plain value types that parsed management JSON is turned into, each built by static
 * factories and then read as ordinary fields. A ManagementPage keeps its ManagementItem records by
 * value, and an item keeps its messages, choices and optional sub-records the same way. Factories
 * that return std::optional can report that there is nothing to use, while the others always hand
 * back a record. The member initialisers are part of the behaviour: flags start out false, and
 * record ids start at zero or absent.
 */
#pragma once

// The records every management answer becomes before a screen sees it: one record of any module,
// a page of them, the parts of a support request and the choices of the customer and contract
// forms. All lenient: a malformed value becomes a default.

#include "core/management/management_attachment.h"
#include "core/management/management_customer_records.h"
#include "core/management/management_documents.h"
#include "core/management/management_json.h"
#include "core/management/management_officer_records.h"
#include "core/models/auth_session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>
#include <utility>

namespace vudar {

// Element type of both the messages and the internalNotes of a ManagementItem. The two times and
// the attachment are optional, so "no read time" is a state of its own and must be tested before
// the value is used.
struct ManagementMessage {
    QString body;
    QString senderName;
    std::optional<QDateTime> createdAt;
    std::optional<ManagementAttachment> attachment;
    std::optional<QDateTime> readAt;

    static ManagementMessage fromJson(const boost::json::object &map);
    static ManagementMessage noteFromJson(const boost::json::object &map);
};

// Keeps the current category and priority next to lists of choices for both. Its expectedVersion
// starts at 0, unlike the -1 of ManagementItem, so one check for an unset version cannot serve
// both types.
struct ManagementSupportClassification {
    QString categoryKey;
    QString priority;
    qint64 expectedVersion = 0;
    QList<ManagementChoice> categories;
    QList<ManagementChoice> priorities;
    static std::optional<ManagementSupportClassification> parse(const boost::json::value *value);
};

struct ManagementSupportCreateOptions {
    QList<ManagementChoice> categories;
    QList<ManagementChoice> priorities;
    QList<ManagementIdName> branches;
    bool branchRequired = false;
    static ManagementSupportCreateOptions fromJson(const boost::json::object &map);
    bool isReady() const;
};

struct ManagementCustomerFormOptions {
    QList<ManagementIdName> legalEntities;
    QList<ManagementOwnerChoice> owners;
    static std::optional<ManagementCustomerFormOptions> parse(const boost::json::value *value);
    // Owner choices: the first entry of each id wins.
    static QList<ManagementOwnerChoice> customerOptions(const boost::json::value *value);
    // Takes the optional itself, so the customerFormOptions member of an item or a page can be
    // passed without unwrapping it first.
    bool matches(const std::optional<ManagementCustomerFormOptions> &other) const;
};

struct ManagementContractFormOptions {
    // parse receives a branch id separately from the JSON map. An absent id is distinct from every
    // number, including 0.
    std::optional<qint64> branchId;
    QList<ManagementIdName> companies;
    QList<ManagementIdName> legalEntities;
    QList<ManagementIdName> parents;
    QList<ManagementChoice> templates;
    static ManagementContractFormOptions parse(const boost::json::object &map, std::optional<qint64> branchId);
};

struct ManagementItem {
    // The product is computed in int and only then widened to qint64. 8 * 1024 * 1024 is 8388608
    // and fits, but a first factor of 2048 would already overflow int.
    static constexpr qint64 maxAttachmentLimit = 8 * 1024 * 1024;
    static constexpr qint64 maxLogoLimit = 2 * 1024 * 1024;
    static constexpr qint64 contractDocumentLimit = 20 * 1024 * 1024;

    // Zero is never a usable record id: ManagementPaths::withId throws for it, so a default item
    // cannot be turned into a record path.
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString avatarUrl;
    QString status;
    QList<ManagementChoice> fields;
    QList<ManagementMessage> messages;
    QList<ManagementMessage> internalNotes;
    // The permission flags of an item start out false, so a right that is never set stays
    // withheld.
    bool canAddInternalNote = false;
    bool supportRequester = false;
    bool canRequesterReply = false;
    qint64 supportReadCursor = 0;
    bool canEdit = false;
    bool canDelete = false;
    bool canSetActive = false;
    // Three states: true, false and not known. Testing only whether the optional holds a value
    // does not tell if the record is active.
    std::optional<bool> active;
    bool canChangeStatus = false;
    bool canReply = false;
    bool canAssign = false;
    bool customerSitesAvailable = false;
    bool recruitmentNeedsAvailable = false;
    std::optional<ManagementSupportClassification> supportClassification;
    qint64 maxAttachmentBytes = 0;
    qint64 maxLogoBytes = 0;
    QString logoDownloadPath;
    bool canViewLegalDocuments = false;
    bool canViewContractDocuments = false;
    bool customerDocumentsAvailable = false;
    bool canViewOfficerDocuments = false;
    std::optional<ManagementOfficerDocumentUpload> officerDocumentUpload;
    bool canViewOfficerContracts = false;
    std::optional<ManagementOfficerContractAccess> officerContractAccess;
    qint64 contractDocumentUploadMaxBytes = 0;
    std::optional<ManagementOfficerIdentity> officerIdentity;
    QList<ManagementChoice> officerTypeOptions;
    std::optional<ManagementOfficerFinancialProfile> officerFinancialProfile;
    std::optional<ManagementOfficerAccountRole> officerAccountRole;
    std::optional<ManagementOfficerAccountStatus> officerAccountStatus;
    std::optional<ManagementOfficerAccountPassword> officerAccountPassword;
    std::optional<ManagementOfficerAccountSessions> officerAccountSessions;
    std::optional<ManagementOfficerAccountActivity> officerAccountActivity;
    std::optional<ManagementOfficerAccountIdentity> officerAccountIdentity;
    std::optional<ManagementOfficerAccountCreate> officerAccountCreate;
    std::optional<ManagementOfficerOffboardLock> officerOffboardLock;
    bool canScheduleOfficerAccountLock = false;
    qint64 officerAttendanceEmployeeId = 0;
    bool canManageOfficerAttendanceSchedule = false;
    bool canManageOfficerCompanyAssignments = false;
    QString officerArchiveFingerprint;
    std::optional<ManagementOfficerVendorReview> officerVendorReview;
    // Absent and present are different cases here, as in canUseOfficerCompanyScope, which asks for
    // a workspace admin without a branch and for a branch director with one.
    std::optional<qint64> officerCompanyAssignmentsBranchId;
    QString expectedFingerprint;
    // The edit form's current values, in the server's order.
    QList<std::pair<QString, QString>> editValues;
    QList<ManagementChoice> statusOptions;
    // -1 lies outside the non-negative numbers, so a version of 0 can still be told from an unset
    // one.
    qint64 expectedVersion = -1;
    qint64 assigneeId = 0;
    QList<ManagementChoice> assigneeOptions;
    std::optional<ManagementCustomerFormOptions> customerFormOptions;

    static ManagementItem fromJson(const boost::json::object &map);

    // Needed next to editValue, whose plain QString result does not clearly separate a missing key
    // from a value that is empty.
    bool hasEditValue(const QString &key) const;
    QString editValue(const QString &key) const;
    bool canHideSupport() const;
    bool canOperatorChangeSupportStatus() const;
    bool canRequesterClose() const;
};

struct ManagementPage {
    QList<ManagementItem> items;
    QList<ManagementChoice> statuses;
    qint64 page = 1;
    qint64 totalPages = 1;
    // Optional because an unknown total differs from a total of zero, whereas page and totalPages
    // fall back to page 1 of 1.
    std::optional<qint64> total;
    bool canCreate = false;
    std::optional<CustomerArchiveScope> customerArchiveScope;
    bool officerArchiveAvailable = false;
    bool officerWorkFields = false;
    bool canBulkManageOfficerAttendanceSchedules = false;
    bool officerContactFields = false;
    bool officerProfileFields = false;
    QList<ManagementChoice> officerTypeOptions;
    QList<ManagementIdName> branchOptions;
    std::optional<ManagementSupportCreateOptions> supportCreateOptions;
    std::optional<ManagementCustomerFormOptions> customerFormOptions;

    static ManagementPage fromJson(const boost::json::object &map);
};

// The record allows company assignments, and the session may use the record's scope.
bool canManageOfficerCompanyScope(const AuthSession &session, const ManagementItem &officer);

} // namespace vudar
