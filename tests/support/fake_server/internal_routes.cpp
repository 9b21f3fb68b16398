// The company's internal room and tasks: a few hundred messages of colleagues over the last days,
// with replies, reactions, pins, recalled messages, photos, files and mentions, and tasks in every
// status. Every write is kept and announced as "internal.room.updated" on the realtime sockets;
// with a customer event interval, a colleague also writes in the room now and then.
#include "support/fake_server/chat_samples.h"
#include "support/fake_server/realtime_hub.h"
#include "support/fake_server/routes.h"

#include <QMap>
#include <QTimer>

#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Both fields point at string literals, so an entry needs no ownership. The id is text because the
// room's JSON carries author ids as strings.
struct Colleague {
    const char *id;
    const char *name;
};

// The order matters. Seeding picks from all six entries with % 6, while the timer at the end of
// installInternalRoutes uses % 5 and so leaves out the last one, id 7. The seed also looks for id
// "7" by value when it sets seen counts.
const Colleague colleagues[] = {{"31", "Phạm Minh Tuấn"}, {"32", "Võ Thị Hồng"}, {"33", "Đặng Văn Khoa"},
                                {"34", "Nguyễn Thu Trang"}, {"35", "Bùi Quang Huy"}, {"7", "Trần Thị Mai"}};

// Picked with % 10 by both the seed and the timer, so shortening the list below ten entries would
// read past its end.
const char *lines[] = {
    "Chào cả nhà, sáng nay KCN VSIP cần thêm 30 công nhân đóng gói.",
    "Mình đã gửi danh sách ứng viên đợt 2 lên nhóm rồi nhé.",
    "Chiều nay họp giao ban lúc 16 giờ, mọi người sắp xếp tham dự.",
    "Khách hàng bên Bình Dương hỏi lại lịch phỏng vấn thứ Năm.",
    "Ai đang giữ hồ sơ của anh Lâm thì cập nhật giúp mình trạng thái.",
    "Đã chốt 12 ứng viên đi làm từ thứ Hai tuần sau.",
    "Nhớ nhắc ứng viên mang theo CCCD bản gốc khi nhận việc.",
    "Xe đưa đón ca đêm đổi điểm đón sang cổng số 3.",
    "Báo cáo tuần này mọi người nộp trước 17 giờ thứ Sáu nhé.",
    "Bên kế toán cần bảng chấm công tháng trước để đối soát.",
};

// Indexed with % 6 while seeding. The position of the thumbs-up at index 0 also matters there, see
// the second reaction in seed().
const char *emojis[] = {"👍", "❤️", "😂", "😮", "😢", "🎉"};

// The whole state of the room, held by the route handlers through one shared_ptr. The maps are
// ordered by numeric id, and since ids are handed out upwards, walking a map backwards gives
// newest first without sorting.
struct Room {
    QMap<qint64, json::object> messages;
    QMap<qint64, json::object> tasks;
    // Keyed by the id as decimal text, because the attachment route looks up the digits captured
    // from the URL directly.
    QHash<QString, SampleFile> files;
    // The next free message id, taken with a post-increment. nextTask and nextFile work the other
    // way: they hold the last id used and are raised before use.
    qint64 nextMessage = 0;
    qint64 nextTask = 0;
    qint64 nextFile = 880000;
    // Raised on each announced write. Read marks do not touch it.
    qint64 revision = 1;
    // The highest message id read, by user id. A user without an entry gets a default computed in
    // the chat listing.
    QHash<QString, qint64> lastRead;
    // A member, so the timer lives as long as the room state that its handler writes to.
    QTimer colleagueTimer;
};

// The URL is built from the same id that keys Room::files, so the file must be stored under that
// id for the link to resolve. The size is whatever the caller states: the seed passes round
// figures, an upload its real body size.
json::object attachmentJson(qint64 id, const char *mime, const QString &name, qint64 bytes)
{
    const QString path = QStringLiteral("/api/v1/internal/chat/attachments/") + QString::number(id);
    return {{"id", id}, {"name", jsonText(name)}, {"mime", mime}, {"bytes", bytes}, {"url", jsonText(path)}};
}

// Fills in each key with a neutral value, so callers can overwrite just what differs and handlers
// can read keys such as "reactions" with at(), which throws when a key is missing.
json::object messageJson(qint64 id, const Colleague &author, const QString &text, const QDateTime &at)
{
    return {{"id", std::to_string(id)},
            {"author_id", author.id},
            {"author_name", author.name},
            {"avatar_url", nullptr},
            {"text", jsonText(text)},
            {"created_at", jsonText(apiTime(at))},
            {"reply_to_id", nullptr},
            {"recalled_at", nullptr},
            {"pinned", false},
            {"seen_count", 0},
            {"reactions", json::array{}},
            {"attachments", json::array{}},
            {"work_tasks", json::array{}}};
}

// A messageId of 0 means the task came from no message and becomes null. The assignee flag decides
// the name and the rights together: true gives can_edit, false gives can_approve, so a seeded task
// has exactly one of the two.
json::object taskJson(qint64 id, const char *title, const char *status, const char *priority, int progress,
                      const QDateTime &due, qint64 messageId, bool assignee)
{
    // checklist_done holds indexes into checklist: progress 45 leaves it empty, 60 gives 0 and 1.
    // The status goes through string_view because comparing two const char pointers with == would
    // compare addresses, not text.
    json::object t{{"id", std::to_string(id)},
                   {"chat_message_id", messageId ? json::value(std::to_string(messageId)) : json::value(nullptr)},
                   {"title", title},
                   {"description", "Liên hệ ứng viên, xác nhận lịch và cập nhật vào hệ thống."},
                   {"assignee_name", assignee ? "Trần Thị Mai" : "Đặng Văn Khoa"},
                   {"due_at", jsonText(apiTime(due))},
                   {"status", status},
                   {"priority", priority},
                   {"progress", progress},
                   {"report", progress > 0 ? "Đã gọi được một phần danh sách." : ""},
                   {"checklist", json::array{"Gọi điện xác nhận", "Gửi địa chỉ nhà máy", "Cập nhật kết quả"}},
                   {"checklist_done", progress >= 50 ? json::array{0, 1} : json::array{}},
                   {"can_edit", assignee},
                   {"can_approve", !assignee},
                   {"review_note", std::string_view(status) == "returned" ? "Bổ sung số điện thoại của ứng viên." : ""}};
    return t;
}

// Fills an empty room by fixed arithmetic on the message index, so each run gives the same content
// and only the times move with now. Messages must come before tasks, because a task writes its
// card into a message that already exists.
void seed(Room &room, const QDateTime &now, const QHash<QString, SampleFile> &samples)
{
    // These four keys must match the ids passed to attachmentJson in the loop below. value() gives
    // a default-constructed SampleFile when a sample is absent, so a wrong sample key would show
    // up as an empty file and not as an error.
    room.files.insert(QStringLiteral("880001"), samples.value(QString::number(kSamplePhotoPng)));
    room.files.insert(QStringLiteral("880002"), samples.value(QString::number(kSamplePhotoJpeg)));
    room.files.insert(QStringLiteral("880003"), samples.value(QString::number(kSamplePdf)));
    room.files.insert(QStringLiteral("880004"), samples.value(QString::number(kSampleVoiceNote)));
    // Uploads raise this first, so the first one gets 880101, clear of the seeded ids 880001 to
    // 880004.
    room.nextFile = 880100;
    const int count = 320;
    // With 320 messages the seeded ids run from 5000 to 5319.
    const qint64 first = 5000;
    for (int i = 0; i < count; ++i) {
        const qint64 id = first + i;
        // Steps through the colleagues but jumps over one after each third message: i = 0 to 6
        // picks the indexes 0, 1, 2, 4, 5, 0, 2. The % 6 must follow the size of the colleagues
        // array.
        const Colleague &author = colleagues[(i * 7 + i / 3) % 6];
        // Messages lie 1500 seconds, or 25 minutes, apart. The newest is 25 minutes old and the
        // oldest 480000 seconds, a little over five and a half days.
        const QDateTime at = now.addSecs(-qint64(count - i) * 1500);
        QString text = QString::fromUtf8(lines[i % 10]);
        // A mention is plain text at the start of the message, with no field of its own. It falls
        // on i = 4, 21, 38 and so on.
        if (i % 17 == 4)
            text = QStringLiteral("@Trần Thị Mai ") + text;
        json::object m = messageJson(id, author, text, at);
        // The first reply is i = 3, which answers 5001, so the message answered is in the seeded
        // range for each reply.
        if (i % 9 == 3 && i > 0)
            m["reply_to_id"] = std::to_string(id - 2);
        // For i = 1 this gives the emoji at index 1 with a count of 2, marked as mine. For i = 6
        // it gives index 0 with a count of 3, not mine.
        if (i % 5 == 1) {
            json::array reactions;
            reactions.push_back(json::object{{"emoji", emojis[i % 6]}, {"count", 1 + i % 4}, {"mine", i % 10 == 1}});
            // i % 15 == 1 implies i % 3 == 1, so i % 6 is 1 or 4 here and the first reaction
            // cannot be the thumbs-up at index 0. The reaction route merges by emoji, so one emoji
            // must not be listed twice.
            if (i % 15 == 1)
                reactions.push_back(json::object{{"emoji", "👍"}, {"count", 2}, {"mine", false}});
            m["reactions"] = std::move(reactions);
        }
        // One minute after sending still lies in the past, since even the newest message is 25
        // minutes old.
        if (i % 23 == 10)
            m["recalled_at"] = jsonText(apiTime(at.addSecs(60)));
        // Photo messages carry no text. i = 6 and 28 get two photos, i = 17 gets one.
        if (i % 11 == 6) {
            m["text"] = "";
            json::array photos{attachmentJson(880001, "image/png", QStringLiteral("nha-may.png"), 20000)};
            if (i % 22 == 6)
                photos.push_back(attachmentJson(880002, "image/jpeg", QStringLiteral("ky-tuc-xa.jpg"), 20000));
            m["attachments"] = std::move(photos);
        }
        // Assigns the whole array, so it replaces photos set above. At i = 138 both rules hold,
        // and the message keeps the PDF with an empty text.
        if (i % 13 == 8)
            m["attachments"] = json::array{attachmentJson(880003, "application/pdf", QStringLiteral("bang-luong-thang.pdf"), 50000)};
        // Coming last, the voice note wins over the PDF: i = 99 meets both conditions and ends up
        // with the audio file alone.
        if (i % 29 == 12)
            m["attachments"] = json::array{attachmentJson(880004, "audio/mp4", QStringLiteral("Ghi âm 0-12.m4a"), 30000)};
        // Messages of the other colleagues keep a count of 0. The first one here is i = 4, with a
        // count of 7.
        if (std::string_view(author.id) == "7")
            m["seen_count"] = 3 + i % 9;
        room.messages.insert(id, std::move(m));
    }
    // Pins 5040, far back in the history, and 5308, near its end. operator[] would insert an empty
    // object for an unknown id, so both must stay inside the seeded range.
    for (const qint64 pinned : {first + 40, first + count - 12})
        room.messages[pinned]["pinned"] = true;
    room.nextMessage = first + count;

    // messageOffset is the index of the message that shows the task as a card, and 0 stands for
    // none, so the first message cannot carry one. Offsets are counted back from count to stay
    // near the end of the room.
    const struct {
        const char *title;
        const char *status;
        const char *priority;
        int progress;
        int messageOffset;
        bool assignee;
    } tasks[] = {
        {"Gọi lại 20 ứng viên KCN VSIP", "todo", "high", 0, count - 6, true},
        {"Xác nhận lịch phỏng vấn thứ Năm", "in_progress", "normal", 45, count - 17, true},
        {"Nộp báo cáo tuyển dụng tuần", "submitted", "urgent", 100, count - 30, true},
        {"Đối soát bảng chấm công tháng trước", "approved", "low", 100, 0, false},
        {"Bổ sung hồ sơ anh Lâm", "returned", "high", 60, 0, true},
        {"Chuẩn bị xe đưa đón ca đêm", "in_progress", "normal", 20, 0, false},
    };
    room.nextTask = 700;
    for (const auto &t : tasks) {
        // Raised before use, so the six tasks get ids 701 to 706.
        const qint64 id = ++room.nextTask;
        // An offset of 314, as in the first task, gives message 5314.
        const qint64 messageId = t.messageOffset ? first + t.messageOffset : 0;
        json::object task = taskJson(id, t.title, t.status, t.priority, t.progress, now.addDays(2), messageId, t.assignee);
        room.tasks.insert(id, task);
        if (messageId) {
            // The card is a copy of the task, held in the message apart from room.tasks.
            json::array cards{task};
            room.messages[messageId]["work_tasks"] = std::move(cards);
        }
    }
}

// Empty, non-numeric or overflowing text gives 0. Seeded and new ids are far above 0, so callers
// can treat it as "no id": a lookup finds nothing and a paging bound is left out.
qint64 idOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

// Creates one Room, seeds it before any route can read it, and lets the handlers share it through
// a captured shared_ptr, which keeps it alive after this function returns.
void installInternalRoutes(DemoServer &server)
{
    auto room = std::make_shared<Room>();
    seed(*room, server.now(), sampleFiles(server.options()));
    // A plain pointer for the lambda below, so the server must outlive every call of changed().
    DemoServer *s = &server;
    // Called after a write is complete, so that a client which reloads on the event finds the new
    // state. The revision goes up first and the event carries the new number, the same one the
    // chat listing reports in its meta.
    const auto changed = [s, room] {
        ++room->revision;
        s->realtime().publish(QStringLiteral("internal.room.updated"), json::object{{"revision", room->revision}});
    };

    server.authorized(
        "GET", DemoServer::api(QStringLiteral("/internal/chat")),
        [room](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            // 0, from a missing or unreadable before_id, means no bound, so the page starts at the
            // newest message.
            const qint64 before = idOf(r.queryValue(QStringLiteral("before_id")));
            const QString q = r.queryValue(QStringLiteral("q")).trimmed();
            // A missing limit reads as 0 and is raised to 1; anything over 50 is cut to 50.
            const int limit = std::clamp(int(idOf(r.queryValue(QStringLiteral("limit")))), 1, 50);
            QList<json::object> newestFirst;
            bool more = false;
            // cend() points past the last entry, so the iterator steps back before it is read. An
            // empty map does not enter the loop.
            for (auto it = room->messages.cend(); it != room->messages.cbegin();) {
                --it;
                // The bound is exclusive: a client passes the oldest id it holds and gets the
                // messages before it, without that one again.
                if (before && it.key() >= before)
                    continue;
                // Searches the text as it stands now, so a message emptied by the DELETE route no
                // longer matches a search.
                if (!q.isEmpty() && !QString::fromUtf8(it.value().at("text").as_string().c_str()).contains(q, Qt::CaseInsensitive))
                    continue;
                // Tested after both filters, so it takes a further matching message to set more.
                // With limit 50 and no filter the page is 5319 down to 5270, and 5270 is followed
                // by 5269, which sets it. Exactly 50 matches leave it false.
                if (newestFirst.size() == limit) {
                    more = true;
                    break;
                }
                newestFirst.append(it.value());
            }
            json::array data;
            // The scan collected newest first; the answer is turned round so that it reads oldest
            // first.
            for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
                data.push_back(*it);
            // A user who has marked nothing is taken to have read up to nextMessage - 9. After
            // seeding that is 5311, which leaves 5312 to 5319, eight messages, unread.
            const qint64 read = room->lastRead.value(user.id, room->nextMessage - 9);
            return DemoServer::ok(std::move(data), json::object{{"room", "company"},
                                                                {"user_id", jsonText(user.id)},
                                                                {"has_more", more},
                                                                {"unread_count", std::max<qint64>(0, room->nextMessage - 1 - read)},
                                                                {"last_read_id", std::to_string(read)},
                                                                {"revision", std::to_string(room->revision)},
                                                                {"can_post", true},
                                                                {"can_pin", true},
                                                                {"can_assign", true}});
        });

    // Accepts a JSON body, or a multipart form when files come along. Both fill the same three
    // variables, and the message is built once from them.
    server.authorized("POST", DemoServer::api(QStringLiteral("/internal/chat")),
                      [room, changed](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          QString text;
                          QString reply;
                          json::array attachments;
                          // No parts means the body was not multipart, and it is then read as
                          // JSON.
                          const QList<MultipartPart> parts = r.multipartParts();
                          if (parts.isEmpty()) {
                              const json::object body = DemoServer::body(r);
                              text = DemoServer::text(body, "text");
                              reply = DemoServer::text(body, "reply_to_id");
                          } else {
                              for (const MultipartPart &p : parts) {
                                  if (p.name == u"text")
                                      text = QString::fromUtf8(p.body);
                                  else if (p.name == u"reply_to_id")
                                      reply = QString::fromUtf8(p.body);
                                  else if (p.name == u"file") {
                                      // Files are numbered and stored while the parts are read, so
                                      // their links work as soon as the message is announced.
                                      const qint64 fileId = ++room->nextFile;
                                      QByteArray mime = p.headers.value("Content-Type");
                                      // A part without its own type still needs one, because the
                                      // attachment route sends the stored type back with the
                                      // bytes.
                                      if (mime.isEmpty())
                                          mime = "application/octet-stream";
                                      room->files.insert(QString::number(fileId), SampleFile{p.body, mime});
                                      attachments.push_back(attachmentJson(fileId, mime.constData(), p.fileName, p.body.size()));
                                  }
                              }
                          }
                          // The same counter serves the timer, so ids stay in one rising sequence
                          // whoever writes. The first post after seeding gets 5320 unless the
                          // timer wrote first.
                          const qint64 id = room->nextMessage++;
                          // Colleague holds char pointers while the user's id and name are
                          // QStrings, so a blank author fills the template and the two keys are
                          // overwritten right after.
                          const Colleague me{"", ""};
                          json::object m = messageJson(id, me, text, QDateTime::currentDateTimeUtc());
                          m["author_id"] = jsonText(user.id);
                          m["author_name"] = jsonText(user.name);
                          if (!reply.isEmpty())
                              m["reply_to_id"] = jsonText(reply);
                          m["attachments"] = std::move(attachments);
                          // Stored as a copy, since m is still needed for the answer.
                          room->messages.insert(id, m);
                          // Writing counts as having read everything up to one's own message, so
                          // the sender's unread count drops to 0.
                          room->lastRead.insert(user.id, id);
                          changed();
                          return DemoServer::ok(m);
                      });

    // The mark moves forward and not back: with a mark at 5315, a late request for 5300 leaves
    // 5315 and answers with it. Reading changes nothing in the room itself, so it is not
    // announced.
    server.authorized("POST", DemoServer::api(QStringLiteral("/internal/chat/read")),
                      [room](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const qint64 through = idOf(DemoServer::text(DemoServer::body(r), "through_message_id"));
                          const qint64 read = std::max(through, room->lastRead.value(user.id, 0));
                          room->lastRead.insert(user.id, read);
                          return DemoServer::ok(json::object{{"last_read_id", std::to_string(read)}});
                      });

    // Works from the constant list and needs no room state. An empty search lists everyone,
    // otherwise the name must contain the text in any case.
    server.authorized("GET", DemoServer::api(QStringLiteral("/internal/chat/members")),
                      [](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          const QString q = r.queryValue(QStringLiteral("q")).trimmed();
                          json::array members;
                          for (const Colleague &c : colleagues)
                              if (q.isEmpty() || QString::fromUtf8(c.name).contains(q, Qt::CaseInsensitive))
                                  members.push_back(json::object{{"id", c.id}, {"name", c.name}, {"avatar_url", nullptr}});
                          return DemoServer::ok(std::move(members));
                      });

    // The captured digits are the key as they stand, not parsed to a number, so a leading zero
    // would miss the file.
    server.authorized("GET", DemoServer::api(QStringLiteral("/internal/chat/attachments/(\\d+)")),
                      [room](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          const auto it = room->files.constFind(m.captured(1));
                          if (it == room->files.cend())
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tệp."));
                          return Response::bytes(it->bytes, it->mime);
                      });

    // Gives a pointer into the map, so handlers edit the stored message in place. It is null for
    // an unknown id and stays valid while the entry exists; no route erases one. Use it within the
    // request and do not keep it.
    const auto message = [room](const QRegularExpressionMatch &m) -> json::object * {
        const auto it = room->messages.find(idOf(m.captured(1)));
        return it == room->messages.end() ? nullptr : &it.value();
    };
    // Built once and copied into each handler that needs it.
    const Response missing = DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tin nhắn."));

    server.authorized("GET", DemoServer::api(QStringLiteral("/internal/chat/(\\d+)")),
                      [message, missing](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          json::object *found = message(m);
                          return found ? DemoServer::ok(*found) : missing;
                      });
    // A recall keeps the entry and empties it, so its id still resolves for replies and paging.
    // Reactions and the pin stay as they were.
    server.authorized("DELETE", DemoServer::api(QStringLiteral("/internal/chat/(\\d+)")),
                      [message, missing, changed](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          json::object *found = message(m);
                          if (!found)
                              return missing;
                          (*found)["recalled_at"] = jsonText(apiTime(QDateTime::currentDateTimeUtc()));
                          (*found)["text"] = "";
                          (*found)["attachments"] = json::array{};
                          changed();
                          return DemoServer::ok(*found);
                      });
    // Just a JSON true pins; a missing key, false or another type unpins. The checks run in this
    // order because at() throws on a missing key and as_bool() on another type.
    server.authorized("PUT", DemoServer::api(QStringLiteral("/internal/chat/(\\d+)/pin")),
                      [message, missing, changed](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          json::object *found = message(m);
                          if (!found)
                              return missing;
                          const json::object body = DemoServer::body(r);
                          (*found)["pinned"] = body.contains("pinned") && body.at("pinned").is_bool() && body.at("pinned").as_bool();
                          changed();
                          return DemoServer::ok(*found);
                      });
    // Takes back the reaction marked as mine, then adds the new one. An empty emoji does the first
    // step alone, which removes the reaction.
    server.authorized("PUT", DemoServer::api(QStringLiteral("/internal/chat/(\\d+)/reaction")),
                      [message, missing, changed](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          json::object *found = message(m);
                          if (!found)
                              return missing;
                          const json::object body = DemoServer::body(r);
                          const QString emoji = DemoServer::text(body, "emoji");
                          // Example on seeded message 5001, with a heart at 2, mine, and a
                          // thumbs-up at 2. Sending the thumbs-up lowers the heart to 1, no longer
                          // mine, and raises the thumbs-up to 3, now mine. Sending the heart again
                          // takes it to 1 and back to 2.
                          json::array kept;
                          // The user's earlier reaction goes; the new one, when given, is added.
                          for (const json::value &v : found->at("reactions").as_array()) {
                              // A copy, so the stored list stays unchanged until the finished one
                              // replaces it.
                              json::object reaction = v.as_object();
                              if (reaction.at("mine").as_bool()) {
                                  const qint64 left = reaction.at("count").to_number<qint64>() - 1;
                                  // A reaction nobody else shares is dropped instead of staying
                                  // with a count of 0.
                                  if (left <= 0)
                                      continue;
                                  reaction["count"] = left;
                                  reaction["mine"] = false;
                              }
                              kept.push_back(reaction);
                          }
                          if (!emoji.isEmpty()) {
                              bool merged = false;
                              // Runs over the list after the removal above, so choosing the same
                              // emoji again does not count the user twice.
                              for (json::value &v : kept)
                                  if (QString::fromUtf8(v.as_object().at("emoji").as_string().c_str()) == emoji) {
                                      v.as_object()["count"] = v.as_object().at("count").to_number<qint64>() + 1;
                                      v.as_object()["mine"] = true;
                                      merged = true;
                                  }
                              if (!merged)
                                  kept.push_back(json::object{{"emoji", jsonText(emoji)}, {"count", 1}, {"mine", true}});
                          }
                          (*found)["reactions"] = std::move(kept);
                          changed();
                          return DemoServer::ok(*found);
                      });

    // Walks the map backwards, so the newest task comes first. The iterator must step back before
    // value() is read, as cend() is past the end.
    server.authorized("GET", DemoServer::api(QStringLiteral("/internal/tasks")),
                      [room](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &) {
                          json::array list;
                          for (auto it = room->tasks.cend(); it != room->tasks.cbegin();)
                              list.push_back((--it).value());
                          return DemoServer::ok(std::move(list));
                      });
    server.authorized("POST", DemoServer::api(QStringLiteral("/internal/tasks")),
                      [room, changed](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          const json::object body = DemoServer::body(r);
                          // The same local id is the same creation.
                          for (const json::object &t : std::as_const(room->tasks))
                              if (t.contains("local_id") && t.at("local_id") == body.at("local_id"))
                                  return DemoServer::ok(t);
                          const qint64 id = ++room->nextTask;
                          QString assignee;
                          // An id that matches no colleague leaves the name empty.
                          for (const Colleague &c : colleagues)
                              if (DemoServer::text(body, "assignee_id") == QString::fromUtf8(c.id))
                                  assignee = QString::fromUtf8(c.name);
                          // The descriptive fields are taken from the body unchecked, with a
                          // default for each one missing, while status, progress and the rights
                          // are set here whatever the client sends. local_id is kept so that the
                          // loop above can recognise a repeat.
                          json::object t{{"id", std::to_string(id)},
                                         {"chat_message_id", body.contains("chat_message_id") ? body.at("chat_message_id") : json::value(nullptr)},
                                         {"title", body.contains("title") ? body.at("title") : json::value("")},
                                         {"description", body.contains("description") ? body.at("description") : json::value("")},
                                         {"assignee_name", jsonText(assignee)},
                                         {"due_at", body.contains("due_at") ? body.at("due_at") : json::value(nullptr)},
                                         {"status", "todo"},
                                         {"priority", body.contains("priority") ? body.at("priority") : json::value("normal")},
                                         {"progress", 0},
                                         {"checklist", body.contains("checklist") ? body.at("checklist") : json::value(json::array{})},
                                         {"checklist_done", json::array{}},
                                         {"can_edit", true},
                                         {"can_approve", true},
                                         {"local_id", body.contains("local_id") ? body.at("local_id") : json::value(nullptr)}};
                          room->tasks.insert(id, t);
                          changed();
                          return DemoServer::ok(t);
                      });
    // The same contract as the message helper: a pointer into the map for editing in place, or
    // null.
    const auto task = [room](const QRegularExpressionMatch &m) -> json::object * {
        const auto it = room->tasks.find(idOf(m.captured(1)));
        return it == room->tasks.end() ? nullptr : &it.value();
    };
    const Response noTask = DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy công việc."));
    server.authorized("GET", DemoServer::api(QStringLiteral("/internal/tasks/(\\d+)")),
                      [task, noTask](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          json::object *found = task(m);
                          return found ? DemoServer::ok(*found) : noTask;
                      });
    server.authorized("PATCH", DemoServer::api(QStringLiteral("/internal/tasks/(\\d+)")),
                      [task, noTask, changed](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          json::object *found = task(m);
                          if (!found)
                              return noTask;
                          const json::object body = DemoServer::body(r);
                          // A decision becomes the status as it is and resets the note when none
                          // is given. Other fields in such a body are ignored, so a review cannot
                          // change the progress or report.
                          if (body.contains("decision")) {
                              (*found)["status"] = body.at("decision");
                              (*found)["review_note"] = body.contains("note") ? body.at("note") : json::value("");
                          } else {
                              // A list of what the worker may change. Keys outside it, such as
                              // title or can_approve, are ignored, and absent ones keep their
                              // value.
                              for (const char *key : {"status", "progress", "report", "checklist_done"})
                                  if (body.contains(key))
                                      (*found)[key] = body.at(key);
                          }
                          changed();
                          return DemoServer::ok(*found);
                      });

    // A colleague writes now and then, as customers do in the inbox.
    if (server.options().eventIntervalSeconds > 0) {
        // Three times the customer interval, so 10 seconds there means a colleague writes each 30
        // seconds.
        room->colleagueTimer.setInterval(std::chrono::seconds(server.options().eventIntervalSeconds * 3));
        // The server is the context object, so the connection ends when the server is destroyed
        // and the handler cannot run after that.
        QObject::connect(&room->colleagueTimer, &QTimer::timeout, &server, [room, changed] {
            const qint64 id = room->nextMessage++;
            const Colleague &author = colleagues[id % 5];
            room->messages.insert(id, messageJson(id, author, QString::fromUtf8(lines[id % 10]), QDateTime::currentDateTimeUtc()));
            changed();
        });
        room->colleagueTimer.start();
    }
}

} // namespace vudar::testing::demo
