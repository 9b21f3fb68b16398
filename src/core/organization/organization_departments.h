#pragma once

// Departments of one branch, or shared by the whole company, strictly checked; an answer for
// another scope than the one asked for is refused as a change of rights.

#include "core/management/management_json.h"

#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

struct ManagementDepartment {
    qint64 id = 0;
    bool shared = false;
    std::optional<qint64> branchId;
    std::optional<qint64> companyId;
    std::optional<QString> companyName;
    QString name;
    qint64 displayOrder = 0;
    bool active = false;
    QString revision;
    bool operator==(const ManagementDepartment &) const = default;

    // Trimmed, 1 to 120 code points.
    static bool validName(const QString &text);
    // Throws "Phạm vi phòng ban đã thay đổi." (403) for another scope, else
    // "ERP trả về dữ liệu phòng ban không hợp lệ.".
    static ManagementDepartment parse(const boost::json::value *value, bool shared);
};

struct ManagementOrganizationPage {
    static constexpr int perPage = 20;

    bool shared = false;
    std::optional<qint64> branchId;
    QList<ManagementIdName> branches;
    QList<ManagementIdName> companies;
    QList<ManagementDepartment> items;
    bool canCreate = false;
    bool canEdit = false;
    qint64 page = 1;
    qint64 totalPages = 1;
    bool operator==(const ManagementOrganizationPage &) const = default;

    static ManagementOrganizationPage parse(const boost::json::object &answer, bool branchDirector,
                                            std::optional<qint64> branchId, qint64 page, bool shared);
    bool offersCompany(qint64 id) const;
};

} // namespace vudar
