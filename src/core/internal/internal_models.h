#pragma once

// The records of the internal rooms: messages with their files and reactions, members, tasks and
// the company room's page. The server's JSON is never trusted: each field has one lenient reader,
// and a part that must be a map but is not fails the whole read.

#include "core/network/api_failure.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

namespace internal_json {
// The value as a map; anything else fails with the invalid-data failure.
const boost::json::object &object(const boost::json::value &value);
// The text form of an id (42 gives "42"); empty for null or absent.
QString id(const boost::json::value *value);
// True only for true, the number 1 or the text "1".
bool flag(const boost::json::value *value);
// The value when it is a text, else empty.
QString text(const boost::json::value *value);
// "Dữ liệu Nội bộ chưa hợp lệ. Hãy thử lại."
ApiFailure invalidData();
} // namespace internal_json

// Message and attachment ids: 1 to 19 digits, no leading zero.
bool isInternalMessageId(const QString &id);
// Task ids: 1 to 18 digits, no leading zero.
bool isInternalTaskId(const QString &id);
// The numeric value of a message id, 0 when it is absent or does not parse; ids compare by it.
qint64 internalIdValue(const QString &id);

struct InternalReaction {
    QString emoji;
    qint64 count = 0;
    bool mine = false;
    static InternalReaction fromJson(const boost::json::value &value);
    bool operator==(const InternalReaction &) const = default;
};

struct InternalAttachment {
    QString id;
    QString name;
    QString mime;
    qint64 bytes = 0;
    // The download path under the API base; empty when the attachment may not be fetched.
    QString path;
    static InternalAttachment fromJson(const boost::json::value &value);
    // "/internal/chat/attachments/" and the id.
    static QString predictedPath(const QString &id);
    bool operator==(const InternalAttachment &) const = default;
};

struct InternalMember {
    QString id;
    QString name;
    QString avatarUrl;
    static InternalMember fromJson(const boost::json::value &value);
    bool operator==(const InternalMember &) const = default;
};

struct InternalTask {
    QString id;
    QString messageId;
    QString title;
    QString description;
    QString assigneeName;
    std::optional<QDateTime> dueAt;
    QString status;
    QString priority;
    int progress = 0;
    QString report;
    QStringList checklist;
    QSet<int> checked;
    bool canUpdate = false;
    bool canDecide = false;
    QString reviewNote;
    static InternalTask fromJson(const boost::json::value &value);
    bool operator==(const InternalTask &) const = default;
};

struct InternalMessage {
    QString id;
    QString authorId;
    QString authorName;
    QString avatarUrl;
    QString text;
    std::optional<QDateTime> createdAt;
    QString replyToId;
    bool recalled = false;
    bool pinned = false;
    qint64 seenCount = 0;
    QList<InternalReaction> reactions;
    QList<InternalAttachment> attachments;
    // At most three tasks linked to this message.
    QList<InternalTask> workTaskCards;
    static InternalMessage fromJson(const boost::json::value &value);
    bool operator==(const InternalMessage &) const = default;
};

struct InternalRoomPage {
    QList<InternalMessage> messages;
    bool hasMore = false;
    qint64 unreadCount = 0;
    QString lastReadId;
    QString revision;
    bool canPost = false;
    bool canPin = false;
    bool canAssign = false;
    // The whole answer; only the company room of `userId` is accepted.
    static InternalRoomPage fromJson(const boost::json::value &answer, const QString &userId);
    bool operator==(const InternalRoomPage &) const = default;
};

// The address an avatar may be loaded from: only "/uploads/…" or "/assets/…" on the company host.
std::optional<QString> internalAvatarUrl(const QString &avatarPath);

// "Chưa bắt đầu", "Đang thực hiện" … "Chưa rõ trạng thái".
QString internalTaskStatus(const QString &status);
// "Thấp", "Bình thường", "Cao", "Khẩn"; empty for another value.
QString internalTaskPriority(const QString &priority);
// The priorities in the order the composer offers them.
QStringList internalTaskPriorities();

} // namespace vudar

Q_DECLARE_METATYPE(vudar::InternalMessage)
Q_DECLARE_METATYPE(vudar::InternalTask)
Q_DECLARE_METATYPE(vudar::InternalMember)
