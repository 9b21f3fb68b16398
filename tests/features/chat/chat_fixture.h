// The server side of one conversation (42) for the chat's tests and benchmark: its details,
// messages and notes as the fake backend serves them, and confirmations of what is posted.
#pragma once

#include "core/providers/graph_fixture.h"
#include "support/page_host.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>

namespace vudar::testing {

namespace json = boost::json;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;

inline const QString conversationPath = api(QStringLiteral("/conversations/42"));
inline const QString messagesPath = api(QStringLiteral("/conversations/42/messages"));
inline const QString notesPath = api(QStringLiteral("/conversations/42/notes"));

// The chat page as the application frame shows it, given `container` and `conversation`.
inline const HostedPage chatPage{
    .page = "ChatScreen {}", .imports = {"Vudar.Chat"}, .frame = {"required property var conversation"}, .handed = {"conversation"}};

inline json::object conversationMap(std::optional<json::object> window = std::nullopt)
{
    json::object map{{"id", "42"}, {"contact_name", "Chị Hoa"}, {"page_name", "Trang Vudar"}, {"assigned_user_id", 7}};
    if (window)
        map["messenger_window"] = *window;
    return map;
}

inline json::object windowMap(const char *state, const QDateTime &expires, const char *lastCustomer)
{
    return {{"state", state},
            {"expires_at", expires.toString(Qt::ISODate).toStdString()},
            {"last_customer_message_at", lastCustomer}};
}

// The server side of conversation 42: its messages (with what was posted), notes and details.
struct ChatServer {
    json::array messages;
    json::array notes;
    json::object conversation = conversationMap();
    int posts = 0;

    void install(GraphFixture &g)
    {
        g.backend.on("GET", conversationPath, [this](const RecordedRequest &) {
            return Response::json(json::object{{"conversation", conversation}});
        });
        g.backend.on("GET", messagesPath, [this](const RecordedRequest &) {
            return Response::json(json::object{{"data", messages}, {"meta", {{"read_receipt", "through_message_id_v1"}}}});
        });
        g.backend.on("GET", notesPath, [this](const RecordedRequest &) { return Response::json(json::object{{"data", notes}}); });
    }

    // Confirms a posted text or note and keeps it.
    Response confirm(const RecordedRequest &r, bool note)
    {
        const json::object body = r.json().value_or(json::value()).as_object();
        json::object data{{"id", std::to_string(900 + ++posts)},
                          {"conversation_id", "42"},
                          {"local_id", body.at("local_id")},
                          {"text", body.contains("text") ? body.at("text") : body.at("body")},
                          {"direction", note ? "internal_note" : "outbound"},
                          {"sent_at", "2026-01-01T00:00:30Z"}};
        if (note) {
            // The notes list names notes apart from messages.
            json::object listed = data;
            listed["id"] = "note:" + std::string(data.at("id").as_string());
            notes.push_back(listed);
        } else {
            messages.push_back(data);
        }
        return Response::json(json::object{{"data", data}});
    }
};

inline json::object chatCapabilities()
{
    return {{"ok", true}, {"data", {{"send_messages", true}}}};
}

// The graph signed in as user 7 with the right to send, over `server`.
inline void startChat(GraphFixture &g, ChatServer &server)
{
    g.answerCapabilities(chatCapabilities());
    server.install(g);
    g.signIn(TestUser{});
}

} // namespace vudar::testing
