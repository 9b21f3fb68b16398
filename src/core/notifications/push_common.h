#pragma once

// Small pieces that the push payloads, presentation, registrations and actions share.

#include "core/models/auth_session.h"

#include <QDateTime>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string>

#include <QCoroTask>

namespace vudar {

// A check without arguments made again after a wait: "is the session that started this still
// the one signed in". Given as a function that returns the task of a free coroutine, never as a
// capturing coroutine lambda.
using OwnershipCheck = std::function<QCoro::Task<bool>()>;

// A pushed message as the push runtime reads it: the data map (text keys, any values), the part
// that the platform shows by itself, the platform's message id and sent time.
struct PushNotificationPart {
    std::optional<QString> title;
    std::optional<QString> body;
};

struct PushMessage {
    boost::json::object data;
    std::optional<PushNotificationPart> notification;
    QString messageId;
    std::optional<QDateTime> sentTime;
};

namespace push {

// SHA-256 of the UTF-8 bytes, 64 lower-case hexadecimal digits.
QString sha256Hex(const QString &text);
// The JSON text without white space.
QString compactJson(const boost::json::value &value);

// A lower-case version-4 UUID, the only device id that may enrol or hold a grant.
bool isLowerUuidV4(const QString &text);

// The member as text: absent or null gives the empty text, a text stays as it is, anything else
// takes its JSON text form. Not trimmed.
QString memberText(const boost::json::object &map, std::string_view key);
// The same trimmed; the empty text gives none.
std::optional<QString> optionalMemberText(const boost::json::object &map, std::string_view key);

// Reads a stored or received JSON object text; none when it is not one.
std::optional<boost::json::object> parseObject(const QString &text);

} // namespace push

} // namespace vudar
