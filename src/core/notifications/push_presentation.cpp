/*
 * Turns a pushed message into a local notification by choosing its texts, deriving its id and
 * testing that it belongs to the session. Conversations get a rich notification, and everything
 * else goes through the standard one. Branch task alerts arrive there only after passing a set of
 * alerts in progress, a stored list of those already shown, a verification and a last ownership
 * test. Ids come from the identity of the message or event where there is one, so a repeated
 * delivery gets the same id; only a message without identity falls back to a time.
 */
#include "core/notifications/push_presentation.h"

#include "core/network/path_segments.h"
#include "core/notifications/branch_task_push.h"
#include "core/notifications/push_target.h"

#include <QCryptographicHash>
#include <QSet>
#include <boost/json/array.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

// Both pointers refer to string literals, which live as long as the program; the user converts
// them from UTF-8.
struct DefaultText {
    const char *title;
    const char *body;
};

// Compares exactly, so the type must arrive trimmed and in lower case. Branch task events are
// answered earlier, in `notificationDisplayText`, and do not get here.
DefaultText defaultText(const QString &type)
{
    const auto is = [&type](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (type == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (is({"internal.chat.message"}))
        return {"Tin nhắn Nội bộ", "Có tin nhắn mới trong phòng chung."};
    if (is({"internal.chat.mention"}))
        return {"Bạn được nhắc tên", "Mở Nội bộ để xem tin nhắn."};
    if (is({"internal.task.assigned"}))
        return {"Công việc mới", "Bạn vừa được giao một công việc."};
    if (is({"internal.task.submitted"}))
        return {"Công việc chờ duyệt", "Mở Nội bộ để xem báo cáo thực hiện."};
    if (is({"internal.task.reviewed"}))
        return {"Kết quả duyệt công việc", "Mở Nội bộ để xem kết quả."};
    if (is({"message_received", "message.received", "new_message"}))
        return {"Tin nhắn mới", "Bạn có tin nhắn mới từ khách hàng."};
    if (is({"conversation_assigned", "assignment"}))
        return {"Hội thoại được giao", "Bạn vừa được phân công một hội thoại."};
    if (is({"contact_created", "contact.created", "lead_created"}))
        return {"Lead mới", "Bạn có một Lead mới cần xử lý."};
    if (is({"lead_updated"}))
        return {"Lead được cập nhật", "Thông tin của một Lead thuộc phạm vi của bạn vừa thay đổi."};
    if (is({"conversation_reminder"}))
        return {"Nhắc xử lý hội thoại", "Hội thoại được giao cần được xử lý."};
    if (is({"conversation_sla_warning", "conversation.sla", "sla_warning"}))
        return {"Hội thoại sắp đến hạn trả lời", "Hội thoại được giao cần phản hồi sớm."};
    if (is({"attendance_checkin_reminder"}))
        return {"Nhắc chấm công vào", "Mở Chấm công để ghi nhận giờ vào ca."};
    if (is({"attendance_checkout_reminder"}))
        return {"Nhắc chấm công ra", "Mở Chấm công để ghi nhận giờ ra ca."};
    if (is({"smart_attendance_check_in"}))
        return {"Nhân viên đã đến làm việc", "Mở thông báo để xem giờ đến đã được ERP xác minh."};
    if (is({"smart_attendance_check_out"}))
        return {"Nhân viên đã kết thúc ca", "Mở thông báo để xem giờ về đã được ERP xác minh."};
    if (is({"push_test"}))
        return {"Kiểm tra thông báo", "DEZUR UVODE đã nhận thông báo thử."};
    // An unknown or empty type still gets a text, so a notification is never blank.
    return {"DEZUR UVODE", "Bạn có cập nhật mới."};
}

// A title that only names the app counts as missing. With type lead_updated and the title "DEZUR
// UVODE", the user reads "Lead được cập nhật" instead. The argument must be in lower case.
bool isGenericTitle(const QString &lower)
{
    return lower == u"dezur uvode" || lower == u"zoviri leads" || lower == u"voriz inbox";
}

bool isGenericBody(const QString &lower)
{
    // The comparison is exact, so the sentence is listed with and without its full stop.
    return lower == u"bạn có cập nhật mới" || lower == u"bạn có cập nhật mới.";
}

// The first candidate that is a text, not blank and not generic, trimmed.
QString pick(std::initializer_list<const json::value *> candidates, bool (*generic)(const QString &),
             const QString &fallback)
{
    // The order of the candidates is their rank. A null pointer stands for an absent member and a
    // JSON null for an absent notification text; both are passed over.
    for (const json::value *candidate : candidates) {
        if (!candidate || !candidate->is_string())
            continue;
        const QString text = QString::fromUtf8(candidate->get_string().data(), qsizetype(candidate->get_string().size())).trimmed();
        // Only the copy used for the test is lowered; the returned text keeps its own case.
        if (!text.isEmpty() && !generic(text.toLower()))
            return text;
    }
    return fallback;
}

// Derives the id of a chat message from the message itself and not from the event that reported
// it, so several events about one message share an id. An empty result sends the caller on to its
// next source.
std::optional<int> messagePresentationId(const PushTarget &target, const json::object &data)
{
    if (!target.workspaceId || !target.userId || !isPositiveDecimalId(*target.workspaceId, 19)
        || !isPositiveDecimalId(*target.userId, 19))
        return std::nullopt;
    const QString type = target.type.trimmed().toLower();
    QString kind;
    std::optional<QString> scope;
    std::optional<QString> item;
    if (type == u"message_received" || type == u"message.received" || type == u"new_message") {
        kind = QStringLiteral("inbox");
        scope = target.conversationId;
        item = push::memberText(data, "message_id");
    } else if (type == u"internal.chat.message" || type == u"internal.chat.mention") {
        // Message and mention take the same path and the type is not hashed, so a message reported
        // both ways gets one id.
        item = target.internalMessageId;
        if (target.internalBranchId) {
            kind = QStringLiteral("internal_branch");
            scope = target.internalBranchId;
        } else {
            kind = QStringLiteral("internal");
            // A room without a branch has no scope of its own; the constant fills the place and
            // passes the id test below.
            scope = QStringLiteral("1");
        }
    } else {
        return std::nullopt;
    }
    if (!scope || !item || !isPositiveDecimalId(*scope, 19) || !isPositiveDecimalId(*item, 19))
        return std::nullopt;
    if (kind == u"inbox")
        return ConversationPush::inboxMessageNotificationId(*scope, *item, target.backendProfileId, *target.userId,
                                                            *target.workspaceId);
    // Hashed as a JSON array so that the borders between parts count: "1","23" and "12","3" give
    // different texts, which plain joining would not.
    const json::array parts{kind.toStdString(), target.backendProfileId.toStdString(), target.workspaceId->toStdString(),
                            target.userId->toStdString(), scope->toStdString(), item->toStdString()};
    return hashedNotificationId(push::compactJson(parts));
}

// Alerts being presented in this process, so that two deliveries of one alert do not both show.
QSet<QString> &alertsInProgress()
{
    // Shared by every call in the process and without a lock, so its users must stay on one
    // thread.
    static QSet<QString> keys;
    return keys;
}

QCoro::Task<void> presentBranchTask(std::shared_ptr<LocalNotifications> notifications, PushMessage message,
                                    AuthSessionPtr session, std::shared_ptr<ApiClient> client, OwnershipCheck stillOwns,
                                    std::shared_ptr<KeyValuePreferences> preferences, BranchTaskPush push, QString key)
{
    // The local list is asked first, which spares a known alert the verification.
    if (preferences->stringList(BranchTaskAlerts::preferenceKey).value_or(QStringList()).contains(key))
        co_return;
    const bool verified = co_await verifyBranchTaskPush(client, session, push, stillOwns);
    if (!verified)
        co_return;
    // Verification may take a while, and the session can change meanwhile, so ownership is tested
    // right before showing.
    const bool owns = co_await stillOwns();
    if (!owns)
        co_return;
    // The push's own branch can serve as the verified one here, because the verification above has
    // just succeeded for it.
    co_await showScopedStandardPushNotification(notifications, message, session, push.internalBranchId, true);
    try {
        // Recorded only after showing, so an alert that failed earlier can still appear on a later
        // delivery. The list is read again because another alert may have added its key during the
        // waits. The newest comes first: key a with b, c stored gives a, b, c, and the oldest drop
        // off at the limit.
        QStringList kept{key};
        for (const QString &stored : preferences->stringList(BranchTaskAlerts::preferenceKey).value_or(QStringList())) {
            if (kept.size() >= BranchTaskAlerts::kept)
                break;
            if (stored != key)
                kept.append(stored);
        }
        preferences->setStringList(BranchTaskAlerts::preferenceKey, kept);
    } catch (...) {
        // The alert was shown; at worst a later delivery shows it again.
    }
}

} // namespace

DisplayText notificationDisplayText(const PushMessage &message)
{
    const PushTarget target = PushTarget::fromData(message.data);
    const QString type = target.type.trimmed().toLower();
    // A branch task event always gets a fixed text; titles and bodies sent with the message are
    // ignored, and a push that does not parse gets the neutral one.
    if (BranchTaskPush::isEvent(type)) {
        const std::optional<BranchTaskPush> push = BranchTaskPush::tryParse(message.data);
        if (!push)
            return {QStringLiteral("DEZUR UVODE"), QStringLiteral("Bạn có cập nhật mới.")};
        if (push->type == u"internal.branch.task.assigned")
            return {QStringLiteral("Công việc mới"), QStringLiteral("Mở Nội bộ để xem công việc được giao.")};
        if (push->type == u"internal.branch.task.submitted")
            return {QStringLiteral("Công việc chờ duyệt"), QStringLiteral("Mở Nội bộ để xem báo cáo thực hiện.")};
        // What remains after the assigned and submitted types is treated as a review result.
        return {QStringLiteral("Kết quả duyệt công việc"), QStringLiteral("Mở Nội bộ để xem kết quả.")};
    }
    const DefaultText fallback = defaultText(type);
    // Both start as JSON null, which `pick` passes over when the notification part lacks that
    // text.
    json::value partTitle, partBody;
    if (message.notification) {
        if (message.notification->title)
            partTitle = json::string(message.notification->title->toStdString());
        if (message.notification->body)
            partBody = json::string(message.notification->body->toStdString());
    }
    // The notification part ranks above the data, and title and body are chosen separately, so one
    // may come from the message while the other is the default for the type.
    return {pick({&partTitle, message.data.if_contains("title")}, isGenericTitle, QString::fromUtf8(fallback.title)),
            pick({&partBody, message.data.if_contains("body")}, isGenericBody, QString::fromUtf8(fallback.body))};
}

int hashedNotificationId(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // The digest holds plain chars, which may be signed; without the cast to an unsigned byte,
    // 0x80 and above would widen to a value with all upper bits set.
    const auto byte = [&digest](int i) { return quint32(quint8(digest.at(i))); };
    // Reads the first four bytes with the highest first and clears the sign bit, so the id is
    // never negative: FF 00 00 01 gives 0x7F000001, or 2130706433. Zero is moved to 1 below.
    const int id = int(((byte(0) & 0x7F) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3));
    return id == 0 ? 1 : id;
}

// Tries the sources from the most to the least specific: branch task parts, chat message, event
// id, message id, time.
int localPushNotificationId(const PushMessage &message)
{
    const PushTarget target = PushTarget::fromData(message.data);
    if (target.branchTaskPush)
        return hashedNotificationId(push::compactJson(target.branchTaskPush->deduplicationParts()));
    if (const std::optional<int> id = messagePresentationId(target, message.data))
        return *id;
    QString event = push::memberText(message.data, "event_id");
    if (event.isEmpty())
        event = message.messageId;
    // The type is part of the text, so equal event ids under different types get different ids.
    if (!event.isEmpty())
        return hashedNotificationId(target.type.trimmed() + u':' + event);
    // Without any identity a repeat can only match through its sent time; when that is missing
    // too, the current time makes each delivery separate.
    const qint64 millis = message.sentTime ? message.sentTime->toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    qint64 rest = millis % 2147483646;
    // The remainder keeps the sign of a time before 1970. For -1 it becomes 2147483645 and the id
    // 2147483646, so the result stays between 1 and 2147483646.
    if (rest < 0)
        rest += 2147483646;
    return int(1 + rest);
}

QCoro::Task<void> showScopedStandardPushNotification(std::shared_ptr<LocalNotifications> notifications,
                                                     PushMessage message, AuthSessionPtr session,
                                                     std::optional<qint64> verifiedInternalBranch, bool branchTaskVerified)
{
    const PushTarget target = PushTarget::fromData(message.data);
    if (target.isTechnicalDelivery() || !session || !target.belongsTo(*session))
        co_return;
    // A branch task push passes only if the caller vouches for it through the flag, as
    // `presentBranchTask` does; the plain route from `dispatch` never sets it. The branch test
    // applies to every message.
    if ((target.branchTaskPush && !branchTaskVerified) || !target.acceptsInternalBranch(verifiedInternalBranch))
        co_return;
    const DisplayText text = notificationDisplayText(message);
    LocalNotification notification;
    notification.id = localPushNotificationId(message);
    notification.title = text.title;
    notification.body = text.body;
    // Carries the target, not the message data; a tap hands this text back and the push service
    // parses it into a target again.
    notification.payload = push::compactJson(target.toJson());
    notification.style = NotificationStyle::standard;
    co_await notifications->show(std::move(notification));
}

// Does not compare the push with the session; the caller must have done that. What is tested here
// is that the session still owns the service.
QCoro::Task<void> showRichConversation(std::shared_ptr<LocalNotifications> notifications, ConversationPush push,
                                       OwnershipCheck stillOwns)
{
    const bool owns = co_await stillOwns();
    if (!owns)
        co_return;
    LocalNotification notification;
    notification.id = push.notificationId();
    notification.title = push.senderName;
    notification.body = push.bodyText;
    notification.payload = push::compactJson(push.actionData());
    notification.style = NotificationStyle::richConversation;
    notification.thread = push.thread();
    notification.subtitle = push.channelName;
    notification.shownAt = push.createdAt;
    notification.badge = push.badge;
    notification.actions = {ConversationActions::reply, ConversationActions::read, ConversationActions::open};
    co_await notifications->show(std::move(notification));
}

// Adds two values of the session to the parts that identify the alert, so an alert already
// recorded under one session can show again under another. The notification id is built without
// them and stays the same.
QString BranchTaskAlerts::alertKey(const BranchTaskPush &push, const AuthSession &session)
{
    json::array parts = push.deduplicationParts();
    parts.emplace_back(session.principalNamespace().toStdString());
    parts.emplace_back(session.credentialGeneration().toStdString());
    return push::sha256Hex(push::compactJson(parts));
}

QCoro::Task<void> BranchTaskAlerts::show(std::shared_ptr<LocalNotifications> notifications, PushMessage message,
                                         AuthSessionPtr session, std::shared_ptr<ApiClient> client,
                                         OwnershipCheck stillOwns, std::shared_ptr<KeyValuePreferences> preferences)
{
    const std::optional<BranchTaskPush> push = BranchTaskPush::tryParse(message.data);
    // Takes data-only messages; one with a notification part is left to the platform.
    if (!push || message.notification || !session || !push->belongsTo(*session))
        co_return;
    const QString key = alertKey(*push, *session);
    if (alertsInProgress().contains(key))
        co_return;
    // No wait lies between the test and the insertion, so of two deliveries that arrive together
    // only the first goes on.
    alertsInProgress().insert(key);
    // Kept until the key is removed, so success and failure share one cleanup. A key left in the
    // set would block that alert for the rest of the process.
    std::exception_ptr failure;
    try {
        co_await presentBranchTask(notifications, message, session, client, stillOwns, preferences, *push, key);
    } catch (...) {
        failure = std::current_exception();
    }
    alertsInProgress().remove(key);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vudar
