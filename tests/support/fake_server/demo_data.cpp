/*
 * Turns the in-memory rows of the demo data into the JSON records the fake server answers with,
 * and keeps row and message history in step when a message is added. Rows refer to their channel,
 * stage, assignee and conversation by pointer, and lookups by id go through stored positions, so
 * the vectors must keep their elements in place. A conversation's history is derived from its seed
 * on first request and then stored. addMessage relies on that history existing before it changes
 * the row, because the derivation starts from the row's last activity.
 */
#include "support/fake_server/demo_data.h"

#include "core/models/lead.h"

namespace vudar::testing::demo {

namespace json = boost::json;

// Each call moves the state on by a fixed step, wrapping modulo 2^64, and mixes a copy. The mixed
// value is never written back, so a result depends only on the seed and on how many draws came
// before it.
std::uint64_t Random::next()
{
    // splitmix64: the same sequence on every platform and library.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int Random::below(int bound)
{
    // A bound of 0 or less returns before next() runs, so it uses up no draw and the later numbers
    // stay the same.
    return bound <= 0 ? 0 : int(next() % std::uint64_t(bound));
}

QString apiTime(const QDateTime &time)
{
    // The conversion to UTC has to come first: Qt::ISODate writes the "Z" only for a UTC time.
    // 10:00:00 at +07:00 becomes 03:00:00Z.
    return time.toUTC().toString(Qt::ISODate);
}

json::string jsonText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is counted in UTF-8 bytes, not in QString characters: "Lê" has two characters but
    // three bytes.
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

namespace {

json::value optionalText(const std::optional<QString> &text)
{
    // A missing value becomes a JSON null, so the key is still present in the record.
    return text ? json::value(jsonText(*text)) : json::value(nullptr);
}

json::value optionalTime(const std::optional<QDateTime> &time)
{
    return time ? json::value(jsonText(apiTime(*time))) : json::value(nullptr);
}

} // namespace

// ---- Users ----

bool DemoUser::readsWorkspace() const
{
    const json::value *view = capabilities.if_contains("view_workspace");
    const json::value *scope = capabilities.if_contains("read_scope");
    // Both capabilities must be there with the right type. The type checks come before get_bool
    // and get_string, which require a matching kind, so a missing or mistyped entry simply means
    // no workspace access.
    return view && view->is_bool() && view->get_bool() && scope && scope->is_string() && scope->get_string() == "workspace";
}

json::object DemoUser::sessionUser(const QString &workspaceId) const
{
    // Built field by field: login, password, mfaCode and capabilities are not part of the answer.
    return json::object{{"id", jsonText(id)},
                        {"workspace_id", jsonText(workspaceId)},
                        {"name", jsonText(name)},
                        {"role", jsonText(role)},
                        {"role_code", jsonText(roleCode)},
                        {"email", jsonText(email)},
                        {"avatar_url", nullptr},
                        {"presence", "online"}};
}

// ---- Conversations ----

std::optional<QDateTime> ConversationRow::slaDueAt() const
{
    // No deadline exists once the last message is outbound, or when no customer message time is
    // known. A customer message at 09:00 that is still last gives 09:30.
    if (answered() || !lastCustomerInboundAt.isValid())
        return std::nullopt;
    return lastCustomerInboundAt.addSecs(30 * 60);
}

bool ConversationRow::slaOverdue(const QDateTime &now) const
{
    const std::optional<QDateTime> due = slaDueAt();
    // The comparison is strict: with a deadline of 09:30:00 the row is not overdue at that moment,
    // but is one second later.
    return due && *due < now;
}

void ConversationRow::updateSearchText()
{
    // Must run again after a change to the name, phone or last message, or searches keep matching
    // the old text.
    searchText = (customerName + u' ' + phone.value_or(QString()) + u' ' + lastMessage + u' ' + id).toLower();
}

const DemoUser *DemoData::userByLogin(const QString &login) const
{
    // Exact, case-sensitive match; the first hit wins. The returned pointer aims into the vector
    // and lasts only until that vector reallocates.
    for (const DemoUser &user : users)
        if (user.login == login)
            return &user;
    return nullptr;
}

const DemoUser *DemoData::userById(const QString &id) const
{
    for (const DemoUser &user : users)
        if (user.id == id)
            return &user;
    return nullptr;
}

const DemoEmployee *DemoData::employeeById(const QString &id) const
{
    for (const DemoEmployee &employee : employees)
        if (employee.id == id)
            return &employee;
    return nullptr;
}

const DemoStage *DemoData::stageByKey(const QString &key) const
{
    for (const DemoStage &stage : stages)
        if (stage.key == key)
            return &stage;
    return nullptr;
}

ConversationRow *DemoData::conversation(const QString &id)
{
    const auto found = m_conversationIndex.constFind(id);
    // The index holds a position, not a pointer. Reordering conversations, or inserting or erasing
    // before the end, would make ids resolve to the wrong row.
    return found == m_conversationIndex.constEnd() ? nullptr : &conversations[std::size_t(*found)];
}

LeadRow *DemoData::lead(const QString &id)
{
    const auto found = m_leadIndex.constFind(id);
    return found == m_leadIndex.constEnd() ? nullptr : &leads[std::size_t(*found)];
}

bool DemoData::visible(const ConversationRow &row, const DemoUser &user, const QString &scope) const
{
    // Workspace scope depends on the user alone. Any other scope value is handled as assigned,
    // where a row without an assignee is visible to nobody.
    if (scope == u"workspace")
        return user.readsWorkspace();
    return row.assignee && row.assignee->id == user.id;
}

// channel and stage must be set, as they are dereferenced unconditionally; only the assignee may
// be null.
json::object DemoData::conversationRecord(const ConversationRow &row, const QDateTime &now) const
{
    const std::optional<QDateTime> due = row.slaDueAt();
    json::object record{
        {"id", jsonText(row.id)},
        {"customer_name", jsonText(row.customerName)},
        {"customer_avatar_url", nullptr},
        {"connector_name", row.channel->connectorKey == u"facebook" ? "Facebook" : "Zalo OA"},
        {"channel_name", jsonText(row.channel->name)},
        {"channel_id", jsonText(row.channel->id)},
        {"connector_key", jsonText(row.channel->connectorKey)},
        {"channel_type", jsonText(row.channel->channelType)},
        {"conversation_type", "direct"},
        {"assigned_user_id", row.assignee ? json::value(jsonText(row.assignee->id)) : json::value(nullptr)},
        {"assigned_name", row.assignee ? json::value(jsonText(row.assignee->name)) : json::value(nullptr)},
        {"assignment_state", row.assignee ? "assigned" : "unassigned"},
        {"last_message_preview", jsonText(row.lastMessage)},
        {"last_message_type", jsonText(row.lastMessageType)},
        {"phone_normalized", optionalText(row.phone)},
        {"has_phone", row.phone.has_value()},
        {"contact_status", jsonText(row.contactStatus)},
        {"priority", row.highPriority ? "high" : "normal"},
        {"inbox_stage_id", jsonText(row.stage->id)},
        {"inbox_stage_name", jsonText(row.stage->name)},
        {"inbox_stage_color", jsonText(row.stage->color)},
        {"inbox_stage_lock_version", row.stageLockVersion},
        {"effective_sla_due_at", optionalTime(due)},
        {"is_sla_overdue", row.slaOverdue(now)},
        {"last_customer_inbound_at", optionalTime(row.lastCustomerInboundAt.isValid() ? std::optional(row.lastCustomerInboundAt)
                                                                                       : std::nullopt)},
        {"is_answered", row.answered()},
        {"last_message_at", jsonText(apiTime(row.lastAt))},
        {"updated_at", jsonText(apiTime(row.lastAt))},
        {"created_at", jsonText(apiTime(row.createdAt))},
        {"unread_count", row.unread},
    };
    // Unlike the null fields above, this key is left out altogether when there is no thumbnail.
    if (row.lastThumbnailId)
        record["last_message_thumbnail_attachment_id"] = jsonText(*row.lastThumbnailId);
    for (const LeadRow &lead : leads) {
        // Leads are matched by address, so row must be the element inside conversations; a copy
        // would get no contact_id. If several leads point at it, the last one wins.
        if (lead.conversation == &row)
            record["contact_id"] = jsonText(lead.id);
    }
    if (row.channel->connectorKey == u"facebook" && row.lastCustomerInboundAt.isValid()) {
        // Messenger lets a page answer for 24 hours after the customer's last message.
        const QDateTime expires = row.lastCustomerInboundAt.addSecs(24 * 3600);
        const qint64 left = now.secsTo(expires);
        // For a last customer message at 10:00, the state is open until 09:00 the next day,
        // expiring from exactly 3600 seconds left, and expired from 10:00 on.
        const char *state = left <= 0 ? "expired" : left <= 3600 ? "expiring" : "open";
        record["messenger_window"] = json::object{{"state", state},
                                                  {"expires_at", jsonText(apiTime(expires))},
                                                  {"last_customer_message_at", jsonText(apiTime(row.lastCustomerInboundAt))}};
    }
    return record;
}

json::object DemoData::leadRecord(const LeadRow &lead) const
{
    const ConversationRow &row = *lead.conversation;
    // A stage key that LeadStage does not know yields no stage, and the raw key then serves as the
    // label below.
    const std::optional<LeadStage> stage = LeadStage::fromKey(lead.stageKey);
    json::array timeline;
    timeline.push_back(json::object{{"type", "created"},
                                    {"title", "Tạo Lead từ hội thoại"},
                                    {"summary", "Tạo Lead từ hội thoại"},
                                    {"at", jsonText(apiTime(lead.createdAt))},
                                    {"created_at", jsonText(apiTime(lead.createdAt))}});
    // A lead whose two times are equal has not moved yet and shows only its creation. Otherwise
    // there is one change entry, naming the current stage and not the steps in between.
    if (lead.updatedAt > lead.createdAt)
        timeline.push_back(json::object{{"type", "stage_changed"},
                                        {"title", jsonText(QStringLiteral("Chuyển sang ") + (stage ? stage->label() : lead.stageKey))},
                                        {"summary", jsonText(QStringLiteral("Chuyển sang ") + (stage ? stage->label() : lead.stageKey))},
                                        {"at", jsonText(apiTime(lead.updatedAt))},
                                        {"created_at", jsonText(apiTime(lead.updatedAt))}});
    return json::object{
        {"id", jsonText(lead.id)},
        {"display_name", jsonText(row.customerName)},
        {"phone_normalized", optionalText(row.phone)},
        {"has_phone", row.phone.has_value()},
        {"status", "active"},
        {"stage_key", jsonText(lead.stageKey)},
        {"stage_name", jsonText(stage ? stage->label() : lead.stageKey)},
        {"stage_conversation_id", row.id.toLongLong()},
        {"conversation_id", jsonText(row.id)},
        {"stage_lock_version", lead.lockVersion},
        {"can_update_stage", true},
        {"created_at", jsonText(apiTime(lead.createdAt))},
        {"source_name", jsonText(row.channel->name)},
        {"owner_name", row.assignee ? json::value(jsonText(row.assignee->name)) : json::value(nullptr)},
        {"avatar_url", nullptr},
        {"email", nullptr},
        {"campaign", jsonText(lead.campaign)},
        {"position_name", jsonText(row.job)},
        {"timeline", std::move(timeline)},
        {"updated_at", jsonText(apiTime(lead.updatedAt))},
    };
}

// ---- Messages ----

std::vector<json::object> &DemoData::messages(ConversationRow &row)
{
    // Generation reads the row's lastAt and lastInbound as they are at the first call. The
    // reference points into a QHash, so don't hold it across a call for another conversation,
    // whose insert may move the values.
    auto found = m_messages.find(row.id);
    if (found == m_messages.end())
        found = m_messages.insert(row.id, generatedMessages(row));
    return *found;
}

json::object &DemoData::addMessage(ConversationRow &row, bool inbound, const QString &text, const QDateTime &at,
                                   json::array attachments)
{
    // Has to come before the row changes below: a history generated afterwards would end at the
    // new message's time and direction, and the new message would then follow it a second time.
    std::vector<json::object> &list = messages(row);
    json::object message{{"id", jsonText(QString::number(nextId()))},
                         {"conversation_id", jsonText(row.id)},
                         {"direction", inbound ? "inbound" : "outbound"},
                         {"text", jsonText(text)},
                         {"sent_at", jsonText(apiTime(at))},
                         {"delivery_status", "sent"}};
    // The inbox names the kind of the last message, and shows a photo's thumbnail.
    QString kind = QStringLiteral("text");
    std::optional<QString> thumbnail;
    // Only the first attachment decides the kind. It is read before attachments is moved into the
    // message, since first refers into that array.
    if (!attachments.empty() && attachments.front().is_object()) {
        const json::object &first = attachments.front().get_object();
        const auto field = [&first](std::string_view key) {
            const json::value *v = first.if_contains(key);
            // An id may be a JSON integer or a string; both come out as text, and anything else as
            // an empty string.
            if (v && v->is_int64())
                return QString::number(v->get_int64());
            return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size())) : QString();
        };
        const QString mime = field("mime_type");
        kind = mime.startsWith(u"image/")   ? QStringLiteral("image")
               : mime.startsWith(u"audio/") ? QStringLiteral("audio")
               : mime.startsWith(u"video/") ? QStringLiteral("video")
                                            : QStringLiteral("file");
        if (kind == u"image" && !field("id").isEmpty())
            thumbnail = field("id");
    }
    if (!attachments.empty())
        message["attachments"] = std::move(attachments);
    list.push_back(std::move(message));
    row.lastAt = at;
    row.lastInbound = inbound;
    // The placeholder goes only into the row's preview; the message itself keeps its empty text.
    row.lastMessage = text.isEmpty() ? QStringLiteral("[Tệp]") : text;
    row.lastMessageType = kind;
    row.lastThumbnailId = thumbnail;
    // A customer message restarts the reply deadline and the Messenger window, both counted from
    // this time. An outbound one leaves this time and the unread count alone, and ends the
    // deadline through lastInbound.
    if (inbound) {
        row.lastCustomerInboundAt = at;
        ++row.unread;
    }
    row.updateSearchText();
    return list.back();
}

QString DemoData::fill(const QString &pattern, const ConversationRow &row) const
{
    QString text = pattern;
    // Takes the last word, where a Vietnamese name has its given name: "Nguyễn Thị Lan" gives
    // "Lan". A name without spaces is used whole.
    const QString given = row.customerName.section(u' ', -1);
    text.replace(QStringLiteral("{name}"), given);
    text.replace(QStringLiteral("{customer}"), row.customerName);
    text.replace(QStringLiteral("{job}"), row.job);
    text.replace(QStringLiteral("{place}"), row.place);
    return text;
}

QString DemoData::customerLine(Random &random, const ConversationRow &row) const
{
    // Uses one draw from the caller's generator, so the conversation's own stream, restarted from
    // its seed in generatedMessages, is not affected.
    return fill(random.pick(m_inbound), row);
}

std::vector<json::object> DemoData::generatedMessages(const ConversationRow &row) const
{
    // The order of draws is part of the data: gap and direction from newest to oldest, then one
    // text per message from oldest to newest. An added or reordered draw changes everything after
    // it.
    Random random(row.seed);
    const int count = row.generatedMessages;
    std::vector<QDateTime> times(static_cast<std::size_t>(count));
    std::vector<bool> inbound(static_cast<std::size_t>(count));
    // Needs a count of at least 1, as back() and front() are not defined on an empty vector. The
    // newest message is pinned to the row, and the rest are dated backwards from it.
    times.back() = row.lastAt;
    inbound.back() = row.lastInbound;
    for (int k = count - 1; k > 0; --k) {
        // Each gap is 5 to 89 minutes, so times strictly increase towards the newest message.
        times[std::size_t(k - 1)] = times[std::size_t(k)].addSecs(-60 * (5 + random.below(85)));
        // The side changes with a 70 percent chance, which gives mostly alternating turns with a
        // few runs from one side.
        inbound[std::size_t(k - 1)] = random.percent(70) ? !inbound[std::size_t(k)] : bool(inbound[std::size_t(k)]);
    }
    // The customer always writes first.
    inbound.front() = true;

    std::vector<json::object> list;
    list.reserve(std::size_t(count));
    // Each conversation gets its own block of ids: 12 yields 12001, 12002 and so on. Blocks stay
    // apart for up to 1000 messages.
    const qint64 base = row.id.toLongLong() * 1000;
    for (int k = 0; k < count; ++k) {
        const bool in = inbound[std::size_t(k)];
        const QString text = fill(in ? random.pick(m_inbound) : random.pick(m_outbound), row);
        list.push_back(json::object{{"id", jsonText(QString::number(base + k + 1))},
                                    {"conversation_id", jsonText(row.id)},
                                    {"direction", in ? "inbound" : "outbound"},
                                    {"text", jsonText(text)},
                                    {"sent_at", jsonText(apiTime(times[std::size_t(k)]))},
                                    {"delivery_status", "sent"}});
    }
    return list;
}

} // namespace vudar::testing::demo
