// What a list of 10,000 conversations costs: reading them from the server's JSON, and copying
// and sorting the list as the inbox does on every page and realtime refresh. Shared records
// against the same fields held by value (what a plain struct would cost). Prints medians of
// several rounds and the ratios.

#include "core/models/conversation.h"
#include "support/median.h"

#include <QCoreApplication>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vudar;
using vudar::testing::medianMs;
namespace json = boost::json;

namespace {

// Builds the server's JSON objects up front, times turning them into Conversation records, then
// times copying, and copying plus sorting, the list in two shapes: Conversation handles and the
// ConversationData they dereference to. The by-value list is filled from the shared one, so both
// hold equal fields in the same order. Timed steps leave their source list unchanged for the next
// one. The sizes of the copies add up in a sink that decides the exit code, which gives the copies
// a visible use.
constexpr int rounds = 9;
constexpr int conversations = 10000;

json::object serverConversation(int i)
{
    // The first arg() fills every %1 with the number and the second fills the minute, padded to
    // two digits: i = 125 gives id 125 and minute 05. Only 60 different times occur among the
    // conversations.
    const QByteArray text = QStringLiteral(
        R"({"id":%1,"contact_name":"Khách %1","contact_avatar":"/avatars/%1.png","connector_name":"Facebook",
        "channel_name":"Trang tuyển dụng","last_message_preview":"Cho em hỏi lịch phỏng vấn ạ","last_message_type":"text",
        "phone_normalized":"0901234567","contact_id":"%1","contact_status":"candidate","channel_id":"4",
        "connector_key":"facebook","channel_type":"facebook_page","conversation_type":"direct","priority":"normal",
        "assignment_state":"assigned","assigned_user_id":"12","assigned_name":"Bình","inbox_stage_id":"2",
        "inbox_stage_name":"Đang tư vấn","inbox_stage_color":"blue","inbox_stage_lock_version":3,
        "effective_sla_due_at":"2025-05-01T10:00:00+07:00","last_customer_inbound_at":"2025-05-01T01:00:00Z",
        "messenger_window":{"state":"open","expires_at":"2025-05-02T01:00:00Z"},"is_answered":true,
        "last_message_at":"2025-05-01 01:%2:00","unread_count":2})")
                                 .arg(i)
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                 .toUtf8();
    return json::parse(text.toStdString()).as_object();
}

// Strictly greater, so two equal times compare false both ways. std::sort requires that, and >=
// would break it.
bool newerFirst(const ConversationData &a, const ConversationData &b)
{
    return a.updatedAt > b.updatedAt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    std::vector<json::object> payload;
    for (int i = 0; i < conversations; ++i)
        payload.push_back(serverConversation(i));

    std::vector<Conversation> shared;
    const double readMs = medianMs(rounds, [&] {
        // Without this each round would append to the last one's records. The final round's list
        // stays for the steps below.
        shared.clear();
        for (const json::object &map : payload)
            shared.push_back(Conversation::fromJson(map));
    });
    std::vector<ConversationData> byValue;
    for (const Conversation &c : shared)
        byValue.push_back(*c);

    std::size_t sink = 0;
    // The copy dies inside the callback, so the time includes releasing it.
    const double copyShared = medianMs(rounds, [&] {
        std::vector<Conversation> copy = shared;
        sink += copy.size();
    });
    const double copyValue = medianMs(rounds, [&] {
        std::vector<ConversationData> copy = byValue;
        sink += copy.size();
    });
    // Sorts a fresh copy each round, as a list left sorted by the round before would be a
    // different task. The figure therefore includes the copy.
    const double sortShared = medianMs(rounds, [&] {
        std::vector<Conversation> copy = shared;
        std::sort(copy.begin(), copy.end(), [](const Conversation &a, const Conversation &b) { return newerFirst(*a, *b); });
        sink += copy.size();
    });
    // Here the sort moves whole ConversationData elements, not handles.
    const double sortValue = medianMs(rounds, [&] {
        std::vector<ConversationData> copy = byValue;
        std::sort(copy.begin(), copy.end(), newerFirst);
        sink += copy.size();
    });

    std::printf("%d conversations, median of %d rounds\n", conversations, rounds);
    std::printf("read from JSON:        %8.3f ms\n", readMs);
    // By value over shared: 8 ms against 0.5 ms prints 16.0x.
    std::printf("copy list:   shared %8.3f ms, by value %8.3f ms, ratio %.1fx\n", copyShared, copyValue, copyValue / copyShared);
    std::printf("copy + sort: shared %8.3f ms, by value %8.3f ms, ratio %.1fx\n", sortShared, sortValue, sortValue / sortShared);
    return sink == 0 ? 1 : 0;
}
