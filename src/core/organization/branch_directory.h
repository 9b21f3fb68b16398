#pragma once

// The company's branches and each branch's director accounts as the ERP keeps them, strictly
// checked: one breach refuses the whole page.

#include <QList>
#include <QSet>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

struct DirectoryBranch {
    qint64 id = 0;
    QString name;
    bool active = false;
    QString revision;
    bool operator==(const DirectoryBranch &) const = default;

    // Trimmed, 1 to 190 code points.
    static bool validName(const QString &text);
    // Throws "ERP trả về dữ liệu chi nhánh không hợp lệ.".
    static DirectoryBranch parse(const boost::json::value *value);
};

struct BranchDirectoryPage {
    static constexpr int perPage = 20;

    QList<DirectoryBranch> items;
    qint64 page = 1;
    qint64 totalPages = 1;
    bool canCreate = false;
    bool canEdit = false;
    bool canChangeStatus = false;
    bool operator==(const BranchDirectoryPage &) const = default;

    // Throws "ERP trả về dữ liệu chi nhánh không hợp lệ.".
    static BranchDirectoryPage parse(const boost::json::object &answer, qint64 page);
    bool lists(const DirectoryBranch &branch) const { return items.contains(branch); }
};

enum class BranchDirectorAction { provision, rename, transfer, lock, unlock };

inline size_t qHash(BranchDirectorAction action, size_t seed = 0)
{
    return ::qHash(int(action), seed);
}

namespace branchDirectorAction {
const QList<BranchDirectorAction> &all();
// "can_provision", "can_rename", …
QString permissionKey(BranchDirectorAction action);
QString label(BranchDirectorAction action);
} // namespace branchDirectorAction

struct BranchDirectorAccount {
    qint64 id = 0;
    QString username;
    QString name;
    bool active = false;
    bool forcePasswordChange = false;
    QString revision;
    QSet<qint64> grantedBranchIds;
    bool operator==(const BranchDirectorAccount &) const = default;

    // Throws "ERP trả về dữ liệu Giám đốc không hợp lệ.".
    static BranchDirectorAccount parse(const boost::json::value *value, qint64 branchId);
    static bool validUsername(const QString &text);
};

struct BranchDirectorPage {
    static constexpr int perPage = 20;

    qint64 branchId = 0;
    bool branchActive = false;
    QList<BranchDirectorAccount> items;
    qint64 page = 1;
    qint64 totalPages = 1;
    QSet<BranchDirectorAction> allowedActions;
    bool operator==(const BranchDirectorPage &) const = default;

    // Throws "ERP trả về dữ liệu Giám đốc không hợp lệ.".
    static BranchDirectorPage parse(const boost::json::object &answer, qint64 branchId, qint64 page);
    bool allows(BranchDirectorAction action, const std::optional<BranchDirectorAccount> &account = std::nullopt) const;
};

} // namespace vudar
