/*
 * Builds a reply template from JSON with the lenient readers. Each default comes from the struct
 * itself, passed back as the fallback.
 */
#include "core/models/quick_reply.h"

#include "core/models/json_readers.h"
#include "core/models/record_json.h"

namespace vudar {

using record::textOr;

QuickReply QuickReply::fromJson(const boost::json::object &map)
{
    QuickReply reply;
    reply.id = textOr(map.if_contains("id"), reply.id);
    reply.shortcut = textOr(map.if_contains("shortcut"), reply.shortcut);
    reply.title = textOr(map.if_contains("title"), reply.title);
    reply.body = textOr(map.if_contains("body"), reply.body);
    reply.visibilityScope = textOr(map.if_contains("visibility_scope"), reply.visibilityScope);
    // Has no fallback, so a missing or null group stays distinct from an empty name.
    reply.groupName = record::text(map.if_contains("group_name"));
    // The fallback repeats the struct's default of 1.
    reply.version = apiInt(map.if_contains("version"), 1);
    reply.createdBy = textOr(map.if_contains("created_by"), reply.createdBy);
    reply.creatorName = textOr(map.if_contains("creator_name"), reply.creatorName);
    // Unlike a strict flag, the text "yes" or the number 1 also grants this.
    reply.canEdit = apiBool(map.if_contains("can_edit"));
    reply.canDelete = apiBool(map.if_contains("can_delete"));
    reply.isFavorite = apiBool(map.if_contains("is_favorite"));
    reply.isPinned = apiBool(map.if_contains("is_pinned"));
    return reply;
}

} // namespace vudar
