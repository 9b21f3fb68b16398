/*
 * Turns the data map of a branch task push into a BranchTaskPush and back. Parsing checks the
 * closed schema first, then the fixed profile and workspace, then the kind and the ids, so a
 * record comes out only when the whole map passed. The fixed profile and workspace are not kept in
 * the record; toJson and deduplicationParts write them again as literals, which must stay equal to
 * what tryParse accepts.
 */
#include "core/notifications/branch_task_push.h"

#include "core/network/path_segments.h"

#include <array>
#include <string_view>

namespace vudar {

namespace json = boost::json;

namespace {

constexpr std::array<std::string_view, 7> kKeys = {"type", "event_id", "backend_profile", "workspace_id",
                                                   "user_id", "task_id", "internal_branch_id"};

const QString &companyKey()
{
    static const QString key = QStringLiteral("erp-vxrp");
    return key;
}

bool isTaskType(const QString &type)
{
    return type == u"internal.branch.task.assigned" || type == u"internal.branch.task.submitted"
        || type == u"internal.branch.task.reviewed";
}

} // namespace

std::optional<BranchTaskPush> BranchTaskPush::tryParse(const json::object &map)
{
    // With the size equal and each distinct key found below, no room is left for an unknown
    // member.
    if (map.size() != kKeys.size())
        return std::nullopt;
    for (std::string_view key : kKeys) {
        const json::value *value = map.if_contains(key);
        if (!value || !value->is_string())
            return std::nullopt;
    }
    const auto text = [&map](std::string_view key) {
        // at() and get_string() cannot fail here, because the loop above found each key with a
        // string value.
        const json::string &value = map.at(key).get_string();
        return QString::fromUtf8(value.data(), qsizetype(value.size()));
    };
    if (text("backend_profile") != companyKey() || text("workspace_id") != u"1")
        return std::nullopt;
    BranchTaskPush push{text("type"), text("event_id"), text("user_id"), text("task_id"), 0};
    const QString branch = text("internal_branch_id");
    if (!isTaskType(push.type) || !isPositiveDecimalId(push.eventId) || !isPositiveDecimalId(push.userId)
        || !isPositiveDecimalId(push.taskId) || !isPositiveDecimalId(branch))
        return std::nullopt;
    push.internalBranchId = branch.toLongLong();
    return push;
}

bool BranchTaskPush::isEvent(const QString &type)
{
    // Looser than isTaskType: " Internal.Branch.Task.Closed " counts as an event here, though
    // tryParse refuses that kind.
    return type.trimmed().toLower().startsWith(u"internal.branch.task.");
}

bool BranchTaskPush::belongsTo(const AuthSession &session) const
{
    return session.backendProfile() == BackendProfile::company && session.user().workspaceId == u"1"
        && session.user().id == userId;
}

json::array BranchTaskPush::deduplicationParts() const
{
    return json::array{"branch_task_v1", "erp-vxrp", "1", userId.toStdString(), internalBranchId,
                       taskId.toStdString(), eventId.toStdString()};
}

json::object BranchTaskPush::toJson() const
{
    // The branch goes back to text because tryParse accepts string members only.
    return json::object{
        {"type", type.toStdString()},
        {"event_id", eventId.toStdString()},
        {"backend_profile", "erp-vxrp"},
        {"workspace_id", "1"},
        {"user_id", userId.toStdString()},
        {"task_id", taskId.toStdString()},
        {"internal_branch_id", QString::number(internalBranchId).toStdString()},
    };
}

} // namespace vudar
