// The server side of a branch room for the internal feature's tests: pages with their proofs,
// sends with their receipts, the read mark, tasks and the hint ticket and socket.
#pragma once

#include "core/internal/branch_room_realtime.h"
#include "core/providers/graph_fixture.h"
#include "features/internal/branch/branch_media_picker.h"
#include "runtime/clock.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <QMap>

#include <functional>
#include <optional>

namespace vudar::testing {

namespace json = boost::json;

// The handlers and the tests that count requests use the same constants. The room path serves two
// methods: GET for pages and POST for sends.
inline const QString branchRoomPath = api(QStringLiteral("/internal/chat"));
inline const QString branchReadPath = api(QStringLiteral("/internal/chat/read"));
inline const QString branchTasksPath = api(QStringLiteral("/internal/tasks"));

// The time is id minutes after midnight UTC, so ids and times rise together: 1001 gives 16:41. An
// empty text becomes "Tin 1001", so a caller who wants a message without text must set it
// afterwards.
inline json::object branchMessage(qint64 id, const char *author = "31", const QString &text = {})
{
    return {{"id", std::to_string(id)},
            {"author_id", author},
            {"author_name", std::string(author) == "7" ? "Nhân viên" : "Phạm Minh Tuấn"},
            {"text", (text.isEmpty() ? QStringLiteral("Tin %1").arg(id) : text).toStdString()},
            {"created_at", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(id * 60).toString(Qt::ISODate).toStdString()}};
}

// The entries of extra replace defaults with the same key. Passing branch_internal_tasks as false,
// for example, withdraws that one right and leaves the others.
inline json::object branchCapabilities(qint64 branch = 12, json::object extra = {})
{
    json::object data{{"view_inbox", false},           {"branch_internal_read", true},   {"branch_internal_branch_id", branch},
                      {"branch_internal_write", true}, {"branch_internal_media", true},  {"branch_internal_tasks", true},
                      {"branch_internal_realtime", true}};
    for (auto &kv : extra)
        data[kv.key()] = kv.value();
    return {{"ok", true}, {"data", data}};
}

// Has no branch id of its own; the branch comes from the administrator's choice and travels in the
// scope header.
inline json::object adminCapabilities()
{
    return {{"ok", true}, {"data", {{"role_code", "admin"}, {"view_inbox", true}, {"branch_internal_admin_select", true},
                                    {"branch_internal_write", true}, {"branch_internal_tasks", true}}}};
}

// The rooms of user 7, by branch; pages of 50, newest last.
struct BranchServer {
    // Branch id, then message id. The inner map is sorted by message id, and the paging in page()
    // depends on that order.
    QMap<qint64, QMap<qint64, json::object>> rooms;
    QString revision = QStringLiteral("r1");
    // What a send's answer becomes (tests break receipts with it); the stored message and the proof.
    std::function<Response(json::object message, json::object meta)> sendAnswer;
    // When set, it answers room pages instead of page(); left empty, the stored rooms are served.
    std::function<Response(const RecordedRequest &)> pageAnswer;
    // The order matters to the administrator's test, which picks by row: row 0 is branch 12, row 1
    // is branch 13.
    QList<json::object> branches{{{"id", 12}, {"name", "Chi nhánh Bình Dương"}}, {{"id", 13}, {"name", "Chi nhánh Đồng Nai"}}};
    json::object task{{"id", "88"}, {"branch_internal_branch_id", 12}, {"chat_message_id", "1002"}, {"title", "Gọi ứng viên"},
                      {"status", "in_progress"}, {"progress", 40}};
    // Raised before use, so the first message sent gets 9001. That lies above the ids the tests
    // fill in, which makes a sent message the newest of its room.
    qint64 nextId = 9000;

    // Both ends are included: fill(12, 1001, 1003) stores three messages.
    void fill(qint64 branch, qint64 from, qint64 to)
    {
        for (qint64 id = from; id <= to; ++id)
            rooms[branch].insert(id, branchMessage(id));
    }

    // The scope header wins. A request without it belongs to the staff member's own branch, given
    // as the fallback.
    static qint64 branchOf(const RecordedRequest &r, qint64 fallback)
    {
        const QByteArray scope = r.header("X-VUR-Branch-Internal-Scope");
        return scope.isEmpty() ? fallback : scope.toLongLong();
    }

    // The proof that goes with an answer: which room, which branch and which user it is for. The
    // receipt test changes the branch in it and expects the send to be refused.
    json::object meta(qint64 branch) const
    {
        return {{"room", "company"}, {"branch_internal_branch_id", branch}, {"user_id", "7"}};
    }

    Response page(const RecordedRequest &r, qint64 staffBranch) const
    {
        const qint64 branch = branchOf(r, staffBranch);
        // value() gives an empty room for an unknown branch without adding one to the map; the
        // const reference keeps the returned map alive for the rest of the function.
        const QMap<qint64, json::object> &room = rooms.value(branch);
        bool beforeOk = false;
        bool afterOk = false;
        // The flags tell a missing parameter from a real number. With neither present the newest
        // messages are served, and after_id wins if both are.
        const qint64 before = r.queryValue(QStringLiteral("before_id")).toLongLong(&beforeOk);
        const qint64 after = r.queryValue(QStringLiteral("after_id")).toLongLong(&afterOk);
        const int limit = r.queryValue(QStringLiteral("limit")).toInt();
        QList<json::object> list;
        bool more = false;
        if (afterOk) {
            // upperBound leaves out the given id itself: after 1001 with limit 1 gives 1002, or
            // 1003 once 1002 is removed.
            for (auto it = room.upperBound(after); it != room.end() && list.size() < limit; ++it)
                list.append(it.value());
        } else {
            // Walks back from the given id, or from the end, stepping before reading so that the
            // given id is left out. Prepending turns the walk into oldest first.
            for (auto it = beforeOk ? room.lowerBound(before) : room.end(); it != room.begin();) {
                --it;
                // Reached when one more older message exists beyond a full page. Three messages
                // with limit 3 give has_more false, with limit 2 true.
                if (list.size() == limit) {
                    more = true;
                    break;
                }
                list.prepend(it.value());
            }
        }
        json::array data;
        for (const json::object &m : list)
            data.push_back(m);
        json::object m = meta(branch);
        m["has_more"] = more;
        m["can_post"] = true;
        m["revision"] = revision.toStdString();
        m["last_read_id"] = "0";
        return Response::json(json::object{{"ok", true}, {"data", std::move(data)}, {"meta", std::move(m)}});
    }

    // Reads either form of a send, stores the message and answers with the receipt. A text-only
    // send comes as JSON, one with a file as multipart parts.
    Response send(const RecordedRequest &r, qint64 staffBranch)
    {
        const qint64 branch = branchOf(r, staffBranch);
        QString text;
        QString localId;
        QString reply;
        json::array attachments;
        if (const std::optional<json::value> body = r.json()) {
            text = QString::fromStdString(std::string(body->at("text").as_string()));
            localId = QString::fromStdString(std::string(body->at("local_id").as_string()));
            // The id is a number in JSON and text in a multipart part; both end up as a string.
            // The key is absent when the message answers no other.
            if (const json::value *to = body->as_object().if_contains("reply_to_id"))
                reply = QString::number(to->as_int64());
        } else {
            for (const vudar::testing::MultipartPart &p : r.multipartParts()) {
                if (p.name == u"text")
                    text = QString::fromUtf8(p.body);
                else if (p.name == u"local_id")
                    localId = QString::fromUtf8(p.body);
                else if (p.name == u"reply_to_id")
                    reply = QString::fromUtf8(p.body);
                else if (p.name == u"file")
                    attachments.push_back(json::object{{"id", 1}, {"name", p.fileName.toStdString()},
                                                       {"mime", p.headers.value("Content-Type").toStdString()},
                                                       {"bytes", p.body.size()},
                                                       {"url", "/api/v1/internal/chat/attachments/1"}});
            }
        }
        const qint64 id = ++nextId;
        json::object m = branchMessage(id, "7", text);
        // Set again because branchMessage() puts "Tin 9001" in place of an empty text, while a
        // send with just a file must be echoed with its text empty.
        m["text"] = text.toStdString();
        m["attachments"] = attachments;
        if (!reply.isEmpty())
            m["reply_to_id"] = reply.toStdString();
        // Stored before the receipt is made, so the message is in the room even when sendAnswer
        // spoils the answer.
        rooms[branch].insert(id, m);
        json::object proof = meta(branch);
        proof["local_id"] = localId.toStdString();
        // A sendAnswer builds the whole response and has to set the 201 itself.
        if (sendAnswer)
            return sendAnswer(m, proof);
        Response answer = Response::json(json::object{{"ok", true}, {"data", m}, {"meta", proof}});
        answer.status = 201;
        return answer;
    }

    // The handlers keep a pointer to this server, so it has to outlive the fixture's use of them.
    // Room declares it before the fixture for that reason.
    void install(GraphFixture &g, qint64 staffBranch = 12)
    {
        g.backend.on("GET", branchRoomPath, [this, staffBranch](const RecordedRequest &r) {
            return pageAnswer ? pageAnswer(r) : page(r, staffBranch);
        });
        g.backend.on("POST", branchRoomPath, [this, staffBranch](const RecordedRequest &r) { return send(r, staffBranch); });
        g.backend.on("POST", branchReadPath, [this, staffBranch](const RecordedRequest &r) {
            // The id arrives as a number and goes back as a string. The mark is not stored: later
            // pages still carry a last_read_id of 0.
            const json::object body = r.json().value_or(json::value()).as_object();
            return Response::json(json::object{{"ok", true},
                                               {"data", {{"last_read_id", std::to_string(body.at("through_message_id").as_int64())}}},
                                               {"meta", meta(branchOf(r, staffBranch))}});
        });
        g.backend.on("GET", api(QStringLiteral("/internal/chat/branches")), [this](const RecordedRequest &) {
            json::array list;
            for (const json::object &b : branches)
                list.push_back(b);
            return Response::json(json::object{{"ok", true}, {"data", list}});
        });
        g.backend.on("GET", branchTasksPath + QStringLiteral("/88"), [this](const RecordedRequest &) {
            return Response::json(json::object{{"ok", true}, {"data", task}});
        });
        g.backend.on("GET", branchTasksPath, [this, staffBranch](const RecordedRequest &r) {
            json::object m = meta(branchOf(r, staffBranch));
            return Response::json(json::object{{"ok", true}, {"data", json::array{task}}, {"meta", m}});
        });
    }
};

// The hint stream of every room, fed by the test in place of the channel.
inline rt::ProviderOverride hintsFrom(std::shared_ptr<rt::Broadcast<qint64>> hints)
{
    // The key is ignored, so whichever room listens follows the same broadcast. The lambda holds a
    // share of it, which keeps it alive as long as the override.
    return rt::overrideWith(branchRoomHintsProvider, [hints](rt::Ref &, BranchRoomHintsKey, rt::StreamSink<qint64> sink) {
        sink.follow(*hints);
    });
}

} // namespace vudar::testing
