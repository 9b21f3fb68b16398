/*
 * Carries out a reply or a read action from a conversation notification and counts it as done only
 * when the ids in the server's answer match the push. runConversationAction checks the input, sets
 * the overall limit and cleans up; act loads the session, tries a grant if the access token has
 * expired, and otherwise posts through its own client. The two entry points at the end decode
 * their input into a ConversationPush and pass it to runConversationAction. Because the sign-in
 * can change during any await, the stored session is read again between steps.
 */
#include "core/notifications/conversation_action.h"

#include "core/models/notification_session.h"
#include "core/network/api_client.h"
#include "core/network/path_segments.h"
#include "core/storage/secure_token_store.h"
#include "core/utils/json_text.h"
#include "core/utils/variant_json.h"
#include "runtime/timeout.h"

#include <chrono>

namespace vudar {

namespace json = boost::json;

namespace {

constexpr std::chrono::seconds kStorageLimit{3};
constexpr std::chrono::seconds kActionLimit{10};
constexpr int kReplyLimit = 4000;

// The selection is a single entry; a store of any profile reads it.
QCoro::Task<std::optional<BackendProfile>> readSelectedProfile(std::shared_ptr<SecureStorage> storage)
{
    const SecureTokenStore selection(storage, BackendProfile::zoviri);
    co_return co_await rt::withTimeout(selection.selectedProfile(), kStorageLimit);
}

// Reads storage again instead of relying on the session in memory: the selected profile must be
// unchanged and the stored session must match. A storage error or a timeout counts as no longer
// owned.
QCoro::Task<bool> stillOwnsSession(std::shared_ptr<SecureStorage> storage, BackendProfile profile, AuthSessionPtr session)
{
    try {
        const std::optional<BackendProfile> selected = co_await readSelectedProfile(storage);
        // An empty selection never equals a profile, so a missing one is refused here too.
        if (selected != profile)
            co_return false;
        const SecureTokenStore store(storage, profile);
        const AuthSessionPtr stored = co_await rt::withTimeout(store.readSession(), kStorageLimit);
        co_return isSameNotificationSession(stored, session);
    } catch (...) {
        co_return false;
    }
}

// An absent or null member gives an empty text, which cannot equal an id that
// ConversationPush::tryParse accepted.
QString textOf(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    if (!value || value->is_null())
        return {};
    return jsonTextForm(*value);
}

bool confirmsReply(const json::object &answer, const ConversationPush &push, const QString &replyId)
{
    const json::value *nested = answer.if_contains("message");
    const json::object &message = nested && nested->is_object() ? nested->get_object() : answer;
    // Presence decides, not content: a local_id that is null gives an empty text, and
    // client_message_id is then not consulted.
    const QString local = message.contains("local_id") ? textOf(message, "local_id") : textOf(message, "client_message_id");
    return !textOf(message, "id").isEmpty() && textOf(message, "conversation_id") == push.conversationId
        && local == replyId;
}

bool confirmsRead(const json::object &answer, const ConversationPush &push)
{
    const json::value *acknowledged = answer.if_contains("acknowledged");
    // The answer must name the push's own message: if the push carries 42, an answer for 41 does
    // not confirm it.
    return acknowledged && acknowledged->is_bool() && textOf(answer, "through_message_id") == push.messageId;
}

bool confirms(const json::object &answer, const ConversationPush &push, bool reply, const QString &replyId)
{
    return reply ? confirmsReply(answer, push, replyId) : confirmsRead(answer, push);
}

struct ActionRun {
    ConversationPush push;
    bool reply = false;
    QString text;
    NotificationActionContext context;
    rt::CancelToken cancel;
};

// The client is built into a slot shared with the caller, so it outlives this coroutine and can be
// disposed of even when a step throws.
QCoro::Task<bool> act(ActionRun run, std::shared_ptr<std::unique_ptr<ApiClient>> clientSlot)
{
    const NotificationActionContext &context = run.context;
    const std::optional<BackendProfile> selected = co_await readSelectedProfile(context.storage);
    // The push must belong to the profile now selected, since the session below is read from that
    // profile's store.
    if (!selected || selected->key() != run.push.backendProfileId)
        co_return false;
    const BackendProfile profile = *selected;
    const SecureTokenStore store(context.storage, profile);
    const AuthSessionPtr session = co_await rt::withTimeout(store.readSession(), kStorageLimit);
    if (!session || !run.push.belongsTo(*session))
        co_return false;
    // Derived from the push and the text alone, so the grant attempt, the ordinary post and a
    // later retry of the same text carry one id.
    const QString replyId = run.reply ? run.push.replyId(run.text) : QString();
    const std::shared_ptr<SecureStorage> storage = context.storage;
    const OwnershipCheck owns = [storage, profile, session] { return stillOwnsSession(storage, profile, session); };

    // A token that expires exactly now already counts as expired.
    if (session->expiresAt() <= context.clock->now()) {
        const NotificationActionGrants grants(context.storage, context.companyApiBase, context.clock);
        std::optional<QString> localId;
        std::optional<QString> text;
        if (run.reply) {
            localId = replyId;
            text = run.text;
        }
        const std::optional<json::object> granted = co_await grants.perform(
            run.cancel, run.push.conversationId, run.push.eventId, localId, run.push.messageId, session, text, owns);
        // An answer from the grant is final even if it does not confirm the action; falling
        // through would send the action a second time.
        if (granted)
            co_return confirms(*granted, run.push, run.reply, replyId);
        // Without an answer from the grant the ordinary request follows, but only if the session
        // still holds after that wait.
        const bool stillOwns = co_await owns();
        if (!stillOwns)
            co_return false;
    }

    ApiClientOptions clientOptions = ApiClientOptions::notificationAction(session->principalNamespace());
    clientOptions.transfer.connect = std::chrono::seconds(4);
    *clientSlot = std::make_unique<ApiClient>(context.configFor(profile), store, clientOptions);
    // The reference stays valid through the awaits below because the slot keeps the client until
    // the caller has disposed of it.
    ApiClient &client = **clientSlot;
    RequestOptions options;
    options.sendTimeout = std::chrono::seconds(4);
    options.receiveTimeout = std::chrono::seconds(6);
    options.expectedPrincipal = session->principalNamespace();
    options.expectedCredentialGeneration = session->credentialGeneration();
    options.passiveSession = true;
    options.cancel = run.cancel;

    const QString conversation = pathSegment(run.push.conversationId);
    ApiResponse response;
    if (run.reply) {
        RequestOptions replyOptions = options;
        // The same id is the header and the local_id in the body, and confirmsReply looks for it
        // in the answer.
        replyOptions.headers.set("Idempotency-Key", replyId.toUtf8());
        const json::object body{{"local_id", replyId.toStdString()}, {"text", run.text.toStdString()}, {"type", "text"}};
        response = co_await client.post(QStringLiteral("/conversations/%1/messages").arg(conversation), json::value(body),
                                        replyOptions);
    } else {
        const json::object body{{"through_message_id", run.push.messageId.toStdString()}};
        response = co_await client.post(QStringLiteral("/conversations/%1/read").arg(conversation), json::value(body),
                                        options);
    }
    if (!confirms(ApiClient::unwrap(response.data), run.push, run.reply, replyId))
        co_return false;
    if (run.reply)
        co_return true;
    // A read also marks the notification entry itself. That is a second request, so the stored
    // session is compared once more before it is sent.
    const AuthSessionPtr again = co_await rt::withTimeout(store.readSession(), kStorageLimit);
    if (!isSameNotificationSession(again, session))
        co_return false;
    co_await client.post(QStringLiteral("/notifications/%1/read").arg(pathSegment(run.push.eventId)), {}, options);
    co_return true;
}

} // namespace

QCoro::Task<bool> runConversationAction(ConversationPush push, QString action, std::optional<QString> input,
                                        NotificationActionContext context)
{
    const bool reply = action == ConversationActions::reply;
    if (!reply && action != ConversationActions::read)
        co_return false;
    const QString text = input.value_or(QString()).trimmed();
    // Measured after trimming, in UTF-16 units: 4000 pass, 4001 do not, and a reply of blanks
    // alone is refused. A read ignores the text.
    if (reply && (text.isEmpty() || text.size() > kReplyLimit))
        co_return false;
    ActionRun run{std::move(push), reply, reply ? text : QString(), std::move(context), rt::CancelToken()};
    // Taken before run is moved into act; the copy shares its state with the one act passes to its
    // requests.
    const rt::CancelToken cancel = run.cancel;
    // The timer only cancels the token. Storage reads do not receive it and are bounded by
    // kStorageLimit instead.
    rt::ClockTimer timer = run.context.clock->singleShot(kActionLimit, [cancel] { cancel.cancel(); });
    auto client = std::make_shared<std::unique_ptr<ApiClient>>();
    bool result = false;
    try {
        result = co_await act(std::move(run), client);
    } catch (...) {
        result = false;
    }
    timer.cancel();
    // Disposal stands after the try block because co_await is not allowed in a catch handler, and
    // this way it serves both outcomes. The slot is still empty when act ended before building a
    // client.
    if (*client)
        co_await (*client)->dispose();
    co_return result;
}

QCoro::Task<bool> handleConversationNativeAction(QVariantMap map, NotificationActionContext context)
{
    const QVariant data = map.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantMap)
        co_return false;
    const json::value decoded = jsonFromVariant(data);
    if (!decoded.is_object())
        co_return false;
    const std::optional<ConversationPush> push = ConversationPush::tryParse(decoded.get_object());
    if (!push)
        co_return false;
    const auto textOf = [&map](const QString &key) -> std::optional<QString> {
        const QVariant value = map.value(key);
        if (!value.isValid() || value.isNull())
            return std::nullopt;
        return value.toString();
    };
    const std::optional<QString> action = textOf(QStringLiteral("action"));
    // A missing action becomes an empty text, which matches neither known action and so ends in
    // false.
    co_return co_await runConversationAction(*push, action.value_or(QString()), textOf(QStringLiteral("input")),
                                             std::move(context));
}

QCoro::Task<void> kvoNotificationBackgroundResponse(NotificationResponse response,
                                                    std::shared_ptr<LocalNotifications> notifications,
                                                    NotificationActionContext context)
{
    const std::optional<ConversationPush> push = ConversationPush::fromPayload(response.payload);
    if (!push)
        co_return;
    const bool done = co_await runConversationAction(*push, response.actionId, response.input, std::move(context));
    if (done) {
        // A response without an id leaves nothing to remove, and no failure notice is shown
        // either.
        if (response.id)
            co_await notifications->cancel(*response.id);
        co_return;
    }
    LocalNotification notice;
    // This id depends on the conversation and not on the message, so repeated failures in one
    // conversation use the same number.
    notice.id = push->failureId();
    notice.title = QStringLiteral("Chưa xác nhận thao tác");
    notice.body = QStringLiteral("Mở hội thoại để kiểm tra hoặc thử lại.");
    // The original payload is kept, so the notice decodes to the same push as the notification it
    // stands for.
    notice.payload = response.payload;
    notice.style = NotificationStyle::failureNotice;
    co_await notifications->show(std::move(notice));
}

} // namespace vudar
