/*
 * Performs the calls of the company room and its tasks and turns the answers into models. Each
 * operation describes its request as a Call and hands it to request(), directly or through
 * messageCall() and taskCall(). There the call is bound to the session, sent, and accepted only
 * when the server confirms it; the "data" part is then parsed. Failures travel as exceptions to
 * whoever awaits the task. Between calls the repository keeps nothing but the client.
 */
#include "core/internal/internal_repository.h"

#include "core/models/json_readers.h"
#include "core/network/path_segments.h"

#include <QFile>
#include <QMimeDatabase>
#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

const QString roomPath = QStringLiteral("/internal/chat");
const QString tasksPath = QStringLiteral("/internal/tasks");

// The explicit length keeps embedded zero characters, and json::string copies the bytes, so the
// temporary array may go.
json::string jsonText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

QByteArray contentTypeFor(const QString &fileName)
{
    // Judged by the name's extension alone; the content is not looked at, so "a.png" gives
    // image/png whatever it holds.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QByteArrayLiteral("application/octet-stream");
    return type.name().toUtf8();
}

// The result refers into the answer, so callers hold the answer in a local while they parse.
// Without "data" it is a static null: the list calls then give an empty list, while the
// single-record readers throw.
const json::value &dataOf(const json::object &answer)
{
    static const json::value none;
    const json::value *data = answer.if_contains("data");
    return data ? *data : none;
}

} // namespace

InternalRepository::InternalRepository(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

ApiFailure InternalRepository::messageNotFound()
{
    return ApiFailure(QStringLiteral("Không tìm thấy tin nhắn này trong phòng Nội bộ."));
}

ApiFailure InternalRepository::taskNotOpened()
{
    return ApiFailure(QStringLiteral("Không mở được công việc này."));
}

// The id is checked before it enters the path, so a malformed one fails without a request. The
// suffix is appended as it stands and brings its own slash: id 42 with "/pin" gives
// "/internal/chat/42/pin".
QString InternalRepository::messagePath(const QString &messageId, const QString &suffix)
{
    if (!isInternalMessageId(messageId))
        throw messageNotFound();
    return roomPath + u'/' + pathSegment(messageId) + suffix;
}

QString InternalRepository::taskPath(const QString &taskId)
{
    if (!isInternalTaskId(taskId))
        throw taskNotOpened();
    return tasksPath + u'/' + pathSegment(taskId);
}

// Client, session and call are taken by value, so the coroutine's frame keeps them alive while it
// waits for the network.
QCoro::Task<json::object> InternalRepository::request(std::shared_ptr<ApiClient> client, AuthSessionPtr session, Call call)
{
    // Method and path are copied, not moved, because the 404 check below still reads the path.
    ApiRequest request{call.method, call.path, std::move(call.query), std::move(call.body), {}};
    // The answer of an earlier sign-in is refused by the client, before and after sending.
    request.options.expectedPrincipal = session->principalNamespace();
    request.options.expectedCredentialGeneration = session->credentialGeneration();
    request.options.onSendProgress = std::move(call.progress);
    std::optional<ApiFailure> disabled;
    json::value body;
    try {
        ApiResponse response = co_await client->send(std::move(request));
        body = std::move(response.data);
    } catch (const HttpException &e) {
        // Only a 404 on the room path itself, when loading or sending, means that the feature is
        // off. A 404 on "/internal/chat/42" or on the tasks passes through unchanged.
        if (e.error().status == 404 && call.path == roomPath)
            disabled = ApiFailure(QStringLiteral("Nội bộ chưa được bật trên ERP."), 404);
        else
            throw;
    }
    if (disabled)
        throw *disabled;
    const json::object &answer = internal_json::object(body);
    const json::value *ok = answer.if_contains("ok");
    // Stricter than flag(): only a literal true counts, so 1 or "1" is refused even with a
    // successful HTTP status.
    if (!ok || !ok->is_bool() || !ok->get_bool())
        throw ApiFailure(QStringLiteral("Máy chủ chưa xác nhận thao tác Nội bộ."));
    // Returns a copy, since the reference points into the local body.
    co_return answer;
}

QCoro::Task<InternalMessage> InternalRepository::messageCall(std::shared_ptr<ApiClient> client, AuthSessionPtr session,
                                                             Call call)
{
    const json::object answer = co_await request(std::move(client), std::move(session), std::move(call));
    co_return InternalMessage::fromJson(dataOf(answer));
}

QCoro::Task<InternalTask> InternalRepository::taskCall(std::shared_ptr<ApiClient> client, AuthSessionPtr session, Call call)
{
    const json::object answer = co_await request(std::move(client), std::move(session), std::move(call));
    co_return InternalTask::fromJson(dataOf(answer));
}

QCoro::Task<InternalRoomPage> InternalRepository::room(AuthSessionPtr session, std::optional<QString> beforeId,
                                                       QString search)
{
    // A page holds up to 50 messages by request. With beforeId 120 and the search "abc" the query
    // carries limit=50, before_id=120 and q=abc; an empty search is left out.
    QueryItems query{{QStringLiteral("limit"), QStringLiteral("50")}};
    if (beforeId)
        query.append({QStringLiteral("before_id"), *beforeId});
    if (!search.isEmpty())
        query.append({QStringLiteral("q"), search});
    // The page reader compares this id with the answer's user_id, so a page made for someone else
    // is rejected.
    const QString userId = session->user().id;
    Call call{"GET", roomPath, std::move(query), {}, {}};
    const json::object answer = co_await request(m_client, session, std::move(call));
    co_return InternalRoomPage::fromJson(answer, userId);
}

QCoro::Task<InternalMessage> InternalRepository::message(AuthSessionPtr session, QString messageId)
{
    Call call{"GET", messagePath(messageId), {}, {}, {}};
    co_return co_await messageCall(m_client, std::move(session), std::move(call));
}

QCoro::Task<InternalMessage> InternalRepository::send(AuthSessionPtr session, QString localId,
                                                      std::optional<QString> replyToId, QString text, QStringList mentions,
                                                      std::optional<SendFile> file, ProgressCallback onProgress)
{
    // The ids are sent as texts. A JSON body takes the array itself, whereas a form field holds
    // only text and gets it serialized, as in ["7","9"].
    json::array mentionIds;
    for (const QString &id : mentions)
        mentionIds.push_back(jsonText(id));
    RequestBody body;
    if (!file) {
        json::object fields{{"text", jsonText(text)}, {"local_id", jsonText(localId)}};
        if (replyToId)
            fields["reply_to_id"] = jsonText(*replyToId);
        if (!mentions.isEmpty())
            fields["mention_ids"] = std::move(mentionIds);
        body = json::value(std::move(fields));
    } else {
        // An unreadable file fails here, before anything is sent. The content is then read into
        // memory whole, so its size adds to the memory in use during the upload.
        QFile source(file->path);
        if (!source.open(QIODevice::ReadOnly))
            throw ApiFailure(QStringLiteral("Không đọc được tệp đã chọn."));
        MultipartForm form;
        form.addField(QStringLiteral("text"), text);
        form.addField(QStringLiteral("local_id"), localId);
        if (replyToId)
            form.addField(QStringLiteral("reply_to_id"), *replyToId);
        if (!mentions.isEmpty())
            form.addField(QStringLiteral("mention_ids"), QString::fromStdString(json::serialize(mentionIds)));
        form.addFile(QStringLiteral("file"), source.readAll(), file->name, contentTypeFor(file->name));
        body = std::move(form);
    }
    Call call{"POST", roomPath, {}, std::move(body), std::move(onProgress)};
    co_return co_await messageCall(m_client, std::move(session), std::move(call));
}

// Returns the position the server confirmed, which may lie beyond the one asked for. A failure
// here comes after the request was sent, so the server may have stored the position all the same.
QCoro::Task<QString> InternalRepository::read(AuthSessionPtr session, QString throughMessageId)
{
    json::object fields{{"through_message_id", jsonText(throughMessageId)}};
    Call call{"POST", roomPath + QStringLiteral("/read"), {}, json::value(std::move(fields)), {}};
    const json::object answer = co_await request(m_client, std::move(session), std::move(call));
    const json::object &data = internal_json::object(dataOf(answer));
    const QString confirmed = internal_json::id(data.if_contains("last_read_id"));
    // The fallbacks make an unreadable confirmation fail: it counts as 0, and an unreadable
    // request as 1. Asked for "120", an answer of "118" throws, while "125" passes and is
    // returned.
    bool confirmedOk = false, askedOk = false;
    qint64 confirmedValue = confirmed.toLongLong(&confirmedOk, 10);
    qint64 askedValue = throughMessageId.toLongLong(&askedOk, 10);
    if (!confirmedOk)
        confirmedValue = 0;
    if (!askedOk)
        askedValue = 1;
    if (confirmedValue < askedValue)
        throw ApiFailure(QStringLiteral("Máy chủ chưa xác nhận đã đọc tin nhắn."));
    co_return confirmed;
}

QCoro::Task<InternalMessage> InternalRepository::react(AuthSessionPtr session, QString messageId, std::optional<QString> emoji)
{
    json::object fields;
    // Without an emoji the key is still sent, with an explicit null, so the body always has the
    // same shape.
    if (emoji)
        fields["emoji"] = jsonText(*emoji);
    else
        fields["emoji"] = nullptr;
    Call call{"PUT", messagePath(messageId, QStringLiteral("/reaction")), {}, json::value(std::move(fields)), {}};
    co_return co_await messageCall(m_client, std::move(session), std::move(call));
}

QCoro::Task<InternalMessage> InternalRepository::recall(AuthSessionPtr session, QString messageId)
{
    // Uses the same path as message(); only the method differs. The answer must again hold a
    // message, or the call fails although the server confirmed it.
    Call call{"DELETE", messagePath(messageId), {}, {}, {}};
    co_return co_await messageCall(m_client, std::move(session), std::move(call));
}

QCoro::Task<InternalMessage> InternalRepository::pin(AuthSessionPtr session, QString messageId, bool pinned)
{
    json::object fields{{"pinned", pinned}};
    Call call{"PUT", messagePath(messageId, QStringLiteral("/pin")), {}, json::value(std::move(fields)), {}};
    co_return co_await messageCall(m_client, std::move(session), std::move(call));
}

QCoro::Task<QList<InternalMember>> InternalRepository::members(AuthSessionPtr session, QString search)
{
    // Unlike room(), this sends q even when the search is empty.
    QueryItems query{{QStringLiteral("q"), search}};
    Call call{"GET", roomPath + QStringLiteral("/members"), std::move(query), {}, {}};
    const json::object answer = co_await request(m_client, std::move(session), std::move(call));
    QList<InternalMember> members;
    const json::value &data = dataOf(answer);
    // Data that is not a list gives no members, but one element that is not a map fails the whole
    // call.
    if (data.is_array())
        for (const json::value &element : data.get_array())
            members.append(InternalMember::fromJson(element));
    co_return members;
}

QCoro::Task<QList<InternalTask>> InternalRepository::tasks(AuthSessionPtr session)
{
    Call call{"GET", tasksPath, {}, {}, {}};
    const json::object answer = co_await request(m_client, std::move(session), std::move(call));
    QList<InternalTask> tasks;
    const json::value &data = dataOf(answer);
    // Follows the rule of members(): no list means no tasks, one bad element fails all. Tasks with
    // an empty id or title are kept here, unlike in a message's cards.
    if (data.is_array())
        for (const json::value &element : data.get_array())
            tasks.append(InternalTask::fromJson(element));
    co_return tasks;
}

QCoro::Task<InternalTask> InternalRepository::task(AuthSessionPtr session, QString taskId)
{
    Call call{"GET", taskPath(taskId), {}, {}, {}};
    co_return co_await taskCall(m_client, std::move(session), std::move(call));
}

QCoro::Task<InternalTask> InternalRepository::createTask(AuthSessionPtr session, json::object body)
{
    // No coroutine of its own: it passes on the task of taskCall(), whose by-value parameters take
    // over the session and the body.
    return taskCall(m_client, std::move(session), Call{"POST", tasksPath, {}, json::value(std::move(body)), {}});
}

QCoro::Task<InternalTask> InternalRepository::updateTask(AuthSessionPtr session, QString taskId, json::object body)
{
    // Only the id is checked here; the fields go out as the caller built them, and the returned
    // task is the server's state after the change, not a local merge.
    Call call{"PATCH", taskPath(taskId), {}, json::value(std::move(body)), {}};
    co_return co_await taskCall(m_client, std::move(session), std::move(call));
}

} // namespace vudar
