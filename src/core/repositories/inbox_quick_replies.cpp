/*
 * Lists, uses, marks, saves and deletes quick replies through the API client, without touching the
 * local database. The public methods forward to free coroutines that hold the shared core, and the
 * request bodies are put together in plain functions beforehand. Failed requests are not caught
 * here and reach the caller as they are.
 */
#include "core/repositories/inbox_repository_core.h"

#include "core/network/path_segments.h"
#include "core/utils/json_text.h"

namespace json = boost::json;

namespace vudar {

namespace {

// Reply 5 gives the segments quick-replies and 5, and a tail such as use is added as a third.
QString quickReplyPath(const QString &replyId, const QString &tail = {})
{
    QStringList segments{QStringLiteral("quick-replies"), replyId};
    if (!tail.isEmpty())
        segments.append(tail);
    return joinPathSegments(segments);
}

// The text as an integer, or null when it is not one.
json::value integerOrNull(const std::optional<QString> &value)
{
    if (!value)
        return nullptr;
    // For example " 42 " gives 42, while "12a", an empty text or a number beyond 64 bits gives
    // null.
    bool ok = false;
    const qint64 number = value->trimmed().toLongLong(&ok);
    return ok ? json::value(number) : json::value(nullptr);
}

// Built outside the coroutines: GCC 12 miscompiles braced JSON literals inside them.
json::object useBody(const QString &conversationId)
{
    json::object body;
    // The key is sent even when the id is not a number, then with null as its value.
    body["conversation_id"] = integerOrNull(conversationId);
    return body;
}

// Both flags are always sent, so the caller has to supply the current value of the one it does not
// change.
json::object preferenceBody(bool favorite, bool pinned)
{
    json::object body;
    body["is_favorite"] = favorite;
    body["is_pinned"] = pinned;
    return body;
}

json::object templateBody(const QString &body, const std::optional<QString> &channelId, const QString &groupName,
                          const QString &scope, const QString &shortcut, const QString &title, qint64 version)
{
    json::object map;
    map["shortcut"] = shortcut.toStdString();
    map["title"] = title.toStdString();
    map["body"] = body.toStdString();
    map["visibility_scope"] = scope.toStdString();
    map["group_name"] = groupName.toStdString();
    map["version"] = version;
    // The channel matters only for the page scope; for other scopes the key is left out, not sent
    // as null.
    if (scope == u"page")
        map["channel_id"] = integerOrNull(channelId);
    return map;
}

QCoro::Task<QList<QuickReply>> quickRepliesNow(inbox::CorePtr core, std::optional<QString> channelId, QString search)
{
    QueryItems query;
    // An empty channel id means the same as none, and a search of blanks adds no filter.
    if (channelId && !channelId->isEmpty())
        query.append({QStringLiteral("channel_id"), *channelId});
    if (const QString trimmed = search.trimmed(); !trimmed.isEmpty())
        query.append({QStringLiteral("q"), trimmed});
    const ApiResponse response = co_await core->client->get(QStringLiteral("/quick-replies"), query);
    const json::object body = ApiClient::unwrap(response.data);
    QList<QuickReply> replies;
    const json::value *list = body.if_contains("quick_replies");
    // An answer without the list counts as having no replies, not as an error.
    if (!list || !list->is_array())
        co_return replies;
    // Elements that are not objects are skipped; the rest keep the server's order.
    for (const json::value &item : list->as_array())
        if (item.is_object())
            replies.append(QuickReply::fromJson(item.as_object()));
    co_return replies;
}

// Tells the server that the reply is used in this conversation and returns the text it answers
// with, or an empty string when body is absent or null.
QCoro::Task<QString> useQuickReplyNow(inbox::CorePtr core, QString conversationId, QString replyId)
{
    const ApiResponse response =
        co_await core->client->post(quickReplyPath(replyId, QStringLiteral("use")), json::value(useBody(conversationId)));
    const json::object body = ApiClient::unwrap(response.data);
    const json::value *text = body.if_contains("body");
    co_return text && !text->is_null() ? jsonTextForm(*text) : QString();
}

// An unset flag falls back to the value in reply: with favorite true, pinned unset and a reply
// already pinned, both go out as true. A stale reply would therefore write its old flag back.
QCoro::Task<> setPreferenceNow(inbox::CorePtr core, QuickReply reply, std::optional<bool> favorite, std::optional<bool> pinned)
{
    co_await core->client->patch(quickReplyPath(reply.id, QStringLiteral("preference")),
                                 json::value(preferenceBody(favorite.value_or(reply.isFavorite), pinned.value_or(reply.isPinned))));
}

QCoro::Task<> deleteQuickReplyNow(inbox::CorePtr core, QString replyId)
{
    co_await core->client->deleteResource(quickReplyPath(replyId));
}

// The id decides between the two requests: a filled one updates that reply, an empty one creates a
// new reply.
QCoro::Task<> saveQuickReplyNow(inbox::CorePtr core, json::object body, QString id)
{
    if (!id.isEmpty())
        co_await core->client->patch(quickReplyPath(id), json::value(std::move(body)));
    else
        co_await core->client->post(QStringLiteral("/quick-replies"), json::value(std::move(body)));
}

} // namespace

QCoro::Task<QList<QuickReply>> InboxRepository::quickReplies(std::optional<QString> channelId, QString search) const
{
    return quickRepliesNow(m_core, std::move(channelId), std::move(search));
}

QCoro::Task<QString> InboxRepository::useQuickReply(QString conversationId, QString replyId) const
{
    return useQuickReplyNow(m_core, std::move(conversationId), std::move(replyId));
}

QCoro::Task<> InboxRepository::setQuickReplyPreference(QuickReply reply, std::optional<bool> favorite,
                                                       std::optional<bool> pinned) const
{
    return setPreferenceNow(m_core, std::move(reply), favorite, pinned);
}

QCoro::Task<> InboxRepository::deleteQuickReply(QString replyId) const
{
    return deleteQuickReplyNow(m_core, std::move(replyId));
}

QCoro::Task<> InboxRepository::saveQuickReply(QString body, std::optional<QString> channelId, QString groupName, QString id,
                                              QString visibilityScope, QString shortcut, QString title, qint64 version) const
{
    // The arguments are in another order than this method's parameters, and nearly all are
    // QString, so a swapped pair would still compile.
    return saveQuickReplyNow(m_core, templateBody(body, channelId, groupName, visibilityScope, shortcut, title, version),
                             std::move(id));
}

} // namespace vudar
