// The branch internal rooms: the same chat and task resources as the company room, narrowed to one
// branch by the "X-VUR-Branch-Internal" headers. Two branches with pages of messages, attachments of
// every type the rooms take and one they refuse, tasks with work cards, the administrator's branch
// list, the hint tickets and the hint websocket, which a control route can make send ready,
// updated, out-of-order and oversized frames.
#include "support/fake_server/chat_samples.h"
#include "support/fake_server/routes.h"

#include <QMap>
#include <QPointer>
#include <QRandomGenerator>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// The ticket reply names this sub-protocol to the client and adoptSockets registers the hint
// handler under it, so both have to read the same constant.
const QString internalProtocol = QStringLiteral("zoviri.internal.v1");

// Holds borrowed pointers, so whatever fills it must outlive it. The seeded people are string
// literals, and ids are text because the JSON carries them as strings.
struct Person {
    const char *id;
    const char *name;
};

// The two QMaps keep their entries in ascending id order. Message paging and the newest-first task
// list walk that order and never sort, so new entries need rising ids.
struct BranchRoom {
    qint64 id = 0;
    const char *name = "";
    QList<Person> people;
    QMap<qint64, json::object> messages;
    QMap<qint64, json::object> tasks;
    // Highest message id read, by user id. A user with no entry counts as 0.
    QHash<QString, qint64> lastRead;
    quint64 revision = 1;
};

struct File {
    QByteArray bytes;
    QByteArray mime;
};

// QPointer turns null when the socket object is destroyed, so an entry left behind is skipped
// instead of dereferenced.
struct HintSocket {
    QPointer<FakeSocket> socket;
    qint64 branchId = 0;
};

// The state that the handlers share. The three counters hold the last id given out and are
// incremented before use, so the first task is 901 and the first file 770001. They are common to
// both rooms, which keeps an id from appearing in two branches.
struct Branches {
    QMap<qint64, BranchRoom> rooms;
    QHash<QString, File> files;
    qint64 nextMessage = 0;
    qint64 nextTask = 900;
    qint64 nextFile = 770000;
    // The first half of the value is the branch the ticket was issued for. The socket handler
    // takes the branch from here, not from what the client sends.
    QHash<QString, std::pair<qint64, QDateTime>> tickets;
    std::vector<HintSocket> sockets;
};

const char *branchLines[] = {
    "Sáng nay chi nhánh nhận thêm 15 hồ sơ công nhân may.",
    "Nhờ mọi người kiểm tra lại lịch phỏng vấn chiều thứ Ba.",
    "Xe đón ứng viên sẽ đợi ở cổng chính lúc 7 giờ.",
    "Ai rảnh hỗ trợ mình gọi lại danh sách ứng viên hôm qua nhé.",
    "Khách hàng KCN Mỹ Phước cần thêm 10 người ca đêm.",
    "Đã gửi bảng lương tạm tính cho bộ phận kế toán.",
    "Chiều nay họp nhanh 15 phút về chỉ tiêu tháng.",
    "Nhớ cập nhật trạng thái hồ sơ trước 17 giờ.",
};

// The id in the url is the decimal key of the file in Branches::files, which the attachment route
// captures and looks up. Store the bytes under the same number.
json::object attachment(qint64 id, const char *mime, const char *name, qint64 bytes)
{
    return {{"id", id}, {"name", name}, {"mime", mime}, {"bytes", bytes},
            {"url", jsonText(QStringLiteral("/api/v1/internal/chat/attachments/") + QString::number(id))}};
}

// Builds the full shape with neutral values, and callers then overwrite single fields. work_tasks
// must start as an array, because creating a linked task calls as_array() on it, which throws for
// any other kind.
json::object message(qint64 id, const Person &author, const QString &text, const QDateTime &at)
{
    return {{"id", std::to_string(id)},       {"author_id", author.id},  {"author_name", author.name},
            {"avatar_url", nullptr},          {"text", jsonText(text)},  {"created_at", jsonText(apiTime(at))},
            {"reply_to_id", nullptr},         {"recalled_at", nullptr},  {"pinned", false},
            {"seen_count", 0},                {"reactions", json::array{}}, {"attachments", json::array{}},
            {"work_tasks", json::array{}}};
}

// A messageId of 0 means the task hangs on no message and gives a null chat_message_id. Any other
// id is written as a string.
json::object task(qint64 id, qint64 branch, const char *title, const char *status, int progress, qint64 messageId,
                  const QDateTime &due)
{
    return {{"id", std::to_string(id)},
            {"branch_internal_branch_id", branch},
            {"chat_message_id", messageId ? json::value(std::to_string(messageId)) : json::value(nullptr)},
            {"title", title},
            {"description", "Liên hệ ứng viên và cập nhật kết quả vào hệ thống."},
            {"assignee_name", "Lê Quốc Hùng"},
            {"due_at", jsonText(apiTime(due))},
            {"status", status},
            {"priority", "normal"},
            {"progress", progress},
            {"report", ""},
            {"checklist", json::array{"Gọi điện xác nhận", "Cập nhật kết quả"}},
            {"checklist_done", json::array{}},
            {"can_edit", true},
            {"can_approve", true},
            {"review_note", ""}};
}

QByteArray sampleBytes(qint64 size, char fill)
{
    return QByteArray(int(size), fill);
}

// Needs room.id and a non-empty room.people beforehand: the id is copied into each task, and the
// author is picked modulo the number of people. count must exceed 22, the largest task offset
// below, or a task would point before the first message and operator[] would create an empty entry
// for it.
void seedRoom(Branches &b, BranchRoom &room, int count, const QDateTime &now, const QHash<QString, SampleFile> &samples)
{
    // Every type the rooms take, and one they refuse (which the client never offers).
    struct Kind {
        const char *mime;
        const char *name;
    };
    static const Kind kinds[] = {
        {"image/png", "so-do-nha-may.png"},       {"image/jpeg", "ky-tuc-xa.jpg"},
        {"video/mp4", "huong-dan-ca-dem.mp4"},    {"audio/mp4", "Ghi âm 0-24.m4a"},
        {"application/pdf", "hop-dong-mau.pdf"},  {"text/csv", "danh-sach-ung-vien.csv"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "cham-cong.xlsx"},
        {"application/x-msdownload", "cai-dat.exe"},
    };
    for (int i = 0; i < count; ++i) {
        const qint64 id = ++b.nextMessage;
        // With four people each block of four messages starts one person later: i = 0 to 3 gives
        // 0, 1, 2, 3 and i = 4 to 7 gives 1, 2, 3, 0. The order is fixed, so each run seeds the
        // same authors.
        const Person &author = room.people.at((i * 5 + i / 4) % room.people.size());
        // Messages lie half an hour apart and end 30 minutes before now. With count 140 the first
        // is 70 hours old.
        json::object m = message(id, author, QString::fromUtf8(branchLines[i % 8]), now.addSecs(-qint64(count - i) * 1800));
        // Starts at i = 3, so the message two ids back is already in the same room.
        if (i % 7 == 3 && i > 2)
            m["reply_to_id"] = std::to_string(id - 2);
        // Recalled one minute after it was sent. The text stays in the record, and only
        // recalled_at marks the message.
        if (i % 19 == 9)
            m["recalled_at"] = jsonText(apiTime(now.addSecs(-qint64(count - i) * 1800 + 60)));
        if (i % 6 == 2) {
            // i = 2, 8, 14 and so on take kinds 0, 1, 2 in turn. The eighth kind comes at i = 44,
            // so a room needs at least 45 messages to show them all.
            const Kind &k = kinds[(i / 6) % std::size(kinds)];
            const qint64 fileId = ++b.nextFile;
            File file;
            file.mime = k.mime;
            // Wrapping the pointer in QByteArray compares the characters. Comparing the two
            // pointers directly would test addresses.
            if (QByteArray(k.mime) == "image/png")
                file.bytes = samples.value(QString::number(kSamplePhotoPng)).bytes;
            else if (QByteArray(k.mime) == "image/jpeg")
                file.bytes = samples.value(QString::number(kSamplePhotoJpeg)).bytes;
            else if (QByteArray(k.mime) == "application/pdf")
                file.bytes = samples.value(QString::number(kSamplePdf)).bytes;
            else if (QByteArray(k.mime) == "audio/mp4")
                file.bytes = samples.value(QString::number(kSampleVoiceNote)).bytes;
            // Covers kinds with no sample as well as a sample that is absent, since value() then
            // returns an empty entry. For i = 14, the video, that makes 2062 filler bytes. It must
            // run before the attachment is built, which records the size.
            if (file.bytes.isEmpty())
                file.bytes = sampleBytes(2048 + i, 'x');
            b.files.insert(QString::number(fileId), file);
            // Every second attachment goes out without text, at i = 2, 14, 26 and so on, which
            // gives the client messages made of a file alone.
            if (i % 12 == 2)
                m["text"] = "";
            m["attachments"] = json::array{attachment(fileId, k.mime, k.name, file.bytes.size())};
        }
        // string_view compares the characters of the id. Only the first room has this person,
        // whose messages get counts from 2 to 6; all others keep 0.
        if (std::string_view(author.id) == "21")
            m["seen_count"] = 2 + i % 5;
        room.messages.insert(id, std::move(m));
    }
    // offset counts back from the newest message, and 0 leaves the task unlinked. In the first
    // room the newest is 610140, so the offsets 3, 10 and 22 link to 610137, 610130 and 610118.
    const struct {
        const char *title;
        const char *status;
        int progress;
        int offset;
    } tasks[] = {{"Gọi lại ứng viên ca đêm", "todo", 0, 3},
                 {"Chuẩn bị hồ sơ nhận việc", "in_progress", 40, 10},
                 {"Báo cáo tuần của chi nhánh", "submitted", 100, 22},
                 {"Đối soát chấm công", "approved", 100, 0}};
    for (const auto &t : tasks) {
        const qint64 id = ++b.nextTask;
        const qint64 messageId = t.offset ? room.messages.lastKey() - t.offset : 0;
        json::object made = task(id, room.id, t.title, t.status, t.progress, messageId, now.addDays(3));
        room.tasks.insert(id, made);
        // The card is a copy of the task, not a reference to it. Later edits to the task have to
        // be written to the message as well, as the PATCH route does.
        if (messageId)
            room.messages[messageId]["work_tasks"] = json::array{made};
    }
}

// Empty text, trailing characters and values beyond 64 bits all give nullopt, so callers can tell
// a missing number from 0.
std::optional<qint64> number(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The branch a request is for: the scope header, else (a staff read) the user's own branch.
BranchRoom *roomFor(Branches &b, const RecordedRequest &r, const DemoUser &user)
{
    // A header that is absent or not a number gives nullopt, and the request then falls back to
    // the user's own branch.
    const std::optional<qint64> scoped = number(QString::fromLatin1(r.header("X-VUR-Branch-Internal-Scope")));
    // Both the role and the capability are needed to leave the home branch. With only one of them
    // the user is held to it like anyone else.
    const bool admin = user.roleCode == u"admin" && user.capabilities.contains("branch_internal_admin_select");
    const json::value *own = user.capabilities.if_contains("branch_internal_branch_id");
    // Only a JSON integer counts as a home branch. A missing, null or string value leaves the user
    // without one.
    const std::optional<qint64> home = own && own->is_int64() ? std::optional(own->get_int64()) : std::nullopt;
    std::optional<qint64> branch = scoped ? scoped : home;
    // Without the admin right a scope header may only repeat the home branch: a user of branch 3
    // who sends 5 gets nullptr, not branch 3. An administrator with neither header nor home branch
    // is refused too.
    if (!branch || (!admin && branch != home))
        return nullptr;
    // The pointer leads into the map and stays good because rooms are added only during
    // installation. An unknown branch gives nullptr, which callers treat like a foreign one.
    const auto it = b.rooms.find(*branch);
    return it == b.rooms.end() ? nullptr : &it.value();
}

json::object meta(const BranchRoom &room, const DemoUser &user)
{
    return {{"room", "company"}, {"branch_internal_branch_id", room.id}, {"user_id", jsonText(user.id)}};
}

// The same 403 answers a foreign branch, an unknown branch and a ticket request without a device
// header, so the reply does not tell these cases apart.
Response refused()
{
    return DemoServer::failure(403, "branch_internal_forbidden", QStringLiteral("Tài khoản không thuộc phòng Nội bộ này."));
}

// Reaches only sockets that have redeemed a ticket for this branch, since no others are in the
// list.
void sendHint(Branches &b, qint64 branchId, const json::object &frame)
{
    for (const HintSocket &s : b.sockets)
        if (s.socket && s.branchId == branchId)
            s.socket->sendJson(frame);
}

json::object updatedFrame(const BranchRoom &room)
{
    return {{"type", "internal.room.updated"}, {"branch_internal_branch_id", room.id}, {"revision", std::to_string(room.revision)}};
}

// Call this after the room's data has been written, so that a client reloading on the hint finds
// the change. The revision goes up first because the frame reports the new number.
void changed(Branches &b, BranchRoom &room)
{
    ++room.revision;
    sendHint(b, room.id, updatedFrame(room));
}

} // namespace

void installBranchInternalRoutes(DemoServer &server)
{
    // Each handler copies this pointer, so the state lives as long as any handler does and changes
    // made by one route are seen by the others.
    auto b = std::make_shared<Branches>();
    const QHash<QString, SampleFile> samples = sampleFiles(server.options());
    // Has to precede the first seedRoom call. The first room then gets 610001 to 610140 and the
    // second 610141 to 610200.
    b->nextMessage = 610000;
    BranchRoom &own = b->rooms[3];
    own.id = 3;
    own.name = "Chi nhánh Bình Dương";
    own.people = {{"21", "Lê Quốc Hùng"}, {"8", "Phạm Minh Tuấn"}, {"9", "Võ Thị Hồng"}, {"10", "Đặng Văn Khoa"}};
    seedRoom(*b, own, 140, server.now(), samples);
    BranchRoom &other = b->rooms[5];
    other.id = 5;
    other.name = "Chi nhánh Đồng Nai";
    other.people = {{"41", "Hoàng Thị Lan"}, {"42", "Trịnh Văn Bảo"}, {"43", "Ngô Thu Hà"}};
    seedRoom(*b, other, 60, server.now(), samples);

    // Passed with every authorized route below. Only the exact value "1" satisfies it.
    const DemoServer::Condition branchRequest = [](const RecordedRequest &r) { return r.header("X-VUR-Branch-Internal") == "1"; };
    // The ticket handler keeps this raw pointer, so the server must outlive its routes.
    DemoServer *s = &server;

    server.authorized(
        "GET", DemoServer::api(QStringLiteral("/internal/chat/branches")),
        [b](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &) {
            // Repeats the administrator test of roomFor instead of calling it, because the list
            // belongs to no single branch and needs no scope header.
            if (user.roleCode != u"admin" || !user.capabilities.contains("branch_internal_admin_select"))
                return refused();
            json::array list;
            for (const BranchRoom &room : std::as_const(b->rooms))
                list.push_back(json::object{{"id", room.id}, {"name", room.name}});
            return DemoServer::ok(std::move(list));
        },
        branchRequest);

    server.authorized(
        "GET", DemoServer::api(QStringLiteral("/internal/chat")),
        [b](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            BranchRoom *room = roomFor(*b, r, user);
            if (!room)
                return refused();
            // after_id wins when both are given. With neither, the newest page is returned, and
            // text that is not a number counts as absent.
            const std::optional<qint64> before = number(r.queryValue(QStringLiteral("before_id")));
            const std::optional<qint64> after = number(r.queryValue(QStringLiteral("after_id")));
            // A missing or unreadable limit becomes 50, 0 becomes 1 and 200 becomes 50.
            const int limit = std::clamp(int(number(r.queryValue(QStringLiteral("limit"))).value_or(50)), 1, 50);
            QList<json::object> page;
            bool more = false;
            if (after) {
                // upperBound leaves out after_id itself: after 610138 the page is 610139 and
                // 610140. more is set only once a further message is found behind a full page, so
                // an exact fit reports false.
                for (auto it = room->messages.upperBound(*after); it != room->messages.end(); ++it) {
                    if (page.size() == limit) {
                        more = true;
                        break;
                    }
                    page.append(it.value());
                }
            } else {
                // lowerBound lands on before_id or the next higher id, and stepping back before
                // reading leaves it out; the step is also needed because end() cannot be read.
                // Prepending keeps the page ascending. With no ids and limit 50 the first room
                // gives 610091 to 610140 and has_more true, while before 610003 gives 610001 and
                // 610002 and false.
                for (auto it = before ? room->messages.lowerBound(*before) : room->messages.end(); it != room->messages.begin();) {
                    --it;
                    if (page.size() == limit) {
                        more = true;
                        break;
                    }
                    page.prepend(it.value());
                }
            }
            json::array data;
            for (const json::object &m : page)
                data.push_back(m);
            json::object m = meta(*room, user);
            m["has_more"] = more;
            m["last_read_id"] = std::to_string(room->lastRead.value(user.id, 0));
            m["revision"] = std::to_string(room->revision);
            m["can_post"] = user.capabilities.contains("branch_internal_write") || user.roleCode == u"admin";
            return Response::json(json::object{{"ok", true}, {"data", std::move(data)}, {"meta", std::move(m)}});
        },
        branchRequest);

    server.authorized(
        "POST", DemoServer::api(QStringLiteral("/internal/chat")),
        [b](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            BranchRoom *room = roomFor(*b, r, user);
            if (!room)
                return refused();
            QString text;
            QString reply;
            QString localId;
            json::array attachments;
            // A request without parts is read as JSON and can carry no files. In a multipart one
            // each file part becomes its own attachment, a repeated text part replaces the earlier
            // one, and unknown names are ignored.
            const QList<MultipartPart> parts = r.multipartParts();
            if (parts.isEmpty()) {
                const json::object body = DemoServer::body(r);
                text = DemoServer::text(body, "text");
                reply = DemoServer::text(body, "reply_to_id");
                localId = DemoServer::text(body, "local_id");
            } else {
                for (const MultipartPart &p : parts) {
                    if (p.name == u"text")
                        text = QString::fromUtf8(p.body);
                    else if (p.name == u"reply_to_id")
                        reply = QString::fromUtf8(p.body);
                    else if (p.name == u"local_id")
                        localId = QString::fromUtf8(p.body);
                    else if (p.name == u"file") {
                        const qint64 fileId = ++b->nextFile;
                        QByteArray mime = p.headers.value("Content-Type");
                        if (mime.isEmpty())
                            mime = "application/octet-stream";
                        b->files.insert(QString::number(fileId), File{p.body, mime});
                        // The name is passed empty and set on the next line, because attachment()
                        // takes a C string and the uploaded name is a QString.
                        json::object a = attachment(fileId, mime.constData(), "", p.body.size());
                        a["name"] = jsonText(p.fileName);
                        attachments.push_back(std::move(a));
                    }
                }
            }
            const qint64 id = ++b->nextMessage;
            // The empty Person is a placeholder: its fields are C strings while the user's are
            // QStrings, so id and name are filled in just below.
            json::object m = message(id, Person{"", ""}, text, QDateTime::currentDateTimeUtc());
            m["author_id"] = jsonText(user.id);
            m["author_name"] = jsonText(user.name);
            if (!reply.isEmpty())
                m["reply_to_id"] = jsonText(reply);
            m["attachments"] = std::move(attachments);
            // Stores a copy, because m is moved into the reply further down.
            room->messages.insert(id, m);
            // Posting also moves the sender's read mark to the new message, so it does not count
            // as unread for them.
            room->lastRead.insert(user.id, id);
            changed(*b, *room);
            json::object proof = meta(*room, user);
            // Returned so that the client can match the reply to the message it sent. It goes only
            // into meta and is not kept with the message.
            proof["local_id"] = jsonText(localId);
            Response answer = Response::json(json::object{{"ok", true}, {"data", std::move(m)}, {"meta", std::move(proof)}});
            answer.status = 201;
            return answer;
        },
        branchRequest);

    server.authorized(
        "POST", DemoServer::api(QStringLiteral("/internal/chat/read")),
        [b](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            BranchRoom *room = roomFor(*b, r, user);
            if (!room)
                return refused();
            const json::object body = DemoServer::body(r);
            const json::value *through = body.if_contains("through_message_id");
            // Anything but a JSON integer counts as 0, which leaves the mark where it was.
            const qint64 asked = through && through->is_int64() ? through->get_int64() : 0;
            // The mark never moves back here: asking for 610120 after 610130 keeps 610130.
            const qint64 read = std::max(asked, room->lastRead.value(user.id, 0));
            room->lastRead.insert(user.id, read);
            return DemoServer::ok(json::object{{"last_read_id", std::to_string(read)}}, meta(*room, user));
        },
        branchRequest);

    server.authorized(
        "GET", DemoServer::api(QStringLiteral("/internal/chat/attachments/(\\d+)")),
        [b](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
            if (!roomFor(*b, r, user))
                return refused();
            const auto it = b->files.constFind(m.captured(1));
            if (it == b->files.cend())
                return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tệp."));
            return Response::bytes(it->bytes, it->mime);
        },
        branchRequest);

    server.authorized(
        "GET", DemoServer::api(QStringLiteral("/internal/tasks")),
        [b](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            BranchRoom *room = roomFor(*b, r, user);
            if (!room)
                return refused();
            json::array list;
            // With members=1 the same address returns the people of the room instead of its tasks.
            // q filters names without regard to case, and a blank q returns everyone.
            if (r.queryValue(QStringLiteral("members")) == u"1") {
                const QString q = r.queryValue(QStringLiteral("q")).trimmed();
                for (const Person &p : std::as_const(room->people))
                    if (q.isEmpty() || QString::fromUtf8(p.name).contains(q, Qt::CaseInsensitive))
                        list.push_back(json::object{{"id", p.id}, {"name", p.name}, {"avatar_url", nullptr}});
            } else {
                // Walks from the highest id down, so the newest task comes first. The iterator
                // steps back before it is read because cend() holds no entry.
                for (auto it = room->tasks.cend(); it != room->tasks.cbegin();)
                    list.push_back((--it).value());
            }
            json::object m = meta(*room, user);
            m["has_more"] = false;
            return DemoServer::ok(std::move(list), std::move(m));
        },
        branchRequest);

    server.authorized(
        "POST", DemoServer::api(QStringLiteral("/internal/tasks")),
        [b](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            BranchRoom *room = roomFor(*b, r, user);
            if (!room)
                return refused();
            const json::object body = DemoServer::body(r);
            const qint64 id = ++b->nextTask;
            json::object t = task(id, room->id, "", "todo", 0, 0, QDateTime::currentDateTimeUtc().addDays(2));
            for (const char *key : {"title", "description", "priority", "due_at", "checklist", "chat_message_id"})
                if (body.contains(key))
                    t[key] = body.at(key);
            QString assignee;
            // An id that matches nobody in the room leaves the name empty, replacing the default
            // that task() put there.
            for (const Person &p : std::as_const(room->people))
                if (DemoServer::text(body, "assignee_id") == QString::fromUtf8(p.id))
                    assignee = QString::fromUtf8(p.name);
            t["assignee_name"] = jsonText(assignee);
            room->tasks.insert(id, t);
            // Only a message of this room gets the card. The contains() test matters because
            // operator[] would otherwise insert an empty message under that id.
            if (const std::optional<qint64> linked = number(DemoServer::text(body, "chat_message_id")))
                if (room->messages.contains(*linked))
                    room->messages[*linked]["work_tasks"].as_array().push_back(t);
            changed(*b, *room);
            return DemoServer::ok(t, meta(*room, user));
        },
        branchRequest);

    // Returns a pointer into the room's map, so edits through it change the stored task. A refused
    // branch and an unknown task both give nullptr, and the callers answer 404 for either. Digits
    // too large for 64 bits become 0, which no task has.
    const auto found = [b](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) -> json::object * {
        BranchRoom *room = roomFor(*b, r, user);
        if (!room)
            return nullptr;
        const auto it = room->tasks.find(number(m.captured(1)).value_or(0));
        return it == room->tasks.end() ? nullptr : &it.value();
    };
    const Response noTask = DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy công việc."));
    server.authorized(
        "GET", DemoServer::api(QStringLiteral("/internal/tasks/(\\d+)")),
        [found, noTask](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
            json::object *t = found(r, user, m);
            return t ? DemoServer::ok(*t) : noTask;
        },
        branchRequest);
    server.authorized(
        "PATCH", DemoServer::api(QStringLiteral("/internal/tasks/(\\d+)")),
        [b, found, noTask](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
            json::object *t = found(r, user, m);
            if (!t)
                return noTask;
            const json::object body = DemoServer::body(r);
            // A decision sets only the status and the note; other keys in the same body are
            // ignored, and a missing note clears the earlier one.
            if (body.contains("decision")) {
                (*t)["status"] = body.at("decision");
                (*t)["review_note"] = body.contains("note") ? body.at("note") : json::value("");
            } else {
                // Only these four keys can change. Title, due date and the link to the message
                // stay as created.
                for (const char *key : {"status", "progress", "report", "checklist_done"})
                    if (body.contains(key))
                        (*t)[key] = body.at(key);
            }
            // The work card under the message follows its task.
            if (BranchRoom *room = roomFor(*b, r, user)) {
                if (const std::optional<qint64> linked = number(DemoServer::text(*t, "chat_message_id")))
                    if (room->messages.contains(*linked))
                        room->messages[*linked]["work_tasks"] = json::array{*t};
                // Runs for tasks without a message too, since the task list has changed either
                // way. t is still valid afterwards, because nothing here adds or removes tasks.
                changed(*b, *room);
            }
            return DemoServer::ok(*t);
        },
        branchRequest);

    // The hint channel: a one-time ticket for the branch, then the internal sub-protocol on the
    // inbox address.
    server.authorized(
        "POST", DemoServer::api(QStringLiteral("/internal/realtime/ticket")),
        [b, s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            BranchRoom *room = roomFor(*b, r, user);
            if (!room || r.header("X-VUR-Device").isEmpty())
                return refused();
            // fillRange writes whole 32-bit words, so the size must be a multiple of 4 or the tail
            // would stay uninitialized. 48 bytes are 12 words and encode to 64 Base64 characters
            // without padding.
            QByteArray bytes(48, Qt::Uninitialized);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            const QString ticket = QStringLiteral("rtbrm1.") + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
            b->tickets.insert(ticket, {room->id, s->now().addSecs(60)});
            return DemoServer::ok(json::object{{"protocol", jsonText(internalProtocol)},
                                               {"ticket", jsonText(ticket)},
                                               {"expires_at", jsonText(apiTime(s->now().addSecs(60)))},
{"url", jsonText(s->backend().wsUrl(QStringLiteral("/inbox-ws")).toString())},
                                               {"branch_internal_branch_id", room->id},
                                               {"user_id", jsonText(user.id)}});
        },
        branchRequest);

    // An accepted socket gets no hints at first. Its text message must carry a ticket, and only
    // then is it entered for a branch.
    server.adoptSockets(internalProtocol, [b](FakeSocket *socket) {
        QObject::connect(socket, &FakeSocket::textReceived, socket, [b, socket](const QString &text) {
            // With an error_code the parser reports bad input instead of throwing. Broken JSON, a
            // value that is not an object and a missing or non-string ticket all end in a key that
            // no issued ticket has, and so in the same close.
            boost::system::error_code error;
            const json::value value = json::parse(text.toStdString(), error);
            const json::object *map = error ? nullptr : value.if_object();
            const json::value *ticket = map ? map->if_contains("ticket") : nullptr;
            const QString key = ticket && ticket->is_string() ? QString::fromStdString(std::string(ticket->get_string())) : QString();
            const auto it = b->tickets.constFind(key);
            if (it == b->tickets.cend()) {
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid ticket"));
                return;
            }
            // Copied before the removal, which invalidates the iterator. Removing the ticket makes
            // it good for one use only.
            const qint64 branch = it->first;
            b->tickets.remove(key);
            // Entered in the list before the ready frame goes out, so a client that has seen ready
            // is already reached by later hints.
            b->sockets.push_back(HintSocket{socket, branch});
            socket->sendJson(json::object{{"type", "internal.room.ready"}, {"branch_internal_branch_id", branch}});
        });
        QObject::connect(socket, &FakeSocket::disconnected, socket, [b, socket] {
            // Removes this socket's entries along with any whose socket is already gone. A socket
            // that never redeemed a ticket simply has none.
            std::erase_if(b->sockets, [socket](const HintSocket &h) { return h.socket == socket || h.socket.isNull(); });
            // Deletion is deferred because this runs inside the socket's own signal.
            socket->deleteLater();
        });
    });

    // {"branch_id":3,"frame":"ready"|"updated"|"out_of_order"|"oversized"}: what the hint sockets of a
    // branch are sent next; "updated" also moves the room's revision.
    server.open("POST", QStringLiteral("/__control/branch-room"), [b](const RecordedRequest &r, const QRegularExpressionMatch &) {
        const json::object body = DemoServer::body(r);
        const json::value *id = body.if_contains("branch_id");
        // A branch_id that is missing or not an integer takes the same path as an unknown branch
        // and gives 404.
        const auto it = id && id->is_int64() ? b->rooms.find(id->get_int64()) : b->rooms.end();
        if (it == b->rooms.end())
            return DemoServer::failure(404, "not_found", QStringLiteral("No such branch."));
        BranchRoom &room = it.value();
        // Any other text, or none, is handled as "updated".
        const QString kind = DemoServer::text(body, "frame");
        // Neither "ready" nor "out_of_order" changes the stored revision. The latter sends one
        // less than the current number, so a room at 4 announces 3, and a room at 1 announces 0.
        if (kind == u"ready")
            sendHint(*b, room.id, json::object{{"type", "internal.room.ready"}, {"branch_internal_branch_id", room.id}});
        else if (kind == u"out_of_order")
            sendHint(*b, room.id,
                     json::object{{"type", "internal.room.updated"}, {"branch_internal_branch_id", room.id},
                                  {"revision", std::to_string(room.revision > 1 ? room.revision - 1 : 0)}});
        else if (kind == u"oversized") {
            // A normal update frame at the current revision, made longer than 2100 characters by
            // the padding. The room itself does not change.
            json::object frame = updatedFrame(room);
            frame["padding"] = std::string(2100, 'x');
            sendHint(*b, room.id, frame);
        } else
            changed(*b, room);
        int sockets = 0;
        // Each live socket of the branch adds 1, so a test can tell from 0 that nobody was there
        // to receive the frame.
        for (const HintSocket &h : b->sockets)
            sockets += h.socket && h.branchId == room.id;
        return DemoServer::ok(json::object{{"sockets", sockets}});
    });
}

} // namespace vudar::testing::demo
