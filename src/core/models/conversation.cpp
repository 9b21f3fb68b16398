/*
 * Reads one inbox conversation from JSON, whatever of several names the members came under, and
 * writes it back in a form that the same reader accepts. Reading first indexes the record's
 * members in one pass, then picks each field from the names it may have, sharing repeated texts
 * between the records of a list. Writing goes through one template, whether the result is a JSON
 * object or finished text. The two directions depend on each other: several keys are left out on
 * writing because the reader would draw a different conclusion from them. The reply window is read
 * and written the same way, and its state is worked out again for a given moment.
 */
#include "core/models/conversation.h"

#include "core/models/json_readers.h"
#include "core/models/record_json.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>

#include <array>
#include <iterator>
#include <vector>

namespace vudar {

namespace json = boost::json;
using record::text;

namespace {

// A time that states its zone; a zone-less one means nothing for the reply window.
std::optional<QDateTime> zonedTime(const json::value *value)
{
    // The zone is checked before parsing, so a time without one leaves the field empty. An empty
    // expiry later makes stateAt answer unknown instead of trusting a guessed hour.
    if (!value || !endsWithTimeZone(*value))
        return std::nullopt;
    return parseApiTime(*value);
}

std::optional<QString> attachmentPath(const std::optional<QString> &id, const QString &suffix = QString())
{
    // One to nineteen digits without a leading zero. The \A and \z anchors make the whole id
    // match, a trailing newline included, so nothing but digits gets into the path: "42" with the
    // poster suffix becomes "/attachments/42?variant=poster", while "042" or "4/2" gives nothing.
    static const QRegularExpression pattern(QStringLiteral("\\A[1-9][0-9]{0,18}\\z"));
    if (!id || !pattern.match(*id).hasMatch())
        return std::nullopt;
    return QStringLiteral("/attachments/") + *id + suffix;
}

// Covers the three number kinds in which a zero can be held. The text "0" gives false here;
// fromJson tests for it separately.
bool isNumberZero(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::int64:
        return value.get_int64() == 0;
    case json::kind::uint64:
        return value.get_uint64() == 0;
    case json::kind::double_:
        return value.get_double() == 0.0;
    default:
        return false;
    }
}

// The keys fromJson reads, each found once per record in one pass over its members: a page's
// records were each asked for some forty keys, a hash lookup apiece.
constexpr std::string_view memberKeys[] = {
    "assigned_name", "assigned_user_id", "assignment_response_due_at", "assignment_state",
    "avatar_url", "channel_id", "channel_name", "channel_type",
    "connector_key", "connector_name", "contact_avatar", "contact_id",
    "contact_name", "contact_status", "conversation_id", "conversation_type",
    "customer_avatar_url", "customer_name", "customer_phone", "effective_sla_due_at",
    "has_phone", "id", "inbox_stage_color", "inbox_stage_id",
    "inbox_stage_lock_version", "inbox_stage_name", "is_answered", "is_sla_overdue",
    "last_customer_inbound_at", "last_message", "last_message_at", "last_message_preview",
    "last_message_text", "last_message_thumbnail_attachment_id", "last_message_type", "last_message_video_poster_attachment_id",
    "lead_status", "messenger_window", "name", "owner_name",
    "page_name", "phone_normalized", "priority", "sla_due_at",
    "source", "source_name", "status", "unread_count",
    "updated_at"};
// Also the size of the pointer table in Members, which therefore grows with the list.
constexpr std::size_t memberKeyCount = std::size(memberKeys);

// The key's place in memberKeys, or -1. Keys are told apart by their length, then their bytes.
int memberIndex(std::string_view key)
{
    // Built once, on the first call. Bucket n holds the indexes of the keys n bytes long, so a
    // six-byte key is compared with "source" and "status" alone. The fill does not check its
    // index, so a key added to memberKeys must be shorter than 48 bytes; the longest now has 39.
    static const auto byLength = [] {
        std::array<std::vector<int>, 48> table;
        for (std::size_t i = 0; i < memberKeyCount; ++i)
            table[memberKeys[i].size()].push_back(int(i));
        return table;
    }();
    // Incoming keys may have any length, so this test has to come before the table is indexed.
    if (key.size() >= byLength.size())
        return -1;
    for (const int index : byLength[key.size()])
        if (memberKeys[index] == key)
            return index;
    return -1;
}

// An index over one JSON object that keeps pointers to its values, not copies. The object must
// outlive it and stay unmodified meanwhile. Members whose key is not in memberKeys are passed
// over.
class Members {
public:
    // A key of memberKeys, placed when compiled: a key not in the list does not compile.
    struct Key {
        // Deliberately usable as an implicit conversion: it lets callers write plain literals, as
        // in firstOf({"id", "conversation_id"}), and still pay for no lookup at run time.
        consteval Key(const char *name) : index(place(name)) {}
        std::size_t index;

    private:
        static consteval std::size_t place(std::string_view name)
        {
            for (std::size_t i = 0; i < memberKeyCount; ++i)
                if (memberKeys[i] == name)
                    return i;
            // Never thrown at run time: reaching a throw during constant evaluation is what makes
            // the compiler reject the key.
            throw "not a member key";
        }
    };

    // Keys are unique in a JSON object (the parser keeps the last of a repeated one).
    explicit Members(const json::object &map)
    {
        for (const json::key_value_pair &member : map)
            if (const int index = memberIndex(member.key()); index >= 0)
                m_values[std::size_t(index)] = &member.value();
    }

    // As object::if_contains.
    const json::value *find(Key key) const { return m_values[key.index]; }
    // True for a member that is stated as null, unlike present. The assignee logic in fromJson
    // relies on telling null from absent.
    bool contains(Key key) const { return find(key) != nullptr; }
    // As record::present, firstOf and firstNonBlankText.
    const json::value *present(Key key) const
    {
        const json::value *value = find(key);
        return value && !value->is_null() ? value : nullptr;
    }
    // Skips absent and null members but stops at an empty string: with "contact_name" set to ""
    // and "customer_name" set to "An", the empty one is returned.
    const json::value *firstOf(std::initializer_list<Key> keys) const
    {
        for (const Key key : keys)
            if (const json::value *value = present(key))
                return value;
        return nullptr;
    }
    // Goes on past blank texts too, so an empty first choice does not hide a usable later one.
    std::optional<QString> firstNonBlankText(std::initializer_list<Key> keys) const
    {
        for (const Key key : keys)
            if (std::optional<QString> text = record::nonBlankText(find(key)))
                return text;
        return std::nullopt;
    }

private:
    // The braces set every pointer to null, which is how a key missing from the record is
    // recognised.
    std::array<const json::value *, memberKeyCount> m_values{};
};

// Out is either the object builder or the text builder of record, so both forms get the same
// members. The keys must match those read by MessengerWindow::fromJson.
template <typename Out>
void writeWindow(const MessengerWindow &window, Out &out)
{
    out.text("state", window.state.name());
    out.time("expires_at", window.expiresAt);
    out.time("last_customer_message_at", window.lastCustomerMessageAt);
}

// The stored form, read back by Conversation::fromJson.
template <typename Out>
void writeConversation(const ConversationData &c, Out &out)
{
    out.text("id", c.id);
    out.text("customer_name", c.customerName);
    out.text("customer_avatar_url", c.customerAvatarUrl);
    out.text("source_name", c.sourceName);
    out.text("page_name", c.pageName);
    out.text("owner_name", c.ownerName);
    // Without an id a written null would read back as "nobody", dropping the owner's name.
    if (c.assignedUserId || !c.ownerName)
        out.text("assigned_user_id", c.assignedUserId);
    out.text("last_message", c.lastMessage);
    out.textWhenPresent("last_message_type", c.lastMessageType);
    out.textWhenPresent("last_message_thumbnail_attachment_id", c.lastMessageThumbnailAttachmentId);
    out.textWhenPresent("last_message_video_poster_attachment_id", c.lastMessageVideoPosterAttachmentId);
    out.text("customer_phone", c.customerPhone);
    out.textWhenPresent("contact_id", c.contactId);
    out.text("contact_status", c.contactStatus);
    out.text("channel_id", c.channelId);
    out.textWhenPresent("connector_key", c.connectorKey);
    out.textWhenPresent("channel_type", c.channelType);
    out.textWhenPresent("conversation_type", c.conversationType);
    out.text("priority", c.priority);
    // Without a stage name the status is the assignment state when the server sent one; when it
    // differs the server sent none, and a written default would replace the status on reading.
    if (c.inboxStageName || c.assignmentState == c.status)
        out.text("assignment_state", c.assignmentState);
    out.text("inbox_stage_id", c.inboxStageId);
    out.text("inbox_stage_name", c.inboxStageName);
    out.text("inbox_stage_color", c.inboxStageColor);
    out.integer("inbox_stage_lock_version", c.inboxStageLockVersion);
    out.time("sla_due_at", c.slaDueAt);
    // The reader looks at this key before "sla_due_at", so a change made to the other one alone
    // would be lost on reading back.
    out.time("effective_sla_due_at", c.slaDueAt);
    // Only a stated value: a written null would read back as "not overdue" and hide the badge
    // that the due time alone would show.
    if (c.isSlaOverdue)
        out.boolean("is_sla_overdue", *c.isSlaOverdue);
    out.time("last_customer_inbound_at", c.lastCustomerInboundAt);
    if (c.messengerWindow)
        out.object("messenger_window", [&window = *c.messengerWindow](Out &inner) { writeWindow(window, inner); });
    out.boolean("is_answered", c.isAnswered);
    // Has to be stated: the reader can otherwise infer it just from "phone_normalized", which is
    // not written; the phone goes out as "customer_phone".
    out.boolean("has_phone", c.hasPhone);
    // The reader prefers "last_message_at", but that key is not written, so this value is the one
    // that comes back.
    out.time("updated_at", c.updatedAt);
    // The reader's last choice, after the stage name and the assignment state. With no stage,
    // status "new" and assignment state "unassigned", the state was left out above, so "new" is
    // read back and the state returns to its default.
    out.text("status", c.status);
    out.integer("unread_count", c.unreadCount);
}

} // namespace

// ---- MessengerWindowState ----

QString MessengerWindowState::name() const
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when an Id is added.
    switch (m_id) {
    case Id::open:
        return QStringLiteral("open");
    case Id::expiring:
        return QStringLiteral("expiring");
    case Id::expired:
        return QStringLiteral("expired");
    case Id::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Gives a code for each state, but fromErrorCode recognises just the expired and unknown ones;
// "messenger_window_expiring" does not read back.
QString MessengerWindowState::errorCode() const
{
    return QStringLiteral("messenger_window_") + name();
}

// Compares with the output of name(), case included, so "Open" finds nothing. A state added to the
// class must be added to this list as well.
std::optional<MessengerWindowState> MessengerWindowState::fromName(const QString &name)
{
    for (MessengerWindowState state : {open, expiring, expired, unknown}) {
        if (state.name() == name)
            return state;
    }
    return std::nullopt;
}

// Case is ignored but spaces are not trimmed. An open or expiring code yields nothing, since it
// does not stand for a refusal.
std::optional<MessengerWindowState> MessengerWindowState::fromErrorCode(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    const QString c = code->toLower();
    if (c == u"messenger_window_expired" || c == u"meta_10_2018278")
        return expired;
    if (c == u"messenger_window_unknown")
        return unknown;
    return std::nullopt;
}

// ---- MessengerWindow ----

std::optional<MessengerWindow> MessengerWindow::fromJson(const json::value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const json::object &map = value.get_object();
    MessengerWindow window;
    // A missing, non-string or unrecognised state ends as unknown. An empty object therefore still
    // gives a window, in the unknown state and without times, while a non-object gives none.
    if (const json::value *state = map.if_contains("state"); state && state->is_string())
        window.state = MessengerWindowState::fromName(record::textOr(state, QString())).value_or(MessengerWindowState::unknown);
    window.expiresAt = zonedTime(map.if_contains("expires_at"));
    window.lastCustomerMessageAt = zonedTime(map.if_contains("last_customer_message_at"));
    return window;
}

std::optional<MessengerWindow> MessengerWindow::fromJson(const json::value *value)
{
    return value ? fromJson(*value) : std::nullopt;
}

json::object MessengerWindow::toJson() const
{
    record::ObjectOut out;
    writeWindow(*this, out);
    return out.take();
}

// A stated expired or unknown is final, even with an expiry in the future; the clock can only
// tighten an open or expiring window. With expiry at 12:00, an open window is still open at 10:30,
// expiring from 11:00 exactly (3,600,000 ms left) and expired from 12:00 exactly.
MessengerWindowState MessengerWindow::stateAt(const QDateTime &time) const
{
    if (state == MessengerWindowState::expired || state == MessengerWindowState::unknown)
        return state;
    // Without an expiry nothing supports the stated state any more, so even "open" becomes
    // unknown.
    if (!expiresAt)
        return MessengerWindowState::unknown;
    const qint64 remainingMs = time.msecsTo(*expiresAt);
    if (remainingMs <= 0)
        return MessengerWindowState::expired;
    if (remainingMs <= 3600 * 1000)
        return MessengerWindowState::expiring;
    return state;
}

// ---- Conversation ----

QString ConversationData::assignmentLabel() const
{
    // A name of spaces alone counts as no name and falls through to the two generic labels.
    const QString owner = ownerName.value_or(QString()).trimmed();
    if (!owner.isEmpty())
        return owner;
    return assignedUserId ? QStringLiteral("Đã phân công") : QStringLiteral("Chưa phân công");
}

bool ConversationData::isDirectMessenger() const
{
    // An absent optional never equals a string, so a conversation lacking one of the three members
    // is not direct.
    return connectorKey == QStringLiteral("facebook") && channelType == QStringLiteral("facebook_page")
        && conversationType == QStringLiteral("direct");
}

bool ConversationData::isRecruitmentLead() const
{
    // Exact, case-sensitive names. The default contact status "lead" is not among them, so a
    // record without a status is not a recruitment lead.
    static const QStringList stages = {QStringLiteral("candidate"), QStringLiteral("interview"), QStringLiteral("converted"),
                                       QStringLiteral("hired"), QStringLiteral("worker")};
    return stages.contains(contactStatus);
}

std::optional<QString> ConversationData::lastMessageThumbnailPath() const
{
    return attachmentPath(lastMessageThumbnailAttachmentId);
}

std::optional<QString> ConversationData::lastMessageVideoPosterPath() const
{
    return attachmentPath(lastMessageVideoPosterAttachmentId, QStringLiteral("?variant=poster"));
}

std::optional<QString> Conversation::parseAssignedUserId(const json::value *value)
{
    return assignedUserIdOf(text(value));
}

// " 17 " gives "17", while "0", "017", "-5" and "17a" give nothing. The number of digits is not
// limited, so the id should stay text and not be assumed to fit an integer.
std::optional<QString> Conversation::assignedUserIdOf(const std::optional<QString> &t)
{
    if (!t)
        return std::nullopt;
    const QString trimmed = t->trimmed();
    // [1-9][0-9]*, checked by hand: every conversation of a page has one.
    if (trimmed.isEmpty() || trimmed.front() < u'1' || trimmed.front() > u'9')
        return std::nullopt;
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return trimmed;
}

// Converts a string on its first appearance in a field and afterwards returns the stored QString,
// whose characters are shared by the copies. Values of other kinds have no bytes to serve as a key
// and bypass the store. The map keys are views into the JSON tree, so the tree must stay alive and
// unchanged while this object is in use.
std::optional<QString> ConversationListTexts::text(const json::value *value, Field field)
{
    if (!value || !value->is_string())
        return record::text(value);
    const std::string_view bytes = value->get_string();
    auto &seen = m_seen[field];
    auto found = seen.find(bytes);
    if (found == seen.end())
        found = seen.emplace(bytes, jsonTextForm(*value)).first;
    return found->second;
}

Conversation Conversation::fromJson(const json::object &map)
{
    // A store for this one call, used so that single records and lists go through the same reader.
    ConversationListTexts texts;
    return fromJson(map, texts);
}

Conversation Conversation::fromJson(const json::object &map, ConversationListTexts &texts)
{
    using Field = ConversationListTexts::Field;
    const Members members(map);
    const auto shared = [&texts](const json::value *value, Field field) { return texts.text(value, field); };
    const auto sharedOr = [&texts](const json::value *value, Field field, const QString &fallback) {
        return texts.text(value, field).value_or(fallback);
    };
    Data c;
    c.id = record::textOr(members.firstOf({"id", "conversation_id"}), QString());
    // Passing the field itself as fallback keeps the default set in ConversationData, so defaults
    // are defined in one place. The same pattern recurs below.
    c.customerName = record::textOr(members.firstOf({"contact_name", "customer_name", "name"}), c.customerName);
    c.customerAvatarUrl = members.firstNonBlankText({"contact_avatar", "customer_avatar_url", "avatar_url"});
    c.sourceName = shared(members.firstOf({"connector_name", "source_name", "source"}), Field::source);
    c.pageName = shared(members.firstOf({"channel_name", "page_name"}), Field::page);

    // A stated but invalid assignee means nobody owns the conversation, whatever name came with it.
    const json::value *assignee = members.find("assigned_user_id");
    // A page names the same few assignees again and again.
    c.assignedUserId = assignedUserIdOf(shared(assignee, Field::assignee));
    // No assignee member at all keeps the name; null or 0 drops it; 17 keeps it.
    if (!assignee || c.assignedUserId) {
        // A stated "assigned_name" wins even when it is null, and "owner_name" is then not
        // consulted.
        const json::value *owner = members.contains("assigned_name") ? members.find("assigned_name") : members.find("owner_name");
        const QString trimmed = sharedOr(owner, Field::owner, QString()).trimmed();
        if (!trimmed.isEmpty())
            c.ownerName = trimmed;
    }
    // Null, 0, "0" and a valid id are clear answers. An absent member or a text such as "abc" is
    // not, and leaves the assignee unconfirmed even though assignedUserId is empty in both
    // situations.
    c.assignmentConfirmed = assignee
        && (assignee->is_null() || isNumberZero(*assignee) || (assignee->is_string() && assignee->get_string() == "0")
            || c.assignedUserId);

    c.lastMessage = shared(members.firstOf({"last_message_preview", "last_message", "last_message_text"}), Field::lastMessage);
    c.lastMessageType = shared(members.find("last_message_type"), Field::lastMessageType);
    c.lastMessageThumbnailAttachmentId = text(members.find("last_message_thumbnail_attachment_id"));
    c.lastMessageVideoPosterAttachmentId = text(members.find("last_message_video_poster_attachment_id"));
    c.customerPhone = text(members.firstOf({"phone_normalized", "customer_phone"}));
    c.contactId = text(members.find("contact_id"));
    c.contactStatus = sharedOr(members.firstOf({"contact_status", "lead_status"}), Field::contactStatus, c.contactStatus);
    c.channelId = shared(members.find("channel_id"), Field::channelId);
    c.connectorKey = shared(members.find("connector_key"), Field::connectorKey);
    c.channelType = shared(members.find("channel_type"), Field::channelType);
    c.conversationType = shared(members.find("conversation_type"), Field::conversationType);
    c.priority = sharedOr(members.present("priority"), Field::priority, c.priority);
    c.assignmentState = sharedOr(members.present("assignment_state"), Field::assignmentState, c.assignmentState);
    c.inboxStageId = shared(members.find("inbox_stage_id"), Field::stageId);
    c.inboxStageName = shared(members.find("inbox_stage_name"), Field::stageName);
    c.inboxStageColor = shared(members.find("inbox_stage_color"), Field::stageColor);
    c.inboxStageLockVersion = apiInt(members.find("inbox_stage_lock_version"), 0);
    // The choice falls on the first non-null member before parsing, so an unreadable first time
    // does not fall back to the next.
    c.slaDueAt = parseApiTime(members.firstOf({"effective_sla_due_at", "assignment_response_due_at", "sla_due_at"}));
    // Three outcomes: an absent key leaves the field empty, and a present one, whatever it holds,
    // becomes true or false.
    if (const json::value *overdue = members.find("is_sla_overdue"))
        c.isSlaOverdue = apiBool(overdue);
    c.lastCustomerInboundAt = parseApiTime(members.find("last_customer_inbound_at"));
    c.messengerWindow = MessengerWindow::fromJson(members.find("messenger_window"));
    c.isAnswered = apiBool(members.find("is_answered"));
    const std::optional<QString> normalizedPhone = text(members.find("phone_normalized"));
    // A non-blank normalized phone outweighs a stated false. "customer_phone" does not count here,
    // which is why c.customerPhone is not used for the test.
    c.hasPhone = apiBool(members.find("has_phone")) || (normalizedPhone && !normalizedPhone->trimmed().isEmpty());
    // Each time is parsed before it is accepted, so an unreadable "last_message_at" still gives
    // way to "updated_at". When neither can be read, the epoch default stays.
    for (const Members::Key key : std::initializer_list<Members::Key>{"last_message_at", "updated_at"}) {
        if (const std::optional<QDateTime> time = parseApiTime(members.find(key))) {
            c.updatedAt = *time;
            break;
        }
    }
    // The stage name comes first: stage "Interview" with assignment state "assigned" gives status
    // "Interview". writeConversation depends on this order.
    c.status = sharedOr(members.firstOf({"inbox_stage_name", "assignment_state", "status"}), Field::status, c.status);
    c.unreadCount = apiInt(members.find("unread_count"), 0);
    return Conversation(std::move(c));
}

json::object Conversation::toJson() const
{
    record::ObjectOut out;
    writeConversation(**this, out);
    return out.take();
}

// Runs the same writer as toJson, so a member added to writeConversation appears in both forms.
std::string Conversation::toJsonText() const
{
    record::TextOut out;
    writeConversation(**this, out);
    return out.take();
}

} // namespace vudar
