// The server side of the company room for the internal feature's tests and benchmark: pages of
// messages as the backend serves them, what is posted, the read mark and the tasks.
#pragma once

#include "core/providers/graph_fixture.h"
#include "support/test_camera.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <QMap>

#include <functional>
#include <optional>

namespace vudar::testing {

namespace json = boost::json;

inline const QString roomPath = api(QStringLiteral("/internal/chat"));
inline const QString readMarkPath = api(QStringLiteral("/internal/chat/read"));
inline const QString tasksPath = api(QStringLiteral("/internal/tasks"));

// An empty text becomes "Tin <id>". The time is id minutes after midnight UTC on 2026-01-01, so a
// higher id is also a later message: 1003 gives 16:43.
inline json::object roomMessage(qint64 id, const QString &text = {}, const char *author = "31")
{
    return {{"id", std::to_string(id)},
            {"author_id", author},
            {"author_name", std::string(author) == "7" ? "Nhân viên" : "Phạm Minh Tuấn"},
            {"text", (text.isEmpty() ? QStringLiteral("Tin %1").arg(id) : text).toStdString()},
            {"created_at", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(id * 60).toString(Qt::ISODate).toStdString()}};
}

// The room of user 7: messages by id, paged newest first by 50 as the backend does.
struct RoomServer {
    // Ordered by id, which the paging relies on. Inserting an id that is already there replaces
    // the message.
    QMap<qint64, json::object> messages;
    QString revision = QStringLiteral("r1");
    QString lastReadId = QStringLiteral("0");
    bool canPin = true;
    json::array tasks;
    // What a page answer becomes, given the page (tests break answers with it).
    std::function<Response(json::object page, const RecordedRequest &)> pageAnswer;
    // Counts accepted posts and so numbers their messages; a post refused through failingLocalIds
    // leaves it alone.
    int posts = 0;
    // A post that fails with this status when its local id is listed here.
    QHash<QString, int> failingLocalIds;

    // Both ends are included: fill(1001, 1060) stores 60 messages.
    void fill(qint64 from, qint64 to)
    {
        for (qint64 id = from; id <= to; ++id)
            messages.insert(id, roomMessage(id));
    }

    json::object page(const RecordedRequest &r) const
    {
        // Stays false when before_id does not parse as a number; the filter below is then skipped
        // and the newest page is served.
        bool ok = false;
        const qint64 before = r.queryValue(QStringLiteral("before_id")).toLongLong(&ok);
        json::array data;
        QList<json::object> newest;
        bool more = false;
        // Walks back from the highest id. The step comes first because cend() is past the last
        // entry; an empty room skips the loop.
        for (auto it = messages.cend(); it != messages.cbegin();) {
            --it;
            // The bound itself is left out: before_id 1011 starts the page at 1010.
            if (ok && it.key() >= before)
                continue;
            // A 51st match proves there is more without joining the page, so exactly 50 remaining
            // messages give has_more false.
            if (newest.size() == 50) {
                more = true;
                break;
            }
            newest.append(it.value());
        }
        // Collected newest first, but sent oldest first.
        for (auto it = newest.crbegin(); it != newest.crend(); ++it)
            data.push_back(*it);
        return {{"ok", true},
                {"data", std::move(data)},
                {"meta",
                 {{"room", "company"},
                  {"user_id", "7"},
                  {"has_more", more},
                  {"last_read_id", lastReadId.toStdString()},
                  {"revision", revision.toStdString()},
                  {"can_post", true},
                  {"can_pin", canPin},
                  {"can_assign", true}}}};
    }

    // The handlers keep a pointer to this object, so it must stay in place and outlive their use.
    // They read its fields on each request, so changes made after install still show.
    void install(GraphFixture &g)
    {
        g.backend.on("GET", roomPath, [this](const RecordedRequest &r) {
            json::object p = page(r);
            return pageAnswer ? pageAnswer(std::move(p), r) : Response::json(p);
        });
        // Echoes the posted id and leaves lastReadId as it was. The body must be a JSON object, as
        // as_object() throws otherwise.
        g.backend.on("POST", readMarkPath, [](const RecordedRequest &r) {
            const json::object body = r.json().value_or(json::value()).as_object();
            return Response::json(json::object{{"ok", true}, {"data", {{"last_read_id", body.at("through_message_id")}}}});
        });
        g.backend.on("GET", tasksPath, [this](const RecordedRequest &) {
            return Response::json(json::object{{"ok", true}, {"data", tasks}});
        });
        g.backend.on("POST", roomPath, [this](const RecordedRequest &r) { return post(r); });
    }

    Response post(const RecordedRequest &r)
    {
        QString localId;
        QString text;
        QString fileName;
        // A JSON body is a text post and must hold both keys as strings; any other body is read as
        // a multipart file post.
        if (const std::optional<json::value> body = r.json()) {
            localId = QString::fromStdString(std::string(body->at("local_id").as_string()));
            text = QString::fromStdString(std::string(body->at("text").as_string()));
        } else {
            for (const vudar::testing::MultipartPart &p : r.multipartParts()) {
                if (p.name == u"local_id")
                    localId = QString::fromUtf8(p.body);
                if (p.name == u"file")
                    fileName = p.fileName;
            }
        }
        // Checked before anything is stored, so a refused post uses up no id and adds no message.
        if (failingLocalIds.contains(localId))
            return Response::json(json::object{{"ok", false}, {"message", "Tệp quá lớn."}}, failingLocalIds.value(localId));
        // The first accepted post gets 9001, above the ids the tests fill in, which makes it the
        // newest message.
        const qint64 id = 9000 + ++posts;
        // Written as user 7. A post without text shows its file name, as in "[tệp] a.jpg".
        json::object m = roomMessage(id, text.isEmpty() ? QStringLiteral("[tệp] ") + fileName : text, "7");
        messages.insert(id, m);
        return Response::json(json::object{{"ok", true}, {"data", m}});
    }
};

inline json::object roomCapabilities()
{
    return {{"ok", true}, {"data", {{"view_internal_room", true}, {"view_inbox", false}}}};
}

// The graph signed in as user 7 with the company room, over `server`.
inline void startRoom(GraphFixture &g, RoomServer &server)
{
    // The answers are registered before the sign-in, so a request it sets off finds them in place.
    g.answerCapabilities(roomCapabilities());
    server.install(g);
    g.signIn(TestUser{});
}

} // namespace vudar::testing
