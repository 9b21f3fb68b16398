// The personal Zalo threads assigned to a user: read only, on the inbox's paths with "source=zalo_personal",
// every answer declaring its source, scope and read-only nature.

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

const QString source = QStringLiteral("zalo_personal");
// Threads per page of the list; the two message answers are not paged.
constexpr qsizetype kPage = 30;

bool personalZalo(const RecordedRequest &request)
{
    return request.queryValue(QStringLiteral("source")) == source;
}

bool allowed(const DemoUser &user)
{
    // The capability counts as granted only when it is a JSON object. A missing key, null or a
    // plain true all lead to the refusal.
    const json::value *zalo = user.capabilities.if_contains("personal_zalo");
    return zalo && zalo->is_object();
}

Response refused()
{
    return DemoServer::failure(403, "personal_zalo_forbidden", QStringLiteral("Tài khoản chưa được bật Zalo cá nhân."));
}

// Without an argument next_cursor is JSON null, which tells the client there is no further page.
json::object meta(json::value nextCursor = nullptr)
{
    return json::object{{"source", "zalo_personal"}, {"scope", "assigned"}, {"read_only", true}, {"next_cursor", std::move(nextCursor)}};
}

json::object threadRecord(const ZaloThreadRow &thread)
{
    // The thread must hold at least one message, since back() on an empty container is undefined,
    // and that message needs a "body", since at() throws without one. The last element is taken as
    // the newest, so new messages belong at the end.
    const json::object &last = thread.messages.back();
    return json::object{{"id", jsonText(thread.id)},
                        {"connector_key", "zalo_personal"},
                        {"channel_type", "zalo_personal"},
                        {"assigned_user_id", jsonText(thread.userId)},
                        {"contact_name", jsonText(thread.contactName)},
                        {"channel_name", "Zalo cá nhân"},
                        {"last_message_preview", last.at("body")},
                        {"last_message_at", jsonText(apiTime(thread.lastAt))}};
}

// The pointers refer to the rows inside data.zaloThreads and keep their order, with no sorting
// here. Use them within the request, before that container can change.
std::vector<const ZaloThreadRow *> threadsOf(const DemoData &data, const DemoUser &user)
{
    std::vector<const ZaloThreadRow *> threads;
    for (const ZaloThreadRow &thread : data.zaloThreads)
        if (thread.userId == user.id)
            threads.push_back(&thread);
    return threads;
}

json::array messagesOf(const ZaloThreadRow &thread)
{
    json::array messages;
    for (const json::object &message : thread.messages)
        messages.push_back(message);
    return messages;
}

// Searches only the user's own threads, so another user's thread id gives null just as an unknown
// one does.
const ZaloThreadRow *threadOf(const DemoData &data, const DemoUser &user, const QString &id)
{
    for (const ZaloThreadRow *thread : threadsOf(data, user))
        if (thread->id == id)
            return thread;
    return nullptr;
}

// A digest of the user's threads: it changes exactly when something in them does.
QString replayCursor(const std::vector<const ZaloThreadRow *> &threads)
{
    // A thread adds its id, last activity time and message count, in list order. With no threads
    // the result is still a 64-character hex digest, never an empty string.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ZaloThreadRow *thread : threads)
        hash.addData(QStringLiteral("%1|%2|%3;").arg(thread->id, apiTime(thread->lastAt)).arg(thread->messages.size()).toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

Response list(DemoServer &server, const RecordedRequest &request, const DemoUser &user)
{
    const std::vector<const ZaloThreadRow *> threads = threadsOf(server.data(), user);
    // The sync form answers with a digest instead of threads. A first call without a cursor gets
    // changed=true; sending the returned cursor back gives changed=false while the digest stays
    // the same.
    if (request.queryValue(QStringLiteral("sync")) == u"events") {
        const QString cursor = replayCursor(threads);
        const bool changed = cursor != request.queryValue(QStringLiteral("cursor"));
        return DemoServer::ok(json::object{{"changed", changed}, {"cursor", jsonText(cursor)}}, meta());
    }
    // Here the cursor is an offset in decimal. A missing or non-numeric one converts to 0 and a
    // negative one is raised to 0, so all of these start at the first page.
    const qsizetype offset = std::max<qlonglong>(0, request.queryValue(QStringLiteral("cursor")).toLongLong());
    json::array items;
    for (qsizetype i = offset; i < qsizetype(threads.size()) && i < offset + kPage; ++i)
        items.push_back(threadRecord(*threads[std::size_t(i)]));
    // With 65 threads, cursor 0 gives rows 0 to 29 and next "30", cursor 30 gives 30 to 59 and
    // next "60", and cursor 60 gives 60 to 64 and null. With exactly 60 threads, cursor 30 already
    // gives null because 60 < 60 is false.
    const bool more = offset + kPage < qsizetype(threads.size());
    return DemoServer::ok(std::move(items), meta(more ? json::value(jsonText(QString::number(offset + kPage))) : json::value(nullptr)));
}

} // namespace

void installPersonalZaloRoutes(DemoServer &server)
{
    // The handlers keep this pointer after the function returns, so the server must outlive them.
    DemoServer *s = &server;
    server.authorized("GET", DemoServer::api(QStringLiteral("/conversations")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return allowed(user) ? list(*s, r, user) : refused();
                      }, personalZalo);
    // The pattern takes ids without a leading zero, so "0" and "012" do not match.
    server.authorized("GET", DemoServer::api(QStringLiteral("/conversations/([1-9][0-9]*)")),
                      [s](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &m) {
                          // A user without the capability, an unknown id and someone else's thread
                          // all end in the same 403, so the answer does not reveal whether a
                          // thread exists.
                          const ZaloThreadRow *thread = allowed(user) ? threadOf(s->data(), user, m.captured(1)) : nullptr;
                          if (!thread)
                              return refused();
                          return DemoServer::ok(json::object{{"conversation", threadRecord(*thread)},
                                                             {"messages", messagesOf(*thread)},
                                                             {"next_message_cursor", nullptr}},
                                                meta());
                      }, personalZalo);
    server.authorized("GET", DemoServer::api(QStringLiteral("/conversations/([1-9][0-9]*)/messages")),
                      [s](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &m) {
                          const ZaloThreadRow *thread = allowed(user) ? threadOf(s->data(), user, m.captured(1)) : nullptr;
                          if (!thread)
                              return refused();
                          return DemoServer::ok(messagesOf(*thread), meta());
                      }, personalZalo);
}

} // namespace vudar::testing::demo
