#pragma once

#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/notifications/branch_task_push.h"

#include <QString>
#include <QUrl>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

// What a pushed message, a tapped notification or an app link asks the shell to open. It does not
// choose the screen; it decides whether it belongs to the signed-in session. Immutable.
struct PushTarget {
    std::optional<QString> conversationId;
    std::optional<QString> leadId;
    QString type;
    QString backendProfileId;
    std::optional<QString> workspaceId;
    std::optional<QString> userId;
    std::optional<QString> source;
    std::optional<QString> internalMessageId;
    // As the map gave it, untrimmed; the empty text (from null) matches no branch.
    std::optional<QString> internalBranchId;
    std::optional<QString> taskId;
    std::optional<BranchTaskPush> branchTaskPush;
    std::optional<SmartAttendanceTarget> attendanceTarget;

    // Always a target; one built from a foreign or broken map belongs to no session.
    static PushTarget fromData(const boost::json::object &map);
    // None when the map claims the conversation push schema but is not a valid one.
    static std::optional<PushTarget> tryFromNotificationData(const boost::json::object &map);
    // The payload text of a shown notification; none unless it is a JSON object.
    static std::optional<PushTarget> tryFromPayload(const std::optional<QString> &text);
    // Our own "zovirileads://push" links and https links to a conversation or a lead on one of
    // the backend web hosts; none for anything else.
    static std::optional<PushTarget> tryFromUri(const QUrl &uri);

    // The payload of a shown standard notification; tryFromPayload reads it back.
    boost::json::object toJson() const;

    bool belongsTo(const AuthSession &session) const;
    bool isTechnicalDelivery() const;
    // The lead id when the type asks for a lead.
    std::optional<QString> requestedLeadId() const;
    std::optional<InternalNotificationTarget> internalTarget() const;
    // Whether an internal-branch target may be shown for the verified branch.
    bool acceptsInternalBranch(std::optional<qint64> verifiedBranch) const;

    bool operator==(const PushTarget &) const = default;
};

} // namespace vudar
