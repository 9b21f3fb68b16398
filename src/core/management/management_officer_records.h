#pragma once

// The optional blocks of an officer record that unlock the officer tools, each all or nothing,
// and the officer's company assignments and labour contracts, which are strict.

#include "core/management/management_json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>
#include <utility>

namespace vudar {

struct ManagementOfficerAccountIdentity {
    qint64 id = 0;
    qint64 accountId = 0;
    qint64 expectedVersion = 0;
    // "username", "email" and "phone" as the server gave them.
    QMap<QString, QString> values;
    static std::optional<ManagementOfficerAccountIdentity> parse(const boost::json::object &record);
    // A login identifier of `kind` normalised, or none when it is not a valid one.
    static std::optional<QString> normalize(const QString &kind, const QString &text);
};

struct ManagementOfficerAccountRole {
    qint64 id = 0;
    qint64 accountId = 0;
    QString role;
    QString roleLabel;
    qint64 expectedVersion = 0;
    QList<ManagementChoice> assignableRoles;
    static std::optional<ManagementOfficerAccountRole> parse(const boost::json::object &record);
    // Never one of the leading roles: the client does not offer to hand those out.
    static bool isAssignable(const QString &code);
};

struct ManagementOfficerAccountStatus {
    qint64 id = 0;
    qint64 accountId = 0;
    bool active = false;
    qint64 expectedVersion = 0;
    static std::optional<ManagementOfficerAccountStatus> parse(const boost::json::object &record);
};

struct ManagementOfficerAccountPassword {
    qint64 id = 0;
    qint64 accountId = 0;
    qint64 expectedVersion = 0;
    bool forcePasswordChange = false;
    static std::optional<ManagementOfficerAccountPassword> parse(const boost::json::object &record);
};

struct ManagementOfficerAccountSessions {
    qint64 id = 0;
    qint64 accountId = 0;
    qint64 expectedVersion = 0;
    static std::optional<ManagementOfficerAccountSessions> parse(const boost::json::object &record);
};

enum class ManagementOfficerActivityState { recent, inactive, unknown };

struct ManagementOfficerAccountActivity {
    ManagementOfficerActivityState state = ManagementOfficerActivityState::unknown;
    std::optional<QDateTime> lastLoginAt;
    std::optional<QDateTime> lastActivityAt;
    static std::optional<ManagementOfficerAccountActivity> parse(const boost::json::object &record);
    // A UTC timestamp ("Z" or "+00:00") naming a real day; none otherwise.
    static std::optional<QDateTime> time(const boost::json::value *value);
};

struct ManagementOfficerAccountCreate {
    qint64 id = 0;
    QString expectedRevision;
    QList<ManagementChoice> roles;
    static std::optional<ManagementOfficerAccountCreate> parse(const boost::json::object &record);
    static bool validUsername(const QString &text);
};

struct ManagementOfficerOffboardLock {
    QDate effectiveDate;
    bool locked = false;
    static std::optional<ManagementOfficerOffboardLock> parse(const boost::json::object &record);
};

struct ManagementOfficerVendorReview {
    qint64 version = 0;
    QString proposedName;
    QString organizationName;
    bool requiresPassword = false;
    static std::optional<ManagementOfficerVendorReview> parse(const boost::json::value *value);
};

struct ManagementOfficerFinancialProfile {
    qint64 id = 0;
    QMap<QString, QString> values;
    QMap<QString, QString> masked;
    std::optional<QString> financialRevision;
    static std::optional<ManagementOfficerFinancialProfile> parse(const boost::json::object &record);
};

struct ManagementOfficerContractAccess {
    qint64 id = 0;
    QString revision;
    static std::optional<ManagementOfficerContractAccess> parse(const boost::json::object &record);
};

struct ManagementOfficerDocumentUpload {
    static constexpr qint64 maxBytes = 10 * 1024 * 1024;
    qint64 id = 0;
    QString revision;
    qint64 maxUploadBytes = 0;
    static std::optional<ManagementOfficerDocumentUpload> parse(const boost::json::object &record);
};

struct ManagementOfficerCompanyAssignments {
    qint64 officerId = 0;
    qint64 accountId = 0;
    std::optional<qint64> branchId;
    QString expectedRevision;
    QSet<qint64> selectedCompanyIds;
    std::optional<qint64> primaryCompanyId;
    int minimumSelected = 0;
    QList<ManagementIdName> companies;
    bool hasMore = false;
    // Throws "ERP trả về danh sách công ty chưa hợp lệ.".
    static ManagementOfficerCompanyAssignments parse(const boost::json::object &answer, std::optional<qint64> expectedBranchId,
                                                     qint64 page, qint64 officerId);
};

struct ManagementOfficerContract {
    qint64 id = 0;
    QString contractType;
    QString contractNo;
    std::optional<QDate> effectiveDate;
    std::optional<QDate> expiryDate;
    QString status;
    // Throws "ERP trả về hợp đồng lao động không khớp.".
    static ManagementOfficerContract parse(const boost::json::object &contract, std::optional<qint64> expectedId = std::nullopt);
};

struct ManagementOfficerContracts {
    QList<ManagementOfficerContract> contracts;
    bool hasMore = false;
    // Throws "ERP trả về hợp đồng lao động chưa hợp lệ." (or the contract's own failure).
    static ManagementOfficerContracts parse(const boost::json::object &answer, qint64 page);
};

// Login identity fields with their labels, and the financial fields with their lengths.
extern const QList<std::pair<QString, QString>> officerAccountIdentityFields;
extern const QList<std::pair<QString, int>> officerFinancialFieldLimits;
extern const QMap<QString, QString> officerFinancialMaskedKeys;

} // namespace vudar
