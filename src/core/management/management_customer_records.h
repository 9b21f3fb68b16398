#pragma once

// The customer archive scope with its page, and a customer's sites.

#include "core/models/auth_session.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

// Archived customers, company-wide (no branch) or for one branch.
struct CustomerArchiveScope {
    std::optional<qint64> branchId;

    static std::optional<CustomerArchiveScope> fromGrant(const boost::json::object &page);
    // Company-wide: the key present and null; a branch: the key holding that integer.
    bool matches(const boost::json::object &object, std::string_view key) const;
    bool isAllowedFor(const AuthSession &session) const;
    bool operator==(const CustomerArchiveScope &) const = default;
};

struct ManagementArchivedCustomer {
    qint64 id = 0;
    QString title;
    QString subtitle;
    QDateTime archivedAt;
    QString expectedFingerprint;
    std::optional<qint64> branchId;
};

struct ManagementCustomerArchivePage {
    static constexpr qint64 maxTotalPages = 10000;
    CustomerArchiveScope scope;
    QList<ManagementArchivedCustomer> items;
    qint64 page = 1;
    qint64 totalPages = 1;
    // Throws "Phạm vi khách hàng đã thay đổi." (403) for another branch, else
    // "Danh sách khách hàng lưu trữ không hợp lệ.".
    static ManagementCustomerArchivePage parse(const boost::json::object &answer, CustomerArchiveScope scope, qint64 page);
};

struct CustomerSiteField {
    QString key;
    QString label;
    int limit = 0;
    bool mandatory = false;
};
extern const QList<CustomerSiteField> customerSiteFields;

struct ManagementCustomerSite {
    qint64 id = 0;
    QMap<QString, QString> fields;
    bool isActive = false;
    bool isDefault = false;
    QString expectedFingerprint;
    QString name() const { return fields.value(QStringLiteral("site_name")); }
};

struct ManagementCustomerSites {
    QList<ManagementCustomerSite> sites;
    bool canEdit = false;
    // Throws "ERP trả về danh sách địa điểm chưa hợp lệ.".
    static ManagementCustomerSites parse(const boost::json::object &answer);
};

} // namespace vudar
