/*
 * Builds the user's rights from the server's capability object and answers two questions that
 * combine several of them. fromJson reads the role code first, because the branch-director flags
 * depend on it, then grants each right only if its conditions hold. Missing or mistyped members
 * leave the default, which is off or absent. The two const methods work on the stored fields alone
 * and check the role themselves.
 */
#include "core/models/mobile_capabilities.h"

#include "core/utils/json_text.h"

#include <string_view>

namespace vudar {

namespace {

// Treats null like a missing member, so a null role_code still lets "role" be used.
const boost::json::value *present(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

// Exactly the JSON value true.
bool isTrue(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->as_bool();
}

// Exactly the JSON value false; an absent member is neither true nor false.
bool isFalse(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = map.if_contains(key);
    return value && value->is_bool() && !value->as_bool();
}

// Compares exactly, with case and spaces; a value that is not a string does not match.
bool isText(const boost::json::object &map, std::string_view key, std::string_view expected)
{
    const boost::json::value *value = map.if_contains(key);
    return value && value->is_string() && value->as_string() == expected;
}

// Keeps three states apart: true, false, and not stated, which also covers null and values of
// other types.
std::optional<bool> boolean(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = map.if_contains(key);
    if (value && value->is_bool())
        return value->as_bool();
    return std::nullopt;
}

// A JSON integer of at least 1 (a real such as 5.0, or a text, is not one).
std::optional<qint64> positiveInteger(const boost::json::object &map, std::string_view key)
{
    // Boost.JSON parses integers that fit as int64 and uses uint64 only above that range, so a
    // larger number gives nothing here.
    const boost::json::value *value = map.if_contains(key);
    if (value && value->is_int64() && value->as_int64() >= 1)
        return value->as_int64();
    return std::nullopt;
}

} // namespace

MobileCapabilities MobileCapabilities::fromJson(const boost::json::object &map)
{
    MobileCapabilities c;
    if (const boost::json::value *code = present(map, "role_code"))
        c.roleCode = jsonTextForm(*code);
    else if (const boost::json::value *role = present(map, "role"))
        c.roleCode = jsonTextForm(*role);
    // An absent role code is unequal to any text. The comparison is exact, so " Branch_Director"
    // turns on none of the director flags below.
    const bool director = c.roleCode == u"branch_director";

    // The flag alone is not enough: with a read_scope of "assigned" the workspace view stays off.
    c.viewWorkspace = isTrue(map, "view_workspace") && isText(map, "read_scope", "workspace");
    c.viewStaffMetrics = isTrue(map, "view_staff_metrics");
    c.viewOwnMetrics = isTrue(map, "view_own_metrics");
    c.manageAssignments = isTrue(map, "manage_assignments");
    c.manageAutoDistribution = isTrue(map, "manage_auto_distribution");
    c.sendMessages = isTrue(map, "send_messages");
    c.updateVudar = isTrue(map, "update_vudar");

    if (const boost::json::value *zalo = map.if_contains("personal_zalo"); zalo && zalo->is_object()) {
        const boost::json::object &z = zalo->as_object();
        const boost::json::value *version = z.if_contains("version");
        // The number 1 (also written 1.0), never the text "1".
        const bool versionOne = version
            && ((version->is_int64() && version->as_int64() == 1) || (version->is_double() && version->as_double() == 1.0));
        // All four conditions must hold, so a new version, scope or sync name turns the replay off
        // until it is handled here.
        c.personalZaloScopedReplay = versionOne
            && isTrue(z, "read_only") && isText(z, "scope", "assigned") && isText(z, "sync", "scoped_replay_v1");
    }

    c.smartAttendancePushRegistration = isTrue(map, "smart_attendance_push_registration");
    c.smartAttendanceTeamSummary = director && isTrue(map, "smart_attendance_team_summary");

    // view_workspace has to be sent as false; when it is missing the branch id stays absent. The
    // id is thus present only for a director limited to assigned reading who may also view the
    // inbox.
    if (director && isTrue(map, "branch_crm_read") && isTrue(map, "view_inbox") && isFalse(map, "view_workspace")
        && isText(map, "read_scope", "assigned"))
        c.branchCrmBranchId = positiveInteger(map, "branch_crm_branch_id");
    c.branchCrmDashboard = director && isTrue(map, "branch_crm_dashboard");
    c.branchCrmKpiRewards = director && isTrue(map, "branch_crm_kpi_rewards");
    c.branchCrmStaffAnalytics = director && isTrue(map, "branch_crm_staff_analytics");
    c.branchCrmBell = director && isTrue(map, "branch_crm_bell");

    // No role is asked for here, unlike the branch CRM rights; directorTaskPushBranch adds that
    // check for its own use.
    if (isTrue(map, "branch_internal_read"))
        c.branchInternalBranchId = positiveInteger(map, "branch_internal_branch_id");
    c.branchInternalWrite = isTrue(map, "branch_internal_write");
    c.branchInternalRequired = isTrue(map, "branch_internal_required");
    c.branchInternalAdminSelect = isTrue(map, "branch_internal_admin_select");
    c.branchInternalRealtime = isTrue(map, "branch_internal_realtime");
    c.branchInternalTasks = isTrue(map, "branch_internal_tasks");
    c.branchInternalTaskPush = isTrue(map, "branch_internal_task_push");
    c.branchInternalTaskPushRegistration = isTrue(map, "branch_internal_task_push_registration");
    c.branchInternalMedia = isTrue(map, "branch_internal_media");

    // These two director rights apply only where the general right is explicitly false: with
    // update_vudar true or missing, branchCrmUpdateLeadStage stays off.
    c.branchCrmUpdateLeadStage = director && isTrue(map, "branch_crm_update_lead_stage") && isFalse(map, "update_vudar");
    c.branchCrmAssignLead = director && isTrue(map, "branch_crm_assign_lead") && isFalse(map, "manage_assignments");
    c.branchCrmManagePageStaff = director && isTrue(map, "branch_crm_manage_page_staff");

    // Optional, so a caller can tell a refusal from a server that said nothing.
    c.viewInbox = boolean(map, "view_inbox");
    c.viewInternalRoom = boolean(map, "view_internal_room");
    return c;
}

// Can be absent even with every flag granted, because fromJson keeps the branch id only with
// branch_internal_read and an id of at least 1.
std::optional<qint64> MobileCapabilities::directorTaskPushBranch() const
{
    if (roleCode == u"branch_director" && branchInternalTasks && branchInternalTaskPush
        && branchInternalTaskPushRegistration)
        return branchInternalBranchId;
    return std::nullopt;
}

// Looser about the role than fromJson: " Branch_Director " passes here. The presence test comes
// first, as the role code is dereferenced right after it.
bool MobileCapabilities::branchAttendancePushAllowed() const
{
    return roleCode && roleCode->trimmed().toLower() == u"branch_director" && smartAttendancePushRegistration;
}

} // namespace vudar
