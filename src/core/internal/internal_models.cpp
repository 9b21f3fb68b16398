/*
 * Turns parsed JSON answers into the records of the internal rooms. Each fromJson first demands a
 * map through object(), which throws otherwise, and then picks its fields with readers that fall
 * back to empty, zero or false. Nested lists run through items(), while the tasks linked to a
 * message pass the stricter filter of cardsOf(). The page reader verifies room and user before it
 * reads a single message. The remaining functions check ids, build avatar addresses and translate
 * status and priority codes into labels.
 */
#include "core/internal/internal_models.h"

#include "core/config/backend_profile.h"
#include "core/models/json_readers.h"
#include "core/network/path_segments.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace internal_json {

ApiFailure invalidData()
{
    return ApiFailure(QStringLiteral("Dữ liệu Nội bộ chưa hợp lệ. Hãy thử lại."));
}

// The result refers into the argument and copies nothing, so the value must outlive every use of
// the map.
const json::object &object(const json::value &value)
{
    if (!value.is_object())
        throw invalidData();
    return value.get_object();
}

// Absent and null give the same empty text, so an optional id such as reply_to_id needs no
// separate check by the caller.
QString id(const json::value *value)
{
    if (!value || value->is_null())
        return {};
    return jsonTextForm(*value);
}

// Boost.JSON stores integers and doubles as different kinds, so each is tested by itself: 1 and
// 1.0 both give true, while 2 and the text "true" give false.
bool flag(const json::value *value)
{
    if (!value)
        return false;
    if (value->is_bool())
        return value->get_bool();
    if (value->is_int64())
        return value->get_int64() == 1;
    if (value->is_uint64())
        return value->get_uint64() == 1;
    if (value->is_double())
        return value->get_double() == 1.0;
    return value->is_string() && value->get_string() == "1";
}

QString text(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    const json::string &s = value->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace internal_json

namespace {

using internal_json::flag;
namespace ij = internal_json;

// Each element through `read`; not a list gives none. A reader that throws fails the whole read.
template <typename T, typename Read>
QList<T> items(const json::value *value, Read read)
{
    QList<T> out;
    if (!value || !value->is_array())
        return out;
    const json::array &list = value->get_array();
    out.reserve(qsizetype(list.size()));
    for (const json::value &element : list)
        out.append(read(element));
    return out;
}

// Gives a null pointer for a missing key, which the readers here accept as absent. The pointer
// refers into the map and lives no longer than it.
const json::value *member(const json::object &map, std::string_view key)
{
    return map.if_contains(key);
}

// Keeps a task only when it names this message, has a valid id and has a title; unsuitable
// elements are skipped without failing the message.
QList<InternalTask> cardsOf(const json::value *value, const QString &messageId, bool recalled)
{
    QList<InternalTask> cards;
    // A list that is too long is dropped whole, not cut: four tasks give no cards, not the first
    // three. A recalled message shows none either.
    if (recalled || !value || !value->is_array() || value->get_array().size() > 3)
        return cards;
    for (const json::value &element : value->get_array()) {
        if (!element.is_object())
            continue;
        InternalTask task = InternalTask::fromJson(element);
        if (task.messageId != messageId || !isInternalTaskId(task.id) || task.title.isEmpty())
            continue;
        // The first task with an id wins and later duplicates are dropped. With at most three
        // elements a linear scan is enough.
        const bool seen = std::any_of(cards.cbegin(), cards.cend(), [&](const InternalTask &c) { return c.id == task.id; });
        if (!seen)
            cards.append(std::move(task));
    }
    return cards;
}

} // namespace

bool isInternalMessageId(const QString &id)
{
    return isPositiveDecimalId(id, 19);
}

// With 18 digits the largest id is 999999999999999999, so each valid task id fits a qint64.
bool isInternalTaskId(const QString &id)
{
    return isPositiveDecimalId(id, 18);
}

// The conversion fails above 9223372036854775807, so a 19-digit id can pass isInternalMessageId
// and still give 0 here, as 9999999999999999999 does.
qint64 internalIdValue(const QString &id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok, 10);
    return ok ? value : 0;
}

InternalReaction InternalReaction::fromJson(const json::value &value)
{
    const json::object &map = internal_json::object(value);
    return InternalReaction{ij::text(member(map, "emoji")), apiInt(member(map, "count")), flag(member(map, "mine"))};
}

QString InternalAttachment::predictedPath(const QString &id)
{
    return QStringLiteral("/internal/chat/attachments/") + id;
}

InternalAttachment InternalAttachment::fromJson(const json::value &value)
{
    const json::object &map = internal_json::object(value);
    InternalAttachment a;
    a.id = ij::id(member(map, "id"));
    a.name = ij::text(member(map, "name"));
    a.mime = ij::text(member(map, "mime"));
    const json::value *bytes = member(map, "bytes");
    // Only integers count; a double or a text leaves the size at 0. An unsigned value is compared
    // with the signed maximum first, because the cast could otherwise turn it negative.
    if (bytes && bytes->is_int64())
        a.bytes = bytes->get_int64();
    else if (bytes && bytes->is_uint64() && bytes->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        a.bytes = qint64(bytes->get_uint64());
    // The server's address is only compared, never stored. For id 42 both
    // "/internal/chat/attachments/42" and the same text behind "/api/v1" give the first form; any
    // other address leaves the path empty, and the attachment stays in the list without a
    // download.
    if (isInternalMessageId(a.id)) {
        const QString predicted = predictedPath(a.id);
        const QString url = ij::text(member(map, "url"));
        if (url == predicted || url == QStringLiteral("/api/v1") + predicted)
            a.path = predicted;
    }
    return a;
}

InternalMember InternalMember::fromJson(const json::value &value)
{
    const json::object &map = internal_json::object(value);
    return InternalMember{ij::id(member(map, "id")), ij::text(member(map, "name")), ij::text(member(map, "avatar_url"))};
}

InternalTask InternalTask::fromJson(const json::value &value)
{
    const json::object &map = internal_json::object(value);
    InternalTask t;
    t.id = ij::id(member(map, "id"));
    t.messageId = ij::id(member(map, "chat_message_id"));
    t.title = ij::text(member(map, "title"));
    t.description = ij::text(member(map, "description"));
    t.assigneeName = ij::text(member(map, "assignee_name"));
    t.dueAt = parseApiTime(member(map, "due_at"));
    t.status = ij::text(member(map, "status"));
    t.priority = ij::text(member(map, "priority"));
    // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: 250 becomes 100
    // and -5 becomes 0.
    t.progress = int(std::clamp<qint64>(apiInt(member(map, "progress")), 0, 100));
    t.report = ij::text(member(map, "report"));
    // An entry that is not a text becomes an empty line instead of vanishing, so the positions in
    // checklist_done keep pointing at the right entries.
    t.checklist = items<QString>(member(map, "checklist"), [](const json::value &v) { return ij::text(&v); });
    // Repeated positions collapse in the set. They are not compared with the checklist's length,
    // so code that indexes the list by them must check the bound itself.
    for (const qint64 position : items<qint64>(member(map, "checklist_done"), [](const json::value &v) { return apiInt(v); }))
        if (position >= 0 && position <= std::numeric_limits<int>::max())
            t.checked.insert(int(position));
    // The record's names differ from the server's here: can_edit feeds canUpdate and can_approve
    // feeds canDecide.
    t.canUpdate = flag(member(map, "can_edit"));
    t.canDecide = flag(member(map, "can_approve"));
    t.reviewNote = ij::text(member(map, "review_note"));
    return t;
}

InternalMessage InternalMessage::fromJson(const json::value &value)
{
    const json::object &map = internal_json::object(value);
    InternalMessage m;
    m.id = ij::id(member(map, "id"));
    m.authorId = ij::id(member(map, "author_id"));
    m.authorName = ij::text(member(map, "author_name"));
    m.avatarUrl = ij::text(member(map, "avatar_url"));
    m.text = ij::text(member(map, "text"));
    m.createdAt = parseApiTime(member(map, "created_at"));
    m.replyToId = ij::id(member(map, "reply_to_id"));
    // A message counts as recalled when recalled_at parses as a time; the time itself is not kept.
    m.recalled = parseApiTime(member(map, "recalled_at")).has_value();
    m.pinned = flag(member(map, "pinned"));
    m.seenCount = apiInt(member(map, "seen_count"));
    // One reaction or attachment that is not a map throws, which fails this message and the page
    // it belongs to.
    m.reactions = items<InternalReaction>(member(map, "reactions"), InternalReaction::fromJson);
    m.attachments = items<InternalAttachment>(member(map, "attachments"), InternalAttachment::fromJson);
    // Must follow the reads of id and recalled, since cardsOf() filters by both.
    m.workTaskCards = cardsOf(member(map, "work_tasks"), m.id, m.recalled);
    return m;
}

InternalRoomPage InternalRoomPage::fromJson(const json::value &answer, const QString &userId)
{
    const json::object &body = internal_json::object(answer);
    const json::value *metaValue = member(body, "meta");
    if (!metaValue)
        throw internal_json::invalidData();
    const json::object &meta = internal_json::object(*metaValue);
    const json::value *data = member(body, "data");
    const json::value *room = member(meta, "room");
    const bool company = room && room->is_string() && room->get_string() == "company";
    // The user id is compared in its text form, so the number 42 matches "42". Checking before any
    // message is read keeps another room's or another user's content out of the page.
    if (!company || ij::id(member(meta, "user_id")) != userId || !data || !data->is_array())
        throw ApiFailure(QStringLiteral("Chưa xác minh được phòng Nội bộ của công ty."));
    InternalRoomPage page;
    page.messages = items<InternalMessage>(data, InternalMessage::fromJson);
    page.hasMore = flag(member(meta, "has_more"));
    page.unreadCount = apiInt(member(meta, "unread_count"));
    page.lastReadId = ij::id(member(meta, "last_read_id"));
    page.revision = ij::id(member(meta, "revision"));
    page.canPost = flag(member(meta, "can_post"));
    page.canPin = flag(member(meta, "can_pin"));
    page.canAssign = flag(member(meta, "can_assign"));
    return page;
}

std::optional<QString> internalAvatarUrl(const QString &avatarPath)
{
    // The pattern is anchored, so the whole path must match and no scheme, host, query or escape
    // fits in. It still admits dots and slashes freely: "/uploads/../x" matches, which is why ".."
    // and "//" are refused separately.
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral("/(?:uploads|assets)/[A-Za-z0-9._/-]+")));
    if (!allowed.match(avatarPath).hasMatch() || avatarPath.contains(QStringLiteral(".."))
        || avatarPath.contains(QStringLiteral("//")))
        return std::nullopt;
    // Scheme and host come from the company profile; the input supplies nothing but the path.
    QUrl address = BackendProfile::company.origin();
    address.setPath(avatarPath);
    return address.toString();
}

QString internalTaskStatus(const QString &status)
{
    if (status == u"todo")
        return QStringLiteral("Chưa bắt đầu");
    if (status == u"in_progress")
        return QStringLiteral("Đang thực hiện");
    if (status == u"submitted")
        return QStringLiteral("Chờ duyệt");
    if (status == u"approved")
        return QStringLiteral("Đã duyệt");
    if (status == u"returned")
        return QStringLiteral("Cần bổ sung");
    return QStringLiteral("Chưa rõ trạng thái");
}

QString internalTaskPriority(const QString &priority)
{
    if (priority == u"low")
        return QStringLiteral("Thấp");
    if (priority == u"normal")
        return QStringLiteral("Bình thường");
    if (priority == u"high")
        return QStringLiteral("Cao");
    if (priority == u"urgent")
        return QStringLiteral("Khẩn");
    return {};
}

// These are the codes, not the labels; each needs its branch in internalTaskPriority(), or it
// would show an empty label.
QStringList internalTaskPriorities()
{
    return {QStringLiteral("low"), QStringLiteral("normal"), QStringLiteral("high"), QStringLiteral("urgent")};
}

} // namespace vudar
