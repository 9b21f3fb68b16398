#pragma once

#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

// What the server says the signed-in user may see and do ("GET /users/me/capabilities"). Screens
// and services read these flags rather than inferring rights from the role. A flag is on only when
// the server sent exactly the JSON value true; the branch-director rights also need the role code
// "branch_director", and the branch ids are kept only with their read right and a positive
// integer id. Immutable. The default value is the empty capabilities: everything off or absent.
struct MobileCapabilities {
    std::optional<QString> roleCode;
    bool viewWorkspace = false;
    bool viewStaffMetrics = false;
    bool viewOwnMetrics = false;
    bool manageAssignments = false;
    bool manageAutoDistribution = false;
    bool sendMessages = false;
    bool updateVudar = false;
    bool personalZaloScopedReplay = false;
    bool smartAttendancePushRegistration = false;
    bool smartAttendanceTeamSummary = false;
    std::optional<qint64> branchCrmBranchId;
    bool branchCrmDashboard = false;
    bool branchCrmKpiRewards = false;
    bool branchCrmStaffAnalytics = false;
    bool branchCrmBell = false;
    std::optional<qint64> branchInternalBranchId;
    bool branchInternalWrite = false;
    bool branchInternalRequired = false;
    bool branchInternalAdminSelect = false;
    bool branchInternalRealtime = false;
    bool branchInternalTasks = false;
    bool branchInternalTaskPush = false;
    bool branchInternalTaskPushRegistration = false;
    bool branchInternalMedia = false;
    bool branchCrmUpdateLeadStage = false;
    bool branchCrmAssignLead = false;
    bool branchCrmManagePageStaff = false;
    std::optional<bool> viewInbox;
    std::optional<bool> viewInternalRoom;

    // Never fails on missing or mistyped members.
    static MobileCapabilities fromJson(const boost::json::object &map);

    // The branch of the director's task pushes: the internal branch id when the role code is
    // exactly "branch_director" and tasks, task pushes and their registration are all granted.
    std::optional<qint64> directorTaskPushBranch() const;
    // smartAttendancePushRegistration for a branch director (role code trimmed, any case).
    bool branchAttendancePushAllowed() const;

    bool operator==(const MobileCapabilities &) const = default;
};

} // namespace vudar
