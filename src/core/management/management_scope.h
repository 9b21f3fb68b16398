#pragma once

// Which management paths an additional branch may reach, how paths are classified for the
// re-checks after an answer, and who may manage what.

#include "core/models/auth_session.h"
#include "core/network/api_failure.h"

#include <QString>

#include <optional>

namespace vudar {

// Paths relative to the management or workers root unless a function says "full path". Every
// pattern is anchored and case-sensitive; ids have their digit bound, so a 19-digit id matches none.
struct ManagementPaths {
    static bool isAuditPath(const QString &path);
    static bool isCustomerOrLegalFilePath(const QString &path);
    static bool isOfficerDocumentPath(const QString &path);
    static bool isOfficerContractPath(const QString &path);
    static bool isContractRegisterPath(const QString &path);
    static bool isWorkerChangeRequestPath(const QString &path);
    static bool isWorkerDetailSection(const QString &path);
    // A customer's recruitment needs or sites; `withId` tells whether one entry is named.
    static bool isCustomerRecruitmentPath(const QString &path, bool *withId = nullptr);
    static bool isCustomerSitePath(const QString &path, bool *withId = nullptr);
    // Full path of a library file's download.
    static bool isSelectedLibraryFile(const QString &fullPath);

    // What a selected additional branch may do.
    // `prefix`, the record id and `rest`; throws "Đường dẫn không thuộc tài khoản đang chọn." for an
    // id that is not 1 to 18 digits.
    static QString withId(const QString &prefix, qint64 id, const QString &rest = {});

    static bool supportsSelectedBranch(const QString &method, const QString &path);
    static bool supportsSelectedWorkerBranch(const QString &method, const QString &path);
    static bool supportsSelectedLibraryBranch(const QString &path);
    static bool supportsSelectedManagementFile(const QString &fullPath);
};

// Company ERP profile, workspace "1", role admin, not a branch director.
bool isCompanyWorkspaceAdmin(const AuthSession &session);
bool isCompanyBranchDirector(const AuthSession &session);
bool canManageBranchKpi(const AuthSession &session);
bool canManageOrganizationDepartments(const AuthSession &session);
// Without a branch: a workspace admin; with one: a branch director of workspace "1".
bool canUseOfficerCompanyScope(const AuthSession &session, std::optional<qint64> branchId);
// A failure that means the right is gone: 401, 403 or 404.
bool isManagementAccessDenied(const ApiFailure &failure);
// Same credential generation and principal; false without b.
bool sameManagementOwner(const AuthSession &a, const AuthSession *b);

} // namespace vudar
