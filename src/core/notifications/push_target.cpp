/*
 * Turns notification data, saved payloads and opened links into a PushTarget and decides whether a
 * session may use it. The entry functions filter their input and, except for web links, end in
 * fromData, which reads the fields without judging them. belongsTo, internalTarget and
 * acceptsInternalBranch judge them later against the session and the verified branch. toJson
 * writes the fields under names that fromData reads, so a target can be saved as text and parsed
 * again by tryFromPayload.
 */
#include "core/notifications/push_target.h"

#include "core/notifications/conversation_push.h"
#include "core/notifications/push_common.h"
#include "core/utils/json_text.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace vudar {

namespace json = boost::json;

namespace {

// The maker's ERP web site, beside the hosts of the two backend profiles.
const QString &makerErpWebHost()
{
    static const QString host = QStringLiteral("erp.zoviri.vn");
    return host;
}

QString family(const QString &type)
{
    return type.trimmed().toLower();
}

bool isInternalEvent(const QString &type)
{
    return family(type).startsWith(u"internal.");
}

// An explicit null counts as missing, so fromData goes on to the fallback name or the default.
const json::value *presentMember(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

json::value textValue(const std::optional<QString> &text)
{
    if (!text)
        return nullptr;
    return json::string(text->toStdString());
}

void putText(json::object &map, std::string_view key, const std::optional<QString> &text)
{
    if (text)
        map[key] = text->toStdString();
}

// One value per key (the last of a repeated key), and whether every key occurred once.
std::pair<json::object, bool> queryMap(const QUrlQuery &query)
{
    json::object map;
    bool unique = true;
    // conversation_id=5 followed by conversation_id=7 keeps 7 and sets unique to false, which
    // tryFromUri uses to refuse ambiguous branch task links.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const std::string name = key.toStdString();
        if (map.contains(name))
            unique = false;
        map[name] = value.toStdString();
    }
    return {map, unique};
}

// The one value of a key that occurs exactly once, when it is a positive id.
std::optional<QString> singleId(const QUrlQuery &query, const QString &key)
{
    // Accepts 42 but not 0, 042, +42 or an empty value; a key given twice is refused rather than
    // resolved to one of its values.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]*")));
    const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    if (values.size() != 1 || !pattern.match(values.first()).hasMatch())
        return std::nullopt;
    return values.first();
}

std::optional<PushTarget> fromWebLink(const QUrl &uri)
{
    // port(443) yields 443 when the link names no port, so 443 written out passes and 8443 does
    // not. Links with user details before the host or with a fragment are refused.
    if (uri.port(443) != 443 || uri.authority().contains(u'@') || uri.hasFragment())
        return std::nullopt;
    const QString host = uri.host().toLower();
    QString profile;
    if (host == BackendProfile::company.host() || host == makerErpWebHost())
        profile = BackendProfile::company.key();
    else if (host == BackendProfile::zoviri.host())
        profile = BackendProfile::zoviri.key();
    else
        return std::nullopt;
    QString path = uri.path();
    // Drops one slash: /inbox/ matches below, /inbox// does not.
    if (path.endsWith(u'/'))
        path.chop(1);
    const QUrlQuery query(uri);
    PushTarget target;
    target.backendProfileId = profile;
    if (path == u"/inbox") {
        target.conversationId = singleId(query, QStringLiteral("conversation_id"));
        target.type = QStringLiteral("conversation");
        if (!target.conversationId)
            return std::nullopt;
        return target;
    }
    if (path == u"/vudar") {
        target.leadId = singleId(query, QStringLiteral("lead_id"));
        target.type = QStringLiteral("lead");
        if (!target.leadId)
            return std::nullopt;
        return target;
    }
    return std::nullopt;
}

} // namespace

PushTarget PushTarget::fromData(const json::object &map)
{
    PushTarget target;
    target.type = push::optionalMemberText(map, "type").value_or(push::optionalMemberText(map, "event_type").value_or(QString()));
    // A present conversation_id wins even beside a conversationId; the second name is read when
    // the first is missing or null. The lead id follows the same rule.
    target.conversationId = presentMember(map, "conversation_id") ? push::optionalMemberText(map, "conversation_id")
                                                                  : push::optionalMemberText(map, "conversationId");
    target.leadId = presentMember(map, "lead_id") ? push::optionalMemberText(map, "lead_id")
                                                  : push::optionalMemberText(map, "leadId");
    // Data that names no profile is taken as the company profile's, except for internal events,
    // for which no default is assumed.
    if (const json::value *profile = presentMember(map, "backend_profile"))
        target.backendProfileId = jsonTextForm(*profile);
    else
        target.backendProfileId = isInternalEvent(target.type) ? QString() : BackendProfile::company.key();
    target.workspaceId = push::optionalMemberText(map, "workspace_id");
    target.userId = push::optionalMemberText(map, "user_id");
    target.source = push::optionalMemberText(map, "source");
    target.internalMessageId = push::optionalMemberText(map, "internal_message_id");
    target.taskId = push::optionalMemberText(map, "task_id");
    if (map.contains("internal_branch_id"))
        target.internalBranchId = push::memberText(map, "internal_branch_id");
    // These two parsers can come back empty. The type is kept, so belongsTo can refuse a branch
    // task or attendance event whose details did not parse.
    target.branchTaskPush = BranchTaskPush::tryParse(map);
    target.attendanceTarget = SmartAttendanceTarget::fromValues(target.type, map.if_contains("employee_id"),
                                                                map.if_contains("work_date"));
    return target;
}

std::optional<PushTarget> PushTarget::tryFromNotificationData(const json::object &map)
{
    // Versioned data must also parse as a conversation push. The parsed value is dropped; the
    // target is built from the same map.
    if (map.contains("kvo_notification_version") && !ConversationPush::tryParse(map))
        return std::nullopt;
    return fromData(map);
}

std::optional<PushTarget> PushTarget::tryFromPayload(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const std::optional<json::object> map = push::parseObject(*text);
    if (!map)
        return std::nullopt;
    return tryFromNotificationData(*map);
}

std::optional<PushTarget> PushTarget::tryFromUri(const QUrl &uri)
{
    const QUrlQuery query(uri);
    // Looks at all values of source because queryMap keeps the last one: zalo_personal followed by
    // another value would otherwise go unnoticed.
    if (query.allQueryItemValues(QStringLiteral("source"), QUrl::FullyDecoded).contains(QStringLiteral("zalo_personal")))
        return std::nullopt;
    const QString scheme = uri.scheme().toLower();
    if (scheme == u"zovirileads" && uri.host().toLower() == u"push") {
        const auto [map, unique] = queryMap(query);
        PushTarget target = fromData(map);
        if (!BranchTaskPush::isEvent(target.type))
            return target;
        // Branch task events must have parsed and may not repeat a key; other types tolerate
        // repeats and take the last value.
        if (target.branchTaskPush && unique)
            return target;
        return std::nullopt;
    }
    if (scheme == u"https")
        return fromWebLink(uri);
    return std::nullopt;
}

json::object PushTarget::toJson() const
{
    if (branchTaskPush)
        return branchTaskPush->toJson();
    json::object map;
    putText(map, "conversation_id", conversationId);
    putText(map, "lead_id", leadId);
    if (!type.isEmpty())
        map["type"] = type.toStdString();
    // Written unconditionally: a zoviri lead saved without it would be read back as a company one.
    map["backend_profile"] = backendProfileId.toStdString();
    putText(map, "workspace_id", workspaceId);
    putText(map, "user_id", userId);
    putText(map, "source", source);
    putText(map, "internal_message_id", internalMessageId);
    putText(map, "internal_branch_id", internalBranchId);
    putText(map, "task_id", taskId);
    if (attendanceTarget) {
        map["employee_id"] = attendanceTarget->employeeId.toStdString();
        map["work_date"] = attendanceTarget->workDate.toStdString();
    }
    return map;
}

bool PushTarget::belongsTo(const AuthSession &session) const
{
    const AppUser &user = session.user();
    if (source == u"zalo_personal")
        return false;
    if (backendProfileId != session.backendProfile().key())
        return false;
    if (BranchTaskPush::isEvent(type))
        return branchTaskPush && branchTaskPush->belongsTo(session);
    // A target that names an internal branch must resolve to an internal target with a branch and
    // carry no conversation or lead.
    if (internalBranchId) {
        const std::optional<InternalNotificationTarget> internal = internalTarget();
        if (!internal || !internal->branchId || conversationId || leadId)
            return false;
    }
    const bool attendance = SmartAttendanceTarget::isEvent(type);
    // Apart from branch task events, handled above, a branch director gets just attendance events
    // and targets that name an internal branch.
    if (user.isBranchDirector() && !internalBranchId && !attendance)
        return false;
    const bool company = session.backendProfile() == BackendProfile::company;
    // Comparing the optional with 1 first makes the dereference valid, as a missing workspace id
    // compares unequal.
    const bool companyWorkspace = workspaceId == u"1" && *workspaceId == user.workspaceId;
    if (isInternalEvent(type)) {
        if (!internalTarget() || !company || !companyWorkspace)
            return false;
    } else if (!attendance) {
        if (workspaceId && *workspaceId != user.workspaceId)
            return false;
        // Ordinary targets may omit workspace and user: a lead without either passes here, while
        // one for user 8 in the session of user 7 does not.
        return !userId || *userId == user.id;
    } else if (!attendanceTarget || conversationId || leadId || !company || !companyWorkspace) {
        return false;
    }
    // Reached by internal and attendance events, which must name the user; a missing user id gives
    // false.
    return userId && *userId == user.id;
}

bool PushTarget::isTechnicalDelivery() const
{
    const QString kind = family(type);
    return kind == u"message_queued" || kind == u"message_sent" || kind == u"message.queued" || kind == u"message.sent";
}

std::optional<QString> PushTarget::requestedLeadId() const
{
    const QString kind = family(type);
    // A conversation that also carries lead id 42 yields none; the id counts just for these lead
    // and contact types.
    if (kind == u"lead" || kind == u"lead_created" || kind == u"lead_updated" || kind == u"contact_created"
        || kind == u"contact.created")
        return leadId;
    return std::nullopt;
}

std::optional<InternalNotificationTarget> PushTarget::internalTarget() const
{
    if (BranchTaskPush::isEvent(type) && !branchTaskPush)
        return std::nullopt;
    const json::value message = textValue(internalMessageId);
    const json::value task = textValue(taskId);
    const json::value branch = textValue(internalBranchId);
    return InternalNotificationTarget::fromValues(type, &message, &task, &branch);
}

bool PushTarget::acceptsInternalBranch(std::optional<qint64> verifiedBranch) const
{
    if (!internalBranchId)
        return true;
    const std::optional<InternalNotificationTarget> internal = internalTarget();
    // With branch 12 named, a verified 12 passes, while 13, no verified branch or an unresolved
    // internal target fails.
    return verifiedBranch && internal && internal->branchId && *internal->branchId == *verifiedBranch;
}

} // namespace vudar
