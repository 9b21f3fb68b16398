// Expands the seed into the data set. Every choice comes from a random stream of the item's own, seeded
// by its position, so the same seed, count and anchor always give the same data.

#include "support/fake_server/demo_data.h"

#include "core/models/lead.h"

#include <QFile>

#include <boost/json/parse.hpp>

#include <stdexcept>
#include <unordered_set>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Marked noreturn so that the readers below can check a value, call this and carry on without an
// else branch. The exception leaves generate() altogether, so a faulty seed gives no data set
// rather than a partial one.
[[noreturn]] void malformed(std::string_view what)
{
    throw std::runtime_error("the demo seed is malformed: " + std::string(what));
}

// Returns a reference into `map`, so the seed has to outlive whatever the caller keeps. A key that
// is present with null passes here and is refused by the type check of the calling reader.
const json::value &member(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    if (!value)
        malformed("\"" + std::string(key) + "\" is missing");
    return *value;
}

QString text(const json::object &map, std::string_view key)
{
    const json::value &value = member(map, key);
    if (!value.is_string())
        malformed("\"" + std::string(key) + "\" is not a text");
    return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
}

QString textOr(const json::object &map, std::string_view key)
{
    return map.contains(key) ? text(map, key) : QString();
}

// The parser stores a whole number as int64 when it fits, so 5 passes, while 5.0, "5" and anything
// above the int64 range are refused.
qint64 integer(const json::object &map, std::string_view key)
{
    const json::value &value = member(map, key);
    if (!value.is_int64())
        malformed("\"" + std::string(key) + "\" is not an integer");
    return value.get_int64();
}

const json::object &object(const json::value &value, std::string_view what)
{
    if (!value.is_object())
        malformed(std::string(what) + " is not a map");
    return value.get_object();
}

// An empty list is refused along with a missing one, because the entries are later picked from at
// random and a pick needs at least one.
const json::array &list(const json::object &map, std::string_view key)
{
    const json::value &value = member(map, key);
    if (!value.is_array() || value.get_array().empty())
        malformed("\"" + std::string(key) + "\" is not a list with entries");
    return value.get_array();
}

QStringList texts(const json::object &map, std::string_view key)
{
    QStringList out;
    for (const json::value &item : list(map, key)) {
        if (!item.is_string())
            malformed("\"" + std::string(key) + "\" holds something other than texts");
        out.append(QString::fromUtf8(item.get_string().data(), qsizetype(item.get_string().size())));
    }
    return out;
}

// An index into `weights` chosen in proportion to them.
int weighted(Random &random, const std::vector<int> &weights)
{
    int total = 0;
    for (int w : weights)
        total += w;
    // The roll is used up weight by weight. With weights 5, 3 and 2 the total is 10; a roll of 6
    // is not below 5, becomes 1, and 1 is below 3, so index 1 is chosen. An entry of weight 0 is
    // never chosen, since no roll is below 0.
    int roll = random.below(total);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (roll < weights[i])
            return int(i);
        roll -= weights[i];
    }
    // A roll below the total has already returned from the loop, so this only gives the function a
    // value on its last path.
    return int(weights.size()) - 1;
}

// Each item's own stream: the position, spread over the whole range, with the kind of item mixed in.
Random streamFor(std::uint64_t kind, qsizetype position)
{
    // Adding 1 keeps position 0 from multiplying to 0, which would leave the kind alone as the
    // seed. The unsigned product wraps around by definition, and because the multiplier is odd,
    // different positions of one kind get different seeds.
    return Random((std::uint64_t(position) + 1) * 0x9E3779B97F4A7C15ULL ^ kind);
}

QString vietnamDate(const QDateTime &time)
{
    // Vietnam is at UTC+7 all year, so shifting the UTC time by seven hours and reading its date
    // gives the local day: 18:00 UTC on a Monday becomes 01:00 and yields Tuesday.
    return time.toUTC().addSecs(7 * 3600).date().toString(Qt::ISODate);
}

struct Names {
    QStringList family, maleMiddle, maleGiven, femaleMiddle, femaleGiven;
};

QString phoneNumber(Random &random)
{
    // Leading 0, a two-digit prefix and seven random digits make a ten-digit number, such as 0 +
    // 32 + 1234567.
    static const char *prefixes[] = {"32", "35", "37", "39", "70", "77", "86", "90", "93", "98"};
    QString phone = QStringLiteral("0") + QString::fromLatin1(random.pick(prefixes));
    for (int i = 0; i < 7; ++i)
        phone += QChar(u'0' + random.below(10));
    return phone;
}

// Fills the lists that the generated rows later point into, and the weights beside them. An index
// into stageWeights is also an index into data.stages, so both must grow together; assigneeWeights
// gets one entry more than there are employees.
void readCatalogues(DemoData &data, const json::object &seed, std::vector<int> &assigneeWeights,
                    std::vector<int> &stageWeights)
{
    data.workspaceId = text(seed, "workspace_id");
    const json::object &branch = object(member(seed, "branch"), "\"branch\"");
    data.branchId = integer(branch, "id");
    data.branchName = text(branch, "name");

    for (const json::value &item : list(seed, "users")) {
        const json::object &map = object(item, "a user");
        // Only mfa_code may be left out, which gives an empty text; any other missing key stops
        // the generation.
        DemoUser user{text(map, "id"), text(map, "login"), text(map, "password"), textOr(map, "mfa_code"),
                      text(map, "name"), text(map, "role"), text(map, "role_code"), text(map, "email"),
                      object(member(map, "capabilities"), "\"capabilities\"")};
        data.users.push_back(std::move(user));
    }
    for (const json::value &item : list(seed, "employees")) {
        const json::object &map = object(item, "an employee");
        data.employees.push_back({text(map, "id"), text(map, "name")});
        assigneeWeights.push_back(int(integer(map, "weight")));
    }
    // Has to come after the employees' weights: the extra last index, equal to the number of
    // employees, is how generate() recognises a conversation without an assignee.
    assigneeWeights.push_back(int(integer(seed, "unassigned_weight")));
    for (const json::value &item : list(seed, "channels")) {
        const json::object &map = object(item, "a channel");
        data.channels.push_back({text(map, "id"), text(map, "name"), text(map, "connector_key"), text(map, "channel_type")});
    }
    for (const json::value &item : list(seed, "stages")) {
        const json::object &map = object(item, "a stage");
        data.stages.push_back({text(map, "id"), text(map, "name"), text(map, "color"), text(map, "stage_key")});
        stageWeights.push_back(int(integer(map, "weight")));
    }
}

} // namespace

json::object DemoData::loadSeed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the demo seed " + path.toStdString() + ": " + file.errorString().toStdString());
    // With an error code the parser reports bad JSON here instead of throwing its own exception,
    // so the message can name the path. Valid JSON that is no map, such as a list, is refused in
    // the same way.
    boost::system::error_code error;
    json::value value = json::parse(file.readAll().toStdString(), error);
    if (error || !value.is_object())
        throw std::runtime_error("the demo seed " + path.toStdString() + " is not a JSON map");
    return std::move(value.get_object());
}

// Builds the set in order of dependence: catalogues, conversations that point into them, leads
// that point to conversations, then each user's notifications, which need both. A list must be
// complete before pointers to its entries are taken, since growing it can move them.
DemoData DemoData::generate(const json::object &seed, const GenerateOptions &options)
{
    DemoData data;
    data.anchor = options.now.toUTC();
    // Cuts the anchor to the whole minute, so 10:42:37 becomes 10:42:00 and the times counted back
    // from it carry no stray seconds.
    data.anchor.setTime(QTime(data.anchor.time().hour(), data.anchor.time().minute()));

    std::vector<int> assigneeWeights;
    std::vector<int> stageWeights;
    readCatalogues(data, seed, assigneeWeights, stageWeights);
    data.m_inbound = texts(seed, "inbound");
    data.m_outbound = texts(seed, "outbound");
    const json::object &nameLists = object(member(seed, "names"), "\"names\"");
    const Names names{texts(nameLists, "family"), texts(nameLists, "male_middle"), texts(nameLists, "male_given"),
                      texts(nameLists, "female_middle"), texts(nameLists, "female_given")};
    const QStringList places = texts(seed, "places");
    const QStringList jobs = texts(seed, "jobs");
    const QStringList statuses = texts(seed, "contact_statuses");

    // A week of activity, the newest conversations first.
    constexpr qint64 spanMinutes = 7 * 24 * 60;
    const int count = std::max(0, options.conversations);
    // The week is 10080 minutes, so 300 conversations lie 33 minutes apart. Above 10080
    // conversations the division gives 0 and the step is held at 1, which makes the set reach back
    // further than a week. The inner max avoids dividing by zero when no conversations are asked
    // for.
    const qint64 step = std::max<qint64>(1, spanMinutes / std::max(1, count));
    data.conversations.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // The order of the draws is part of the result: a draw added or removed in the middle
        // changes every later value of this row, but no other row, as each has its own stream.
        Random random = streamFor(0xC0, i);
        ConversationRow row;
        row.id = QString::number(1001 + i);
        const bool female = random.percent(55);
        row.customerName = random.pick(names.family) + u' '
            + (female ? random.pick(names.femaleMiddle) : random.pick(names.maleMiddle)) + u' '
            + (female ? random.pick(names.femaleGiven) : random.pick(names.maleGiven));
        // When no number is given the digits are not drawn either, so the draws that follow start
        // from a different place in the stream.
        if (random.percent(55))
            row.phone = phoneNumber(random);
        row.channel = &random.pick(data.channels);
        const int assignee = weighted(random, assigneeWeights);
        // With four employees the indexes 0 to 3 name one of them and index 4, the extra weight,
        // leaves the conversation unassigned.
        row.assignee = assignee < int(data.employees.size()) ? &data.employees[std::size_t(assignee)] : nullptr;
        // The first conversation, the one with the long history, is the first employee's: the staff account.
        if (i == 0)
            row.assignee = &data.employees.front();
        // Points into data.stages, as the channel and assignee do into their lists, so those
        // catalogues must not be changed once rows exist.
        row.stage = &data.stages[std::size_t(weighted(random, stageWeights))];
        row.stageLockVersion = 1 + random.below(5);
        row.highPriority = random.percent(15);
        row.contactStatus = random.pick(statuses);
        row.job = random.pick(jobs);
        row.place = random.pick(places);
        // Each row falls within its own step, which keeps the list strictly newest first. With a
        // step of 33, row 2 lies 66 to 98 minutes before the anchor and row 3 starts at 99. The
        // branch bell below relies on this order.
        row.lastAt = data.anchor.addSecs(-60 * (i * step + random.below(int(step))));
        // Counted back from the last activity by less than 72 hours, so a conversation is never
        // created after its last message.
        row.createdAt = row.lastAt.addSecs(-60 * random.below(72 * 60));
        // The first conversation has a long history, for paging through older messages.
        row.generatedMessages = i == 0 ? 140 : 3 + random.below(10);
        row.lastInbound = random.percent(55);
        // Unread messages exist only when the customer wrote last; after an outbound message the
        // count is 0 and nothing is drawn for it.
        row.unread = row.lastInbound && random.percent(70) ? 1 + random.below(4) : 0;
        row.seed = random.next();

        // Called once the row's own fields are set, because the messages are made from the row.
        // The list is used here only to derive the preview and the last inbound time, and is then
        // dropped.
        const std::vector<json::object> messages = data.generatedMessages(row);
        const json::object &last = messages.back();
        row.lastMessage = QString::fromUtf8(last.at("text").get_string().data(), qsizetype(last.at("text").get_string().size()));
        // Walks from the newest message backwards and stops at the first inbound one. If the
        // customer wrote none, lastCustomerInboundAt stays unset.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->at("direction").get_string() == "inbound") {
                row.lastCustomerInboundAt = QDateTime::fromString(QString::fromUtf8(it->at("sent_at").get_string().c_str()), Qt::ISODate);
                break;
            }
        }
        row.updateSearchText();
        // Taken before the push, so the current size is the position the row is about to get: 0
        // for the first.
        data.m_conversationIndex.insert(row.id, qsizetype(data.conversations.size()));
        data.conversations.push_back(std::move(row));
    }

    // Leads of about half of the conversations, in every stage.
    const QList<LeadStage> leadStages = LeadStage::values();
    static const char *campaigns[] = {"Tuyển gấp tháng này", "Ngày hội việc làm", "Giới thiệu bạn bè"};
    for (qsizetype i = 0; i < qsizetype(data.conversations.size()); ++i) {
        // A stream of a different kind from the conversations', so changes to how leads are drawn
        // leave the conversations as they were.
        Random random = streamFor(0x1EAD, i);
        if (!random.percent(45))
            continue;
        const ConversationRow &row = data.conversations[std::size_t(i)];
        LeadRow lead;
        // Numbered by the conversation's position, not by the count of leads: conversation 1004
        // has lead 5004 if it has one. Skipped conversations leave gaps.
        lead.id = QString::number(5001 + i);
        // The conversations are complete by now, so the address of a row stays valid while the
        // leads are built.
        lead.conversation = &row;
        lead.stageKey = random.pick(leadStages).key();
        lead.lockVersion = 1 + random.below(4);
        lead.campaign = QString::fromUtf8(random.pick(campaigns));
        lead.createdAt = row.createdAt;
        lead.updatedAt = random.percent(50) ? row.lastAt : row.createdAt;
        data.m_leadIndex.insert(lead.id, qsizetype(data.leads.size()));
        data.leads.push_back(std::move(lead));
    }

    // Notifications: each type twice per user, the newer one unread, pointing at the user's own work.
    const json::array &templates = list(seed, "notifications");
    const json::array &internalTemplates = list(seed, "internal_notifications");
    const json::array &attendanceTemplates = list(seed, "attendance_events");
    // One counter runs through the notifications, the internal ones and the bell, so a number is
    // not used twice among them. Adding a user or a template shifts the numbers that come after
    // it.
    qint64 notificationId = 0;
    for (const DemoUser &user : data.users) {
        std::vector<const ConversationRow *> own;
        for (const ConversationRow &row : data.conversations)
            if (data.visible(row, user, user.readsWorkspace() ? QStringLiteral("workspace") : QStringLiteral("assigned")))
                own.push_back(&row);
        // Holds addresses, not ids: a lead belongs to the user when it points at the very row
        // collected above.
        const std::unordered_set<const ConversationRow *> ownSet(own.begin(), own.end());
        std::vector<const LeadRow *> ownLeads;
        for (const LeadRow &lead : data.leads)
            if (ownSet.contains(lead.conversation))
                ownLeads.push_back(&lead);

        // Seeded by the user's id instead of the place in the list, so reordering the users keeps
        // each one's draws. An id that is not a number counts as 0.
        Random random = streamFor(0x407, user.id.toLongLong());
        std::vector<json::object> &feed = data.notifications[user.id];
        for (int round = 0; round < 2; ++round) {
            for (std::size_t k = 0; k < templates.size(); ++k) {
                const json::object &t = object(templates[k], "a notification");
                // Minutes before the anchor. Template 2 in round 1 gives 15 + 74 + 1560 = 1649,
                // plus up to 29 at random. The random part is smaller than the 37 between
                // templates, so those of one round keep their order.
                const QDateTime at = data.anchor.addSecs(-60 * (15 + int(k) * 37 + round * 26 * 60 + random.below(30)));
                // Stays null for a user who sees no conversations; the steps below then leave out
                // the conversation id and use a general name.
                const ConversationRow *row = own.empty() ? nullptr : own[std::size_t(random.below(int(own.size())))];
                QString summary = text(t, "summary");
                json::object item{{"id", ++notificationId},
                                  {"type", jsonText(text(t, "type"))},
                                  {"created_at", jsonText(apiTime(at))},
                                  {"read_at", round == 0 ? json::value(nullptr) : json::value(jsonText(apiTime(at.addSecs(600))))}};
                const QString target = textOr(t, "target");
                if (target == u"lead" && !ownLeads.empty()) {
                    const LeadRow *lead = ownLeads[std::size_t(random.below(int(ownLeads.size())))];
                    // Switches to the lead's conversation so that the customer named in the
                    // summary is the one the lead belongs to. A user without leads keeps the row
                    // drawn above, and the item gets no lead_id.
                    row = lead->conversation;
                    item["lead_id"] = jsonText(lead->id);
                }
                if (row)
                    summary.replace(QStringLiteral("{customer}"), row->customerName);
                if (row && target == u"conversation")
                    item["conversation_id"] = jsonText(row->id);
                // Does nothing when a customer's name was already filled in; without a row it puts
                // a general word for a customer in place of the marker.
                item["summary"] = jsonText(summary.replace(QStringLiteral("{customer}"), QStringLiteral("Khách hàng")));
                feed.push_back(std::move(item));
            }
        }
        // Newest first. The times are compared as texts, which matches their order in time only as
        // long as apiTime writes them all in one zone and with the same width.
        std::sort(feed.begin(), feed.end(), [](const json::object &a, const json::object &b) {
            return a.at("created_at").get_string() > b.at("created_at").get_string();
        });

        std::vector<json::object> &internal = data.internalNotifications[user.id];
        for (std::size_t k = 0; k < internalTemplates.size(); ++k) {
            const json::object &t = object(internalTemplates[k], "an internal notification");
            const qint64 id = ++notificationId;
            const QString type = text(t, "type");
            // The same number appears twice, as the text "internal:12" in id and as the plain 12
            // in event_id. Every third template, k = 2, 5 and so on, is already read.
            json::object item{{"id", jsonText(QStringLiteral("internal:") + QString::number(id))},
                              {"event_id", id},
                              {"type", jsonText(type)},
                              {"summary", jsonText(text(t, "summary"))},
                              {"created_at", jsonText(apiTime(data.anchor.addSecs(-60 * (40 + int(k) * 53))))},
                              {"read_at", k % 3 == 2 ? json::value(jsonText(apiTime(data.anchor))) : json::value(nullptr)}};
            // The type's prefix decides what the item refers to: with number 12 a chat item gets
            // message 8012, any other gets task 9012.
            if (type.startsWith(QStringLiteral("internal.chat.")))
                item["internal_message_id"] = 8000 + id;
            else
                item["task_id"] = 9000 + id;
            if (t.contains("branch"))
                item["internal_branch_id"] = data.branchId;
            internal.push_back(std::move(item));
        }

        std::vector<json::object> &attendance = data.attendanceEvents[user.id];
        for (int day = 0; day < 3; ++day) {
            for (std::size_t k = 0; k < attendanceTemplates.size(); ++k) {
                const json::object &t = object(attendanceTemplates[k], "an attendance event");
                // Hours before the anchor: template 2 on day 1 gives 2 + 24 + 18 = 44. Nothing is
                // drawn at random here.
                const QDateTime at = data.anchor.addSecs(-3600 * (2 + day * 24 + int(k) * 9));
                attendance.push_back(json::object{
                    {"id", jsonText(QStringLiteral("evt-%1-%2-%3").arg(user.id).arg(day).arg(k))},
                    {"type", jsonText(text(t, "type"))},
                    {"summary", jsonText(text(t, "summary"))},
                    {"employee_id", jsonText(user.id)},
                    {"work_date", jsonText(vietnamDate(at))},
                    {"occurred_at", jsonText(apiTime(at))},
                    {"read_at", day == 0 ? json::value(nullptr) : json::value(jsonText(apiTime(at.addSecs(300))))}});
            }
        }
    }

    // The branch bell: the branch's newest unread customer messages.
    for (const ConversationRow &row : data.conversations) {
        // The rows run newest first, so stopping at 30 keeps the newest ones that qualify.
        if (data.bell.size() >= 30)
            break;
        if (!row.lastInbound || row.unread == 0)
            continue;
        data.bell.push_back(json::object{{"id", ++notificationId},
                                         {"type", "message_received"},
                                         {"summary", jsonText(row.customerName + QStringLiteral(": ") + row.lastMessage)},
                                         {"conversation_id", jsonText(row.id)},
                                         {"created_at", jsonText(apiTime(row.lastAt))},
                                         {"read_at", data.bell.size() % 4 == 3 ? json::value(jsonText(apiTime(row.lastAt.addSecs(120))))
                                                                               : json::value(nullptr)}});
    }

    // Personal Zalo threads of one staff member.
    const json::object &zalo = object(member(seed, "zalo_personal"), "\"zalo_personal\"");
    const QStringList zaloLines = texts(zalo, "lines");
    const QString zaloUser = text(zalo, "user");
    for (qint64 t = 0; t < integer(zalo, "threads"); ++t) {
        Random random = streamFor(0x2A10, t);
        ZaloThreadRow thread;
        thread.id = QString::number(700001 + t);
        thread.userId = zaloUser;
        thread.contactName = random.pick(names.family) + u' ' + random.pick(names.femaleMiddle) + u' '
            + random.pick(names.femaleGiven);
        // Threads lie 95 minutes apart, the first 20 minutes before the anchor, so they too run
        // newest first.
        thread.lastAt = data.anchor.addSecs(-60 * (20 + t * 95));
        const int lines = 2 + random.below(3);
        for (int k = 0; k < lines; ++k) {
            thread.messages.push_back(json::object{
                {"id", jsonText(QString::number(710000 + t * 10 + k))},
                {"conversation_id", jsonText(thread.id)},
                {"source", "zalo_personal"},
                {"direction", "inbound"},
                {"sender_type", "contact"},
                {"body", jsonText(random.pick(zaloLines))},
                {"sent_at", jsonText(apiTime(thread.lastAt.addSecs(-300 * (lines - 1 - k))))}});
        }
        data.zaloThreads.push_back(std::move(thread));
    }
    return data;
}

} // namespace vudar::testing::demo
