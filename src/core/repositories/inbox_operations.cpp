/*
 * Sends the changes that staff make to a conversation (state, priority, stage, assignee,
 * conversion) and to the assignment settings, and reads the employees and settings those changes
 * need. Each public method at the end hands the shared core and its arguments to a free coroutine,
 * which checks the input where it has rules, builds the query and JSON body, and awaits the API
 * client. Input that breaks a rule throws an ApiFailure before a request goes out. The local
 * database is not touched here, so callers work from the returned values.
 */
#include "core/repositories/inbox_repository_core.h"

#include "core/models/json_readers.h"
#include "core/network/path_segments.h"

#include <QRegularExpression>

#include <algorithm>

namespace json = boost::json;

namespace vudar {

namespace {

QString text(const char *literal)
{
    return QString::fromUtf8(literal);
}

// The text as an integer when it is one, else `fallback`.
std::optional<qint64> integerOf(const std::optional<QString> &value)
{
    // A missing value and text that is not a number both end as nullopt, so a caller that needs to
    // tell them apart must check the optional first.
    if (!value)
        return std::nullopt;
    // toLongLong also gives 0 on failure, so only `ok` separates a real "0" from "abc", blank text
    // or a number too large for 64 bits. " 12 " gives 12.
    bool ok = false;
    const qint64 number = value->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Sends one PATCH holding just the parts that were given; an absent optional leaves its key out of
// the body instead of sending null.
QCoro::Task<Conversation> updateConversationNow(inbox::CorePtr core, QString conversationId,
                                                std::optional<QString> assignmentState, std::optional<QString> priority,
                                                std::optional<QString> stageId, qint64 stageLockVersion)
{
    json::object body;
    if (stageId) {
        // A stage id that reads as no number would move the conversation to stage 0.
        const std::optional<qint64> stage = integerOf(stageId);
        if (!stage)
            throw ApiFailure(text("Giai đoạn không hợp lệ."));
        // The lock version travels only together with a stage: without `stageId`,
        // `stageLockVersion` is ignored.
        body["inbox_stage_id"] = *stage;
        body["inbox_stage_lock_version"] = stageLockVersion;
    }
    if (assignmentState)
        body["assignment_state"] = assignmentState->toStdString();
    if (priority)
        body["priority"] = priority->toStdString();
    const ApiResponse response = co_await core->client->patch(inbox::conversationPath(conversationId), json::value(body));
    const json::object answer = ApiClient::unwrap(response.data);
    // The conversation may sit under "conversation" or be the unwrapped answer itself; both shapes
    // are read.
    const json::value *nested = answer.if_contains("conversation");
    const Conversation conversation =
        Conversation::fromJson(nested && nested->is_object() ? nested->as_object() : answer);
    // An answer about another conversation must not reach the caller as the result of this update.
    // The check runs after the PATCH was answered, so this failure does not mean that the server
    // left the conversation unchanged.
    if (conversation->id != conversationId)
        throw ApiFailure(text("ERP trả về trạng thái hội thoại không hợp lệ."), std::nullopt,
                         QString(ApiFailureCode::invalidResponse));
    co_return conversation;
}

// Built outside the coroutines: GCC 12 miscompiles braced JSON literals inside them.
json::object assignmentBody(qint64 assignee, const QString &key)
{
    // Assignee 0 means taking the conversation back from its assignee, hence the different reason
    // text.
    return json::object{
        {"assigned_user_id", assignee},
        {"reason", assignee == 0 ? "Thu hồi từ DEZUR UVODE Android" : "Chuyển người phụ trách từ DEZUR UVODE Android"},
        {"idempotency_key", key.toStdString()}};
}

json::object conversionBody()
{
    return json::object{{"target", "candidate"}};
}

json::object settingsBody(const std::optional<QString> &channelId, const QString &mode, const std::vector<qint64> &members,
                          bool active)
{
    json::array memberList;
    for (qint64 member : members)
        memberList.emplace_back(member);
    // A channel that is missing or not a number is sent as 0, so `channel_id` is present in every
    // body.
    return json::object{{"channel_id", integerOf(channelId).value_or(0)},
                        {"distribution_mode", mode.toStdString()},
                        {"member_ids", std::move(memberList)},
                        {"is_active", active}};
}

QCoro::Task<> assignNow(inbox::CorePtr core, QString conversationId, QString assigneeUserId)
{
    // Its text must be the number's own: no sign, blanks or leading zeros.
    static const QRegularExpression wholeNumber(QRegularExpression::anchoredPattern(QStringLiteral("(0|[1-9][0-9]{0,17})")));
    // "0" and "42" pass; "", "+5", " 5" and "007" do not. At most 18 digits are allowed, which
    // always fit in 64 bits, so the conversion below needs no check of its own.
    if (!wholeNumber.match(assigneeUserId).hasMatch())
        throw ApiFailure(text("Người phụ trách không hợp lệ."));
    const qint64 assignee = assigneeUserId.toLongLong();
    // One key goes into both the body and the header, so the two must stay equal. It is new for
    // each call: calling again after a failure counts as a separate request.
    const QString key = QStringLiteral("android:") + inbox::newUuid();
    const json::object body = assignmentBody(assignee, key);
    RequestOptions options;
    options.headers.set("Idempotency-Key", key.toUtf8());
    co_await core->client->post(inbox::conversationPath(conversationId, QStringLiteral("assignment")), json::value(body),
                                options);
}

QCoro::Task<std::vector<json::object>> employeesNow(inbox::CorePtr core, std::optional<QString> conversationId)
{
    // Without a conversation the list is requested with no filter parameter at all.
    QueryItems query;
    if (conversationId)
        query.append({QStringLiteral("conversation_id"), *conversationId});
    const ApiResponse response = co_await core->client->get(QStringLiteral("/employees"), query);
    co_return jsonItems(response.data);
}

QCoro::Task<json::object> convertNow(inbox::CorePtr core, QString conversationId)
{
    const ApiResponse response = co_await core->client->post(
        inbox::conversationPath(conversationId, QStringLiteral("convert")), json::value(conversionBody()));
    co_return ApiClient::unwrap(response.data);
}

// Shared by reading and saving, so that both address the same settings for the same arguments.
void applySettingsScope(QueryItems &query, RequestOptions &options, std::optional<qint64> branchScope,
                        const std::optional<QString> &channelId, bool companySurface)
{
    if (companySurface)
        query.append({QStringLiteral("surface"), QStringLiteral("erp_pages")});
    if (channelId && !channelId->trimmed().isEmpty())
        query.append({QStringLiteral("channel_id"), channelId->trimmed()});
    // The branch counts only on the company surface: branch 7 with `companySurface` false sends no
    // header, and the value is dropped silently.
    if (companySurface && branchScope)
        options.headers.set("X-VUR-Branch-Crm-Scope", QByteArray::number(*branchScope));
}

QCoro::Task<json::object> assignmentSettingsNow(inbox::CorePtr core, std::optional<qint64> branchScope,
                                                std::optional<QString> channelId, bool companySurface)
{
    QueryItems query;
    RequestOptions options;
    applySettingsScope(query, options, branchScope, channelId, companySurface);
    const ApiResponse response = co_await core->client->get(QStringLiteral("/settings/assignment"), query, options);
    co_return ApiClient::unwrap(response.data);
}

QCoro::Task<json::object> saveAssignmentSettingsNow(inbox::CorePtr core, std::optional<qint64> branchScope,
                                                    std::optional<QString> channelId, QString mode, bool companySurface,
                                                    bool active, QSet<QString> memberIds)
{
    // "online_only" and "all_enabled" are accepted everywhere, "shift_only" and "least_load" only
    // with `companySurface`. A new mode must be added to `known`, and to `companyOnly` if it is
    // limited in the same way.
    const bool known = mode == u"online_only" || mode == u"all_enabled" || mode == u"shift_only" || mode == u"least_load";
    const bool companyOnly = mode == u"shift_only" || mode == u"least_load";
    if (!known || (companyOnly && !companySurface))
        throw ApiFailure(text("Chế độ phân phối không hợp lệ."));
    // Ids that are not positive numbers are skipped without an error.
    std::vector<qint64> members;
    for (const QString &id : memberIds) {
        bool ok = false;
        const qint64 number = id.trimmed().toLongLong(&ok);
        if (ok && number > 0)
            members.push_back(number);
    }
    // The set is unique by text, not by number, and has no fixed order. Sorting puts equal numbers
    // side by side, which std::unique needs: {"9", "7", " 7 ", "x"} becomes 7, 9.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    // Tested after the filtering, so a set holding only unusable ids counts as empty. Inactive
    // settings may be saved with no members.
    if (active && members.empty())
        throw ApiFailure(text("Hãy chọn ít nhất một nhân viên nhận tin."));

    QueryItems query;
    RequestOptions options;
    applySettingsScope(query, options, branchScope, channelId, companySurface);
    const json::object body = settingsBody(channelId, mode, members, active);
    ApiRequest request;
    request.method = "PATCH";
    request.path = QStringLiteral("/settings/assignment");
    request.query = query;
    request.body = json::value(body);
    request.options = options;
    const ApiResponse response = co_await core->client->send(std::move(request));
    co_return ApiClient::unwrap(response.data);
}

} // namespace

QCoro::Task<Conversation> InboxRepository::updateConversation(QString conversationId, std::optional<QString> assignmentState,
                                                              std::optional<QString> priority, std::optional<QString> stageId,
                                                              qint64 stageLockVersion) const
{
    // The arguments and a copy of `m_core` move into the coroutine's own frame, so a running
    // request does not depend on this repository object staying alive.
    return updateConversationNow(m_core, std::move(conversationId), std::move(assignmentState), std::move(priority),
                                 std::move(stageId), stageLockVersion);
}

QCoro::Task<> InboxRepository::assign(QString conversationId, QString assigneeUserId) const
{
    // A refused assignee id is thrown when the task is awaited, not by this call itself.
    return assignNow(m_core, std::move(conversationId), std::move(assigneeUserId));
}

QCoro::Task<std::vector<json::object>> InboxRepository::employees(std::optional<QString> conversationId) const
{
    return employeesNow(m_core, std::move(conversationId));
}

QCoro::Task<json::object> InboxRepository::convertConversationToCandidate(QString conversationId) const
{
    return convertNow(m_core, std::move(conversationId));
}

QCoro::Task<json::object> InboxRepository::assignmentSettings(std::optional<qint64> branchScope,
                                                              std::optional<QString> channelId, bool companySurface) const
{
    return assignmentSettingsNow(m_core, branchScope, std::move(channelId), companySurface);
}

QCoro::Task<json::object> InboxRepository::saveAssignmentSettings(std::optional<qint64> branchScope,
                                                                  std::optional<QString> channelId, QString mode,
                                                                  bool companySurface, bool active,
                                                                  QSet<QString> memberIds) const
{
    return saveAssignmentSettingsNow(m_core, branchScope, std::move(channelId), std::move(mode), companySurface, active,
                                     std::move(memberIds));
}

} // namespace vudar
