/*
 * Fetches conversations and their messages as JSON and turns them into typed records, refusing an
 * answer at the first field that breaks a rule. The public methods hand a copy of the repository
 * to static coroutines, which send through get; it checks the envelope and returns data and meta.
 * The row parsers then check each record against the user or the thread, and nextCursor checks the
 * way to the following page. Replay differs: it yields a cursor and a changed flag instead of
 * records.
 */
#include "core/repositories/personal_zalo_repository.h"

#include "core/network/path_segments.h"
#include "core/utils/vietnam_time.h"

#include <boost/json/array.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

const QString source = QStringLiteral("zalo_personal");

// Takes the pointer if_contains gives, so an absent key, a null and a value of another type all
// come out as none.
std::optional<QString> textOf(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const json::string &s = value->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool isText(const json::object &map, const char *key, const QString &expected)
{
    return textOf(map.if_contains(key)) == expected;
}

bool isTrue(const json::value *value)
{
    return value && value->is_bool() && value->get_bool();
}

// An id from a text or an integer, in the id form; none otherwise.
std::optional<QString> idOf(const json::value *value)
{
    if (!value)
        return std::nullopt;
    QString text;
    if (value->is_string())
        text = *textOf(value);
    else if (value->is_int64())
        text = QString::number(value->get_int64());
    else if (value->is_uint64())
        text = QString::number(value->get_uint64());
    else
        return std::nullopt;
    // Both 42 and "42" become "42", so ids can be compared as text whichever way the server writes
    // them; -5 is refused here.
    if (!PersonalZaloRepository::isIdForm(text))
        return std::nullopt;
    return text;
}

// Blank text counts as missing, but text that is kept is not trimmed: "  " gives the fallback, "
// An " stays as it is.
QString textOr(const json::value *value, const QString &fallback)
{
    const std::optional<QString> text = textOf(value);
    return text && !text->trimmed().isEmpty() ? *text : fallback;
}

// The second key is tried only when the first yields no time; with neither, the field stays empty
// and the record is still accepted.
std::optional<QDateTime> timeOf(const json::object &map, const char *key, const char *fallbackKey)
{
    if (std::optional<QDateTime> t = parseApiTime(map.if_contains(key)))
        return t;
    return parseApiTime(map.if_contains(fallbackKey));
}

// Checks all rows before handing out the array, so callers can use get_object without a test. The
// reference points into the caller's value, which must outlive the loop; an empty array is
// accepted.
const json::array &mapsIn(const json::value *value)
{
    if (!value || !value->is_array())
        throw PersonalZaloRepository::invalid();
    for (const json::value &row : value->get_array()) {
        if (!row.is_object())
            throw PersonalZaloRepository::invalid();
    }
    return value->get_array();
}

// No further page when absent; otherwise a new cursor of the id form.
std::optional<QString> nextCursor(const json::value *value, const std::optional<QString> &sent)
{
    if (!value || value->is_null())
        return std::nullopt;
    const std::optional<QString> cursor = textOf(value);
    // A cursor equal to the one just sent would fetch the same page again without end: after
    // sending "50", "50" is refused and "20" passes. Numbers fail too, since only text is read.
    if (!cursor || cursor == sent || !PersonalZaloRepository::isIdForm(*cursor))
        throw PersonalZaloRepository::invalid();
    return cursor;
}

} // namespace

size_t qHash(const PersonalZaloThreadId &id, size_t seed) noexcept
{
    return qHashMulti(seed, QStringLiteral("zalo_personal"), id.value);
}

// m_userId is cut from m_principal, not from the moved-out parameter, so it relies on m_principal
// being declared before it. "a|b|7" gives "7"; without a bar the whole text is the user id.
PersonalZaloRepository::PersonalZaloRepository(ApiClient *client, QString principal)
    : m_client(client), m_principal(std::move(principal)), m_userId(m_principal.section(u'|', -1))
{
}

ApiFailure PersonalZaloRepository::invalid()
{
    return ApiFailure(invalidMessage, std::nullopt, QString(ApiFailureCode::invalidResponse));
}

bool PersonalZaloRepository::isIdForm(const QString &text)
{
    return isPositiveDecimalId(text, 19);
}

// Exactly 64 lowercase hex digits; uppercase is refused. An id has at most 19 digits, so neither
// kind of cursor passes for the other.
bool PersonalZaloRepository::isReplayCursorForm(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// Not a coroutine itself: the copy of *this lives in the coroutine frame, so the repository may be
// destroyed while the request is pending. The other three public reads work the same way.
QCoro::Task<PersonalZaloThreadPage> PersonalZaloRepository::list(std::optional<QString> cursor) const
{
    return listNow(*this, std::move(cursor));
}

QCoro::Task<PersonalZaloThreadDetail> PersonalZaloRepository::detail(PersonalZaloThreadId id) const
{
    return detailNow(*this, std::move(id));
}

QCoro::Task<PersonalZaloMessagePage> PersonalZaloRepository::messages(PersonalZaloThreadId id,
                                                                      std::optional<QString> cursor) const
{
    return messagesNow(*this, std::move(id), std::move(cursor));
}

QCoro::Task<PersonalZaloReplay> PersonalZaloRepository::replay(std::optional<QString> cursor) const
{
    return replayNow(*this, std::move(cursor));
}

QCoro::Task<PersonalZaloRepository::Answer> PersonalZaloRepository::get(QPointer<ApiClient> client, QString principal,
                                                                        QString path, std::optional<QString> cursor,
                                                                        bool replay)
{
    if (cursor && !(replay ? isReplayCursorForm(*cursor) : isIdForm(*cursor)))
        throw invalid();
    // The QPointer turns null once the client is destroyed, and that is reported as a changed
    // principal, not as a bad answer.
    if (!client)
        throw ApiFailure::principalChanged();

    QueryItems query{{QStringLiteral("source"), source}};
    if (replay)
        query.append({QStringLiteral("sync"), QStringLiteral("events")});
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    RequestOptions options;
    options.expectedPrincipal = principal;

    ApiResponse response;
    try {
        response = co_await client->get(path, query, std::move(options));
    } catch (const HttpException &e) {
        e.rethrow();
    }

    if (!response.data.is_object())
        throw invalid();
    json::object &body = response.data.get_object();
    const json::value *meta = body.if_contains("meta");
    if (!isTrue(body.if_contains("ok")) || !meta || !meta->is_object())
        throw invalid();
    const json::object &metaMap = meta->get_object();
    if (!isText(metaMap, "source", source) || !isText(metaMap, "scope", QStringLiteral("assigned"))
        || !isTrue(metaMap.if_contains("read_only")))
        throw invalid();

    Answer answer;
    answer.meta = metaMap;
    // A missing "data" is left null here; the callers' array or object checks refuse it. body is
    // not const so that data can be moved out uncopied.
    if (json::value *data = body.if_contains("data"))
        answer.data = std::move(*data);
    co_return answer;
}

PersonalZaloThread PersonalZaloRepository::thread(const json::object &map) const
{
    const std::optional<QString> id = idOf(map.if_contains("id"));
    const std::optional<QString> assignee = idOf(map.if_contains("assigned_user_id"));
    // An absent or malformed assignee is none and so differs from m_userId, which refuses the row
    // just like another user's thread.
    if (!id || !isText(map, "connector_key", source) || !isText(map, "channel_type", source) || assignee != m_userId)
        throw invalid();
    PersonalZaloThread thread;
    thread.id = PersonalZaloThreadId{*id};
    // Display fields fall back to a default where identity fields fail the answer.
    thread.contactName = textOr(map.if_contains("contact_name"), QStringLiteral("Khách hàng"));
    thread.channelName = textOr(map.if_contains("channel_name"), QStringLiteral("Zalo cá nhân"));
    thread.lastMessagePreview = textOr(map.if_contains("last_message_preview"), QString());
    thread.lastMessageAt = timeOf(map, "last_message_at", "created_at");
    return thread;
}

PersonalZaloMessage PersonalZaloRepository::message(const json::object &map, const PersonalZaloThreadId &thread)
{
    const std::optional<QString> id = idOf(map.if_contains("id"));
    const std::optional<QString> conversation = idOf(map.if_contains("conversation_id"));
    // Only messages received from the contact are accepted; a single outbound one fails the whole
    // page.
    if (!id || !isText(map, "source", source) || !isText(map, "direction", QStringLiteral("inbound"))
        || !isText(map, "sender_type", QStringLiteral("contact")) || conversation != thread.value)
        throw invalid();
    PersonalZaloMessage message;
    message.id = *id;
    message.body = textOr(map.if_contains("body"), QStringLiteral("Tin nhắn"));
    message.sentAt = timeOf(map, "sent_at", "created_at");
    return message;
}

QCoro::Task<PersonalZaloThreadPage> PersonalZaloRepository::listNow(PersonalZaloRepository self,
                                                                    std::optional<QString> cursor)
{
    const Answer answer = co_await get(self.m_client, self.m_principal, QStringLiteral("/conversations"), cursor, false);
    PersonalZaloThreadPage page;
    for (const json::value &row : mapsIn(&answer.data))
        page.items.append(self.thread(row.get_object()));
    page.nextCursor = nextCursor(answer.meta.if_contains("next_cursor"), cursor);
    co_return page;
}

QCoro::Task<PersonalZaloThreadDetail> PersonalZaloRepository::detailNow(PersonalZaloRepository self,
                                                                        PersonalZaloThreadId id)
{
    // Checked before the id is joined to the path: with digits alone, it cannot add a slash or a
    // query.
    if (!isIdForm(id.value))
        throw invalid();
    const Answer answer = co_await get(self.m_client, self.m_principal, QStringLiteral("/conversations/") + id.value,
                                       std::nullopt, false);
    if (!answer.data.is_object())
        throw invalid();
    const json::object &data = answer.data.get_object();
    const json::value *conversation = data.if_contains("conversation");
    if (!conversation || !conversation->is_object())
        throw invalid();
    PersonalZaloThreadDetail detail;
    detail.thread = self.thread(conversation->get_object());
    // A thread of the same user can still be the wrong one, so the id is compared as well.
    if (detail.thread.id != id)
        throw invalid();
    for (const json::value &row : mapsIn(data.if_contains("messages")))
        detail.messages.items.append(message(row.get_object(), id));
    // No cursor was sent, so there is none to repeat; the one returned here has the form
    // messages() takes.
    detail.messages.nextCursor = nextCursor(data.if_contains("next_message_cursor"), std::nullopt);
    co_return detail;
}

QCoro::Task<PersonalZaloMessagePage> PersonalZaloRepository::messagesNow(PersonalZaloRepository self,
                                                                         PersonalZaloThreadId id,
                                                                         std::optional<QString> cursor)
{
    if (!isIdForm(id.value))
        throw invalid();
    const Answer answer = co_await get(self.m_client, self.m_principal,
                                       QStringLiteral("/conversations/") + id.value + QStringLiteral("/messages"), cursor,
                                       false);
    PersonalZaloMessagePage page;
    for (const json::value &row : mapsIn(&answer.data))
        page.items.append(message(row.get_object(), id));
    page.nextCursor = nextCursor(answer.meta.if_contains("next_cursor"), cursor);
    co_return page;
}

QCoro::Task<PersonalZaloReplay> PersonalZaloRepository::replayNow(PersonalZaloRepository self,
                                                                  std::optional<QString> cursor)
{
    const Answer answer = co_await get(self.m_client, self.m_principal, QStringLiteral("/conversations"), cursor, true);
    if (!answer.data.is_object())
        throw invalid();
    const json::object &data = answer.data.get_object();
    const json::value *changed = data.if_contains("changed");
    const std::optional<QString> returned = textOf(data.if_contains("cursor"));
    if (!changed || !changed->is_bool() || !returned || !isReplayCursorForm(*returned))
        throw invalid();
    // The flag must agree with the cursors. With no cursor sent, returned always differs, so
    // changed has to be true; later, the same cursor back requires false and a new one requires
    // true.
    if (changed->get_bool() != (returned != cursor))
        throw invalid();
    co_return PersonalZaloReplay{changed->get_bool(), *returned};
}

} // namespace vudar
