/*
 * Sends texts and internal notes to a conversation and replays the ones that did not get through.
 * A first send stores the pending row and its outbox entry, posts with the local UUID as
 * idempotency key, then confirms the entry or files it by the kind of failure: retry later,
 * permanent, window-blocked, or parked with unknown delivery. A retry run goes through the pending
 * entries with their stored payload and the same key. Runs of one principal are chained so they do
 * not overlap, and entries of a first send still in progress are skipped. Both rules rest on
 * process-wide statics used without a lock, so this code belongs on one thread.
 */
#include "core/repositories/inbox_repository_core.h"

#include "core/utils/json_text.h"
#include "runtime/timeout.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <boost/json/parse.hpp>

namespace json = boost::json;

namespace vudar {

namespace {

// Applied to the list and to each re-read separately, so a stalled database ends a retry pass
// instead of holding up the runs chained behind it.
constexpr std::chrono::seconds outboxReadTimeout{6};

QString text(const char *literal)
{
    return QString::fromUtf8(literal);
}

// Absent and null both give nullopt. Other values are compared by their text form, so a numeric
// conversation_id in an answer can match the string held here.
std::optional<QString> textMember(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    return jsonTextForm(*value);
}

// A payload without _client_principal therefore compares as an empty principal and does not match
// a signed-in one.
QString stringMember(const json::object &map, std::string_view key)
{
    return textMember(map, key).value_or(QString());
}

QString sendPath(const QString &conversationId, bool internalNote)
{
    return inbox::conversationPath(conversationId, internalNote ? QStringLiteral("notes") : QStringLiteral("messages"));
}

// The key is the entry's local UUID, on the first send and on each retry, so repeated posts of one
// message can be recognised as the same request.
RequestOptions idempotent(const QString &key)
{
    RequestOptions options;
    options.headers.set("Idempotency-Key", key.toUtf8());
    return options;
}

// Decided by the failure's error code, not by its HTTP status; nullopt means the failure has
// nothing to do with the messenger window.
std::optional<MessengerWindowState> windowStateOf(const HttpError &error)
{
    return MessengerWindowState::fromErrorCode(ApiFailure::fromTransport(error).code());
}

// Built outside the coroutines: GCC 12 miscompiles braced JSON literals inside them.
json::object textPayload(const QString &uuid, const QString &body, bool internalNote, const QString &principal)
{
    // Keys with a leading underscore are for the stored entry and are dropped by requestBody. The
    // principal is kept there so that a later retry can tell whose entry it is.
    return json::object{{"local_id", uuid.toStdString()},
                        {"text", body.toStdString()},
                        {"type", internalNote ? "internal_note" : "text"},
                        {"_client_principal", principal.toStdString()}};
}

// Retry runs of one principal, each chained after the previous one.
QHash<QString, rt::Shared<>> &outboxWorkers()
{
    // The value under a principal is the end of its latest run, which the next run waits for.
    static QHash<QString, rt::Shared<>> workers;
    return workers;
}

// The pending message of a text or note, as the messages table keeps it: made directly, not read
// back from JSON, since it stands between the send action and the request.
ChatMessage pendingText(const QString &uuid, const QString &conversationId, bool internalNote, const QString &body,
                        const QDateTime &now)
{
    ChatMessageData data;
    // Marks an id the server did not give; confirmedSend refuses an answer whose id starts with
    // this prefix.
    data.id = QStringLiteral("local:") + uuid;
    data.localId = uuid;
    data.conversationId = conversationId;
    data.direction = internalNote ? MessageDirection::internal : MessageDirection::outbound;
    data.text = body;
    // At the stored precision, as a read of the row gives it back.
    data.createdAt = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::UTC);
    // A note whose answer is lost must never be posted twice: it is stored parked (the outbox
    // parks every note) and of unknown delivery before it is posted.
    data.deliveryStatus = internalNote ? QStringLiteral("unknown_delivery") : QStringLiteral("sending");
    return ChatMessage(std::move(data));
}

// A post whose outcome is not wanted, run to its end.
QCoro::Task<> settle(QCoro::Task<ApiResponse> post)
{
    // The post's result and its exception are both dropped, so the caller can raise its own error
    // once the request is over.
    try {
        co_await post;
    } catch (...) {
    }
}

// Ends in one of three ways: the confirmed message, the store's own exception when staging failed,
// or QueuedSendFailure once the entry exists. onSeen may run twice, with the pending row and then
// the confirmed one, which share their local id. The parameters are taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<ChatMessage> sendTextNow(inbox::CorePtr core, QString conversationId, bool internalNote, QString typed,
                                     InboxRepository::Seen onSeen)
{
    const QString uuid = inbox::newUuid();
    const QString body = typed.trimmed();
    const QString principal = co_await inbox::currentPrincipal(core);
    // One payload feeds both the stored entry and the request, so a retry posts the same content
    // as the first attempt.
    const json::object payload = textPayload(uuid, body, internalNote, principal);
    const QString direction = internalNote ? QStringLiteral("internal_note") : QStringLiteral("outbound");

    const ChatMessage stored = pendingText(uuid, conversationId, internalNote, body, core->options.clock->now());

    // Counted as running from before its entry exists, so no retry run can take the entry from it.
    const inbox::InitialSend running(uuid);
    // Written while the request is made ready; the request leaves only once both are stored.
    const rt::Shared<> staged(
        core->database->stageSend(stored, internalNote ? QStringLiteral("internal_note") : QStringLiteral("message"), payload));
    RequestOptions options = idempotent(uuid);
    options.sendAfter = staged;
    QCoro::Task<ApiResponse> posting =
        core->client->post(sendPath(conversationId, internalNote), json::value(inbox::requestBody(payload)), options);
    // Waits without raising, so that a failed write can still be followed by an orderly end of the
    // request already being prepared.
    co_await staged.settled();
    if (staged.hasException()) {
        // Nothing was stored and nothing is sent: the write's own failure, unchanged.
        co_await settle(std::move(posting));
        // Awaiting the failed task again rethrows its exception, so control does not go on from
        // here.
        co_await staged;
    }
    // Called after staging, so a message on screen already has a stored row behind it.
    if (onSeen)
        onSeen(stored);

    std::optional<HttpError> transport;
    // The try also covers reading the answer: confirmedSend throws HttpException for an answer it
    // cannot accept, which then takes the same path as a failed request.
    try {
        const ApiResponse response = co_await posting;
        const ChatMessage confirmed = inbox::confirmedSend(response, conversationId, uuid, direction);
        // Shown before it is written: the server has it whatever becomes of the local copy.
        if (onSeen)
            onSeen(confirmed);
        co_await core->database->confirmSend(confirmed);
        co_return confirmed;
    } catch (const HttpException &failure) {
        // The language forbids co_await inside a handler, so the error is carried out and the
        // database is updated below.
        transport = failure.error();
    } catch (...) {
        // The flags match the cases below: a note gives true and false like a note with a lost
        // answer, a text gives false and true like a transient failure.
        throw QueuedSendFailure(internalNote, !internalNote);
    }

    const ApiFailure failure = ApiFailure::fromTransport(*transport);
    // The note stays as it was staged, parked and of unknown delivery. A timeout or a 500 ends
    // here; a 429 is a plain refusal and goes on to the retry handling.
    if (internalNote && !inbox::definitelyNotSent(*transport))
        throw QueuedSendFailure(failure, true, false);

    const bool transient = inbox::isTransient(*transport);
    try {
        // A note with a window code takes the other branch, where isTransient is false for it, so
        // its entry becomes permanent.
        if (const auto window = windowStateOf(*transport); window && !internalNote) {
            co_await core->database->markMessengerWindowBlocked(uuid, *window);
        } else {
            co_await core->database->updateMessageDeliveryStatus(uuid, QStringLiteral("failed"));
            if (transient) {
                // A retry pass posts a note only when its payload carries the retry marker, so a
                // note has to be marked before it is scheduled.
                if (internalNote)
                    co_await core->database->markNoteRetrySafe(uuid);
                // The first retry; later ones are scheduled from the entry's attemptCount plus
                // one.
                co_await core->database->scheduleOutboxRetry(uuid, 1);
            } else {
                co_await core->database->markOutboxPermanent(uuid);
            }
        }
    } catch (...) {
        // The entry keeps whatever state it reached; the failure below is what the user must see.
    }
    throw QueuedSendFailure(failure, false, transient);
}

// One pass over the due entries (or the one asked for).
//
// Each listed entry is read again just before it is handled: a first send that ended after the
// list was read may have confirmed, parked, blocked or rescheduled it meanwhile, and acting on the
// listed copy would post a confirmed or refused message again, or overwrite the state that send
// left (a confirmed message shown as failed). A whole-queue pass handles only what it would pick
// now.
QCoro::Task<int> retryRun(inbox::CorePtr core, QString principal, std::optional<QString> localId,
                          InboxRepository::Progress progress)
{
    const bool wholeQueue = !localId;
    const QList<OutboxEntry> listed = co_await rt::withTimeout(core->database->pendingOutbox(localId), outboxReadTimeout);
    // Counts the entries confirmed by this pass; skipped, parked and failed ones do not add to it.
    int confirmed = 0;
    for (const OutboxEntry &candidate : listed) {
        // A first send still waiting for its answer owns its entry. Asked before the entry is read
        // again: a first send never runs twice, so once it has ended the read sees what it left.
        if (inbox::initialSends().contains(candidate.localId))
            continue;
        const std::optional<OutboxEntry> current =
            co_await rt::withTimeout(core->database->outboxEntry(candidate.localId, wholeQueue), outboxReadTimeout);
        // The entry is gone or no longer qualifies, so what the first send left is kept.
        if (!current)
            continue;
        const OutboxEntry &entry = *current;
        const std::optional<json::object> decoded = inbox::decodedPayload(entry);
        // A payload that cannot be read will not become readable, so the entry is closed instead
        // of being tried again.
        if (!decoded) {
            co_await core->database->markOutboxPermanent(entry.localId);
            continue;
        }
        const json::object &payload = *decoded;
        const bool note = entry.kind == u"internal_note";
        if (note) {
            const json::value *safe = payload.if_contains("_native_note_safe_retry");
            // The marker has to be the JSON boolean true: absent, null or the string "true" all
            // park the note. A note staged by a first send has no marker until a definite refusal
            // adds it.
            if (entry.isRetryable == 0 || !safe || !safe->is_bool() || !safe->as_bool()) {
                co_await core->database->markOutboxPermanent(entry.localId);
                co_await core->database->updateMessageDeliveryStatus(entry.localId, QStringLiteral("unknown_delivery"));
                continue;
            }
        }
        // Left exactly as it is, with no change of status and no new attempt.
        if (inbox::isWindowBlocked(payload))
            continue;
        // An entry written under another account is never sent.
        if (stringMember(payload, "_client_principal") != principal) {
            co_await core->database->markOutboxPermanent(entry.localId);
            continue;
        }

        std::optional<HttpError> transport;
        bool otherFailure = false;
        try {
            if (entry.kind == u"attachment") {
                const QString path = stringMember(payload, "file_path");
                // Without its staged file an upload cannot succeed later either, so the message is
                // shown as failed and the entry is closed.
                if (path.isEmpty() || !QFileInfo::exists(path)) {
                    co_await core->database->updateMessageDeliveryStatus(entry.localId, QStringLiteral("failed"));
                    co_await core->database->markOutboxPermanent(entry.localId);
                    continue;
                }
                inbox::StagedUpload upload{entry.conversationId, stringMember(payload, "file_name"), path, entry.localId,
                                           stringMember(payload, "mime_type")};
                const ChatMessage message = co_await inbox::uploadAttachment(core, upload, progress, nullptr);
                // The confirmation is stored before the staged file is removed, so a failed write
                // leaves the file on disk.
                co_await core->database->confirmSend(message);
                co_await inbox::discardStagedCopy(core, path);
                ++confirmed;
                continue;
            }
            // Parked again before the post: if the application ends while the request is out, the
            // next pass will not post the note a second time. A definite refusal reopens it below.
            if (note) {
                co_await core->database->markOutboxPermanent(entry.localId);
                co_await core->database->updateMessageDeliveryStatus(entry.localId, QStringLiteral("unknown_delivery"));
            }
            const ApiResponse response = co_await core->client->post(
                sendPath(entry.conversationId, note), json::value(inbox::requestBody(payload)), idempotent(entry.localId));
            const ChatMessage message = inbox::confirmedSend(response, entry.conversationId, entry.localId,
                                                             note ? QStringLiteral("internal_note") : QStringLiteral("outbound"));
            co_await core->database->confirmSend(message);
            ++confirmed;
            continue;
        } catch (const HttpException &failure) {
            // Carried out of the handler for the same reason as in sendTextNow, since the updates
            // below have to be awaited.
            transport = failure.error();
        } catch (...) {
            otherFailure = true;
        }

        // Not an HTTP failure, for example a local write that failed after the server had accepted
        // the message. The entry is closed, and a note is left as of unknown delivery.
        if (otherFailure) {
            const QString status = note ? QStringLiteral("unknown_delivery") : QStringLiteral("failed");
            co_await core->database->updateMessageDeliveryStatus(entry.localId, status);
            co_await core->database->markOutboxPermanent(entry.localId);
            continue;
        }
        // Nothing to write: the note was already parked before the post.
        if (note && !inbox::definitelyNotSent(*transport))
            continue;
        if (const auto window = windowStateOf(*transport); window && !note) {
            co_await core->database->markMessengerWindowBlocked(entry.localId, *window);
            continue;
        }
        // Shown as failed even while a retry is scheduled; the messages page keeps listing rows
        // with this status.
        co_await core->database->updateMessageDeliveryStatus(entry.localId, QStringLiteral("failed"));
        if (inbox::isTransient(*transport)) {
            if (note)
                co_await core->database->markNoteRetrySafe(entry.localId);
            // An entry with two attempts behind it is scheduled as attempt three.
            co_await core->database->scheduleOutboxRetry(entry.localId, entry.attemptCount + 1);
        } else {
            co_await core->database->markOutboxPermanent(entry.localId);
        }
    }
    co_return confirmed;
}

// Waiting on settled() ignores how the previous run ended, so one failed run does not stop those
// queued after it.
QCoro::Task<int> chainedRun(rt::Shared<> previous, inbox::CorePtr core, QString principal, std::optional<QString> localId,
                            InboxRepository::Progress progress)
{
    co_await previous.settled();
    co_return co_await retryRun(std::move(core), std::move(principal), std::move(localId), std::move(progress));
}

// Reduces a run to the bare fact that it ended, without its count or exception, which is the form
// the worker table holds.
QCoro::Task<> settledOf(rt::Shared<int> run)
{
    co_await run.settled();
}

// Removes the entry only if it is still this run's. If run B was chained while A was working, the
// table holds B when A ends, and B stays until its own end.
QCoro::Task<> forgetWorkerWhenDone(QString principal, rt::Shared<> followUp)
{
    co_await followUp.settled();
    auto &workers = outboxWorkers();
    if (const auto found = workers.constFind(principal); found != workers.cend() && *found == followUp)
        workers.erase(found);
}

QCoro::Task<int> retryOutboxNow(inbox::CorePtr core, std::optional<QString> localId, InboxRepository::Progress progress)
{
    const QString principal = co_await inbox::currentPrincipal(core);
    // There is no suspension between this lookup and the insert below, so two calls cannot chain
    // after the same run. With no earlier run the default is already settled and the new one need
    // not wait.
    const rt::Shared<> previous = outboxWorkers().value(principal, rt::Shared<>::fromValue());
    const rt::Shared<int> run(chainedRun(previous, core, principal, std::move(localId), std::move(progress)));
    const rt::Shared<> followUp(settledOf(run));
    // A run that ended at once leaves nothing for a later one to wait for.
    if (!followUp.isReady()) {
        outboxWorkers().insert(principal, followUp);
        forgetWorkerWhenDone(principal, followUp);
    }
    // The caller gets the count, or the exception that ended its own run.
    co_return co_await run;
}

} // namespace

namespace inbox {

// Malformed JSON and valid JSON that is not an object both give nullopt; no exception leaves this
// function.
std::optional<json::object> decodedPayload(const OutboxEntry &entry)
{
    try {
        json::value decoded = json::parse(entry.payload.toStdString());
        if (decoded.is_object())
            return std::move(decoded.as_object());
    } catch (...) {
    }
    return std::nullopt;
}

// Letter case is ignored, and a payload without the marker is not blocked.
bool isWindowBlocked(const json::object &payload)
{
    const QString marker = stringMember(payload, "_native_messenger_window_block").toLower();
    return marker == u"messenger_window_expired" || marker == u"meta_10_2018278" || marker == u"messenger_window_unknown";
}

// Local ids of first sends in progress, shared by all repositories in the process; retryRun skips
// an entry found here.
QSet<QString> &initialSends()
{
    static QSet<QString> sends;
    return sends;
}

// For example text and type are kept while _client_principal and the _native_ markers stay behind.
json::object requestBody(const json::object &payload)
{
    json::object body;
    for (const auto &member : payload)
        if (!member.key().starts_with('_'))
            body.emplace(member.key(), member.value());
    return body;
}

// The row as JSON, starting as sending whatever the direction.
json::object pendingMessageJson(const QString &uuid, const QString &conversationId, const QString &direction,
                                const QDateTime &createdAt)
{
    return json::object{{"id", ("local:" + uuid).toStdString()},
                        {"local_id", uuid.toStdString()},
                        {"conversation_id", conversationId.toStdString()},
                        {"direction", direction.toStdString()},
                        {"created_at", LocalDatabase::utcText(createdAt).toStdString()},
                        {"delivery_status", "sending"}};
}

// Accepts an answer only when it names a usable id and does not contradict the request, then
// returns the message filed under the local conversation and UUID. Anything else is thrown as
// HttpException.
ChatMessage confirmedSend(const ApiResponse &response, const QString &conversationId, const QString &localId,
                          const QString &direction)
{
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_.:-]{0,255}")));
    static const QRegularExpression numeric(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]*")));
    const json::object body = ApiClient::unwrap(response.data);

    const json::value *id = body.if_contains("id");
    // Booleans, fractions and objects do not count as ids.
    std::optional<QString> idText;
    if (id && (id->is_string() || id->is_int64() || id->is_uint64()))
        idText = jsonTextForm(*id);
    // An id of 17 or "m_17" passes; 0, -5, "null" and "local:17" do not.
    bool valid = idText && idPattern.match(*idText).hasMatch() && *idText != u"null" && *idText != u"0"
        && !idText->startsWith(QStringLiteral("local:"));
    if (valid) {
        // The server may leave these two out, but a value it does send has to be the one asked
        // for.
        const std::optional<QString> conversation = textMember(body, "conversation_id");
        const std::optional<QString> local = textMember(body, "local_id");
        valid = (!conversation || *conversation == conversationId) && (!local || *local == localId);
    }
    if (!valid) {
        // The answer's own status is kept. A 200 is not among the refusals in definitelyNotSent,
        // so a note with such an answer stays parked.
        HttpError error;
        error.networkError = QNetworkReply::NoError;
        error.status = response.statusCode;
        error.body = response.data;
        error.failure = std::make_shared<const ApiFailure>(
            text("Chưa nhận được xác nhận gửi hợp lệ. Tin vẫn được giữ để đối soát và thử lại an toàn."),
            response.statusCode, QString(ApiFailureCode::invalidResponse));
        throw HttpException(std::move(error));
    }

    json::object message = body;
    // Gives notes their own id space: 17 becomes note:17, the form conversationNotesNow accepts,
    // while an id that already has the prefix is not numeric and stays.
    if (direction == u"internal_note" && numeric.match(*idText).hasMatch())
        message["id"] = ("note:" + *idText).toStdString();
    // Overwrites or fills in the answer's fields, so the confirmed row can be matched to the
    // pending one by its local id.
    message["conversation_id"] = conversationId.toStdString();
    message["local_id"] = localId.toStdString();
    message["direction"] = direction.toStdString();
    return ChatMessage::fromJson(message);
}

// The test for posting a note again, so it has to stay strict: 408 and the 5xx codes are left out
// because the server may have stored the note before answering.
bool definitelyNotSent(const HttpError &error)
{
    if (error.failure && error.failure->code() == ApiFailureCode::authRefreshUnavailable)
        return true;
    static const QList<int> refused{400, 401, 403, 404, 409, 413, 415, 422, 429};
    return error.status && refused.contains(*error.status);
}

// The window check comes first, so a window refusal is not scheduled for retry whatever its
// status.
bool isTransient(const HttpError &error)
{
    if (windowStateOf(error))
        return false;
    if (ApiFailure::recoverableTransport(error))
        return true;
    // Also keeps the dereference of status below valid.
    if (!error.hasAnswer())
        return true;
    const int status = *error.status;
    // For example 429 and 503 are tried again, while 404 is final.
    return status == 408 || status == 425 || status == 429 || status >= 500;
}

} // namespace inbox

// The free coroutine holds the shared core itself, so a send goes on even if the repository is
// destroyed meanwhile.
QCoro::Task<ChatMessage> InboxRepository::sendText(QString conversationId, bool internalNote, QString text,
                                                   Seen onSeen) const
{
    return sendTextNow(m_core, std::move(conversationId), internalNote, std::move(text), std::move(onSeen));
}

// Without a localId the pass covers the whole queue.
QCoro::Task<int> InboxRepository::retryOutbox(std::optional<QString> localId, Progress onUploadProgress) const
{
    return retryOutboxNow(m_core, std::move(localId), std::move(onUploadProgress));
}

} // namespace vudar
