// The company room's REST client against the fake backend: the envelope, the room that is not
// enabled, the read confirmation, sends as JSON and as multipart, and ids that never reach a path.

#include "core/internal/internal_repository.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
using vudar::testing::waitForTask;
namespace json = boost::json;

// QTest keeps the cells of a data table as meta-type values, and envelope_data has a Response
// column. The macro specializes a Qt template, so it has to be at global scope, ahead of the
// unnamed namespace.
Q_DECLARE_METATYPE(vudar::testing::Response)

namespace {

// Waits for the task to end and folds the outcome into one string, so a single comparison covers
// both the message and the HTTP status. The result of a successful task is dropped. An exception
// that is not an ApiFailure passes through and fails the test.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &e) {
        // The status is added just when the failure has one: a 404 reads "Không có (404)". An
        // expected text without a number in brackets therefore also asserts that the failure has
        // no status.
        return e.message() + (e.statusCode() ? QStringLiteral(" (%1)").arg(*e.statusCode()) : QString());
    }
    return QStringLiteral("no failure");
}

// Wraps data in the envelope that the repository accepts: ok(json::array{}) answers
// {"ok":true,"data":[]}. Rows that need a broken envelope build their Response by hand instead.
Response ok(json::value data)
{
    return Response::json(json::object{{"ok", true}, {"data", std::move(data)}});
}

struct Fixture {
    Fixture() : repository(env.client) {}
    // Needs at least one recorded request, since last() on an empty list is not allowed. Tests
    // that expect nothing to be sent read requestCount() instead.
    RecordedRequest last() const { return env.backend.requests().last(); }
    // Has to stay declared before repository: members are built in declaration order, and the
    // constructor hands env.client to the repository. Destruction runs the other way, so the
    // client outlives its user.
    SignedInClient env;
    InternalRepository repository;
};

} // namespace

// QTest pairs a slot with the one of the same name ending in _data: that one fills the table, then
// the slot runs once per row. A slot without such a partner runs once.
class InternalRepositoryTest : public QObject {
    Q_OBJECT

private slots:
    // Checks how the arguments of room become query items, with a search text outside ASCII to
    // show that it survives encoding and decoding.
    void roomQuery()
    {
        Fixture f;
        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/chat")),
                         Response::json(json::object{{"ok", true},
                                                     {"data", json::array{json::object{{"id", 3}}}},
                                                     {"meta", json::object{{"room", "company"}, {"user_id", 7}}}}));
        const InternalRoomPage page = waitForTask(f.repository.room(f.env.session, QStringLiteral("120"), QStringLiteral("hợp đồng")));
        QCOMPARE(page.messages.size(), 1);
        // The call passes no limit, so 50 is the page size the repository puts in by itself.
        QCOMPARE(f.last().queryValue(QStringLiteral("limit")), QStringLiteral("50"));
        QCOMPARE(f.last().queryValue(QStringLiteral("before_id")), QStringLiteral("120"));
        QCOMPARE(f.last().queryValue(QStringLiteral("q")), QStringLiteral("hợp đồng"));
        // Without an older-than id and a search text the two keys are left out of the query, not
        // sent empty. The member search differs: actionsAndLists expects q there even for an empty
        // text.
        waitForTask(f.repository.room(f.env.session, std::nullopt));
        QVERIFY(!f.last().query.hasQueryItem(QStringLiteral("before_id")));
        QVERIFY(!f.last().query.hasQueryItem(QStringLiteral("q")));
    }

    // Each row is one answer to the same GET, with the text that failureOf must give. None of the
    // expected texts ends in a status, so a broken envelope is reported as a failure without one.
    void envelope_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("confirmed") << ok(json::object{{"id", 5}}) << "no failure";
        // The data is the same as in the confirmed row; the missing ok flag alone turns it into a
        // failure. The next row shows that the text "true" does not count as the boolean either.
        QTest::newRow("ok missing") << Response::json(json::object{{"data", json::object{{"id", 5}}}})
                                    << "Máy chủ chưa xác nhận thao tác Nội bộ.";
        QTest::newRow("ok as text") << Response::json(json::object{{"ok", "true"}, {"data", json::object{}}})
                                    << "Máy chủ chưa xác nhận thao tác Nội bộ.";
        // An explicit false takes another path than a missing flag: the answer has no message of
        // its own, so a general text is used.
        QTest::newRow("ok false") << Response::json(json::object{{"ok", false}})
                                  << "Máy chủ trả về dữ liệu không hợp lệ. Hãy thử lại.";
        // A list at the top level and a list under data end in the same text, because message()
        // needs an object at both levels.
        QTest::newRow("a list") << Response::json(json::array{}) << "Dữ liệu Nội bộ chưa hợp lệ. Hãy thử lại.";
        QTest::newRow("data not a map") << ok(json::array{}) << "Dữ liệu Nội bộ chưa hợp lệ. Hãy thử lại.";
    }

    void envelope()
    {
        QFETCH(Response, answer);
        QFETCH(QString, failure);
        Fixture f;
        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/chat/5")), answer);
        QCOMPARE(failureOf(f.repository.message(f.env.session, QStringLiteral("5"))), failure);
    }

    // Shows that one 404 is read in two ways. The room and sending turn it into the text for a
    // room that is not enabled, while members and tasks keep the message from the server. The
    // status stays 404 in the four cases.
    void notEnabledOnlyOnTheRoom()
    {
        Fixture f;
        // The pattern matches any method and path, so the differences below come from the
        // repository and not from the stubs.
        f.env.backend.on("*", QRegularExpression(QStringLiteral(".*")),
                         Response::json(json::object{{"message", "Không có"}}, 404));
        QCOMPARE(failureOf(f.repository.room(f.env.session, std::nullopt)), QStringLiteral("Nội bộ chưa được bật trên ERP. (404)"));
        QCOMPARE(failureOf(f.repository.send(f.env.session, QStringLiteral("l1"), std::nullopt, QStringLiteral("a"))),
                 QStringLiteral("Nội bộ chưa được bật trên ERP. (404)"));
        QCOMPARE(failureOf(f.repository.members(f.env.session, QString())), QStringLiteral("Không có (404)"));
        QCOMPARE(failureOf(f.repository.tasks(f.env.session)), QStringLiteral("Không có (404)"));
    }

    // The test asks to mark messages as read through 120, and the answer names the last id read.
    // 119 is below that and refused, 120 is enough, and 125 passes as well, since the room may
    // already be read further. The id may come as a number or as text; "x" is no id and confirms
    // nothing.
    void readConfirmation_data()
    {
        QTest::addColumn<json::value>("confirmed");
        QTest::addColumn<QString>("result");
        QTest::newRow("below") << json::value(119) << "Máy chủ chưa xác nhận đã đọc tin nhắn.";
        QTest::newRow("equal") << json::value(120) << "120";
        QTest::newRow("beyond") << json::value("125") << "125";
        QTest::newRow("unreadable") << json::value("x") << "Máy chủ chưa xác nhận đã đọc tin nhắn.";
    }

    void readConfirmation()
    {
        QFETCH(json::value, confirmed);
        QFETCH(QString, result);
        Fixture f;
        f.env.backend.on("POST", SignedInClient::api(QStringLiteral("/internal/chat/read")),
                         ok(json::object{{"last_read_id", confirmed}}));
        // Holds either the id that read returns or the failure message, so one column of expected
        // results serves both kinds of row. The returned id is the one the server confirmed, 125
        // in the "beyond" row, not the 120 that was asked for.
        QString got;
        try {
            got = waitForTask(f.repository.read(f.env.session, QStringLiteral("120")));
        } catch (const ApiFailure &e) {
            got = e.message();
        }
        QCOMPARE(got, result);
        // Holds for the refused rows too: the confirmation is judged after the request has gone
        // out. The id travels as text, not as a number.
        QCOMPARE(f.last().json()->at("through_message_id").as_string(), "120");
    }

    // Without a file the message goes out as a JSON body. The first call fills the optional fields
    // and the second leaves them out.
    void textSend()
    {
        Fixture f;
        f.env.backend.on("POST", SignedInClient::api(QStringLiteral("/internal/chat")), ok(json::object{{"id", 900}}));
        const InternalMessage sent = waitForTask(f.repository.send(f.env.session, QStringLiteral("l1"), QStringLiteral("12"),
                                                                   QStringLiteral("Chào @An "), {QStringLiteral("4")}));
        // The server sends the id as the number 900, and the model holds it as text, the form in
        // which the other calls of the repository take ids.
        QCOMPARE(sent.id, QStringLiteral("900"));
        const json::object body = f.last().json()->as_object();
        // The space at the end has to survive: the text is sent as typed, not trimmed.
        QCOMPARE(body.at("text").as_string(), "Chào @An ");
        QCOMPARE(body.at("local_id").as_string(), "l1");
        QCOMPARE(body.at("reply_to_id").as_string(), "12");
        QCOMPARE(body.at("mention_ids").as_array(), (json::array{"4"}));

        // With no reply and no mentions the keys are absent from the body; a null or an empty list
        // would fail the two checks below.
        waitForTask(f.repository.send(f.env.session, QStringLiteral("l2"), std::nullopt, QStringLiteral("x")));
        QVERIFY(!f.last().json()->as_object().contains("reply_to_id"));
        QVERIFY(!f.last().json()->as_object().contains("mention_ids"));
    }

    // With a file the same call and the same path switch to a multipart body. The test compares
    // its parts and then the progress reports.
    void fileSend()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("báo cáo.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'p'));
        // Closing flushes the 4096 bytes to disk before the repository, which is given just the
        // path, opens the file.
        file.close();
        f.env.backend.on("POST", SignedInClient::api(QStringLiteral("/internal/chat")), ok(json::object{{"id", 901}}));
        // The callback writes to these locals by reference. That works because waitForTask does
        // not return before the send is over, so they outlive the last report.
        qint64 lastSent = 0, lastTotal = 0;
        waitForTask(f.repository.send(f.env.session, QStringLiteral("f1"), std::nullopt, QString(), {QStringLiteral("4")},
                                      InternalRepository::SendFile{path, QStringLiteral("báo cáo.pdf")},
                                      [&](qint64 sent, qint64 total) {
                                          lastSent = sent;
                                          lastTotal = total;
                                      }));
        const QList<vudar::testing::MultipartPart> parts = f.last().multipartParts();
        // Parts are looked up by name, so their order in the body does not matter to the checks.
        QHash<QString, vudar::testing::MultipartPart> byName;
        for (const auto &p : parts)
            byName.insert(p.name, p);
        QCOMPARE(byName.value(QStringLiteral("text")).body, QByteArray());
        QCOMPARE(byName.value(QStringLiteral("local_id")).body, QByteArray("f1"));
        // A form field holds plain bytes, so the list of mentions is written into it as JSON text,
        // where the JSON body has a real array.
        QCOMPARE(byName.value(QStringLiteral("mention_ids")).body, QByteArray(R"(["4"])"));
        QCOMPARE(byName.value(QStringLiteral("file")).fileName, QStringLiteral("báo cáo.pdf"));
        // The file holds nothing but the letter p, so the type cannot come from its content; it
        // follows from the .pdf extension.
        QCOMPARE(byName.value(QStringLiteral("file")).headers.value("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(byName.value(QStringLiteral("file")).body.size(), 4096);
        // Both counters start at 0, so the equality below would also hold if no progress were ever
        // reported. This check rules that out. The last report must then show the whole upload as
        // sent.
        QVERIFY(lastTotal > 0);
        QCOMPARE(lastSent, lastTotal);
    }

    // An extension that maps to no type falls back to application/octet-stream. The content is
    // readable text, and still no text type is guessed from it.
    void unknownExtensionIsOctetStream()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dump.zzq"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();
        f.env.backend.on("POST", SignedInClient::api(QStringLiteral("/internal/chat")), ok(json::object{{"id", 902}}));
        waitForTask(f.repository.send(f.env.session, QStringLiteral("f2"), std::nullopt, QString(), {},
                                      InternalRepository::SendFile{path, QStringLiteral("dump.zzq")}));
        for (const auto &p : f.last().multipartParts())
            if (p.name == u"file")
                QCOMPARE(p.headers.value("Content-Type"), QByteArray("application/octet-stream"));
    }

    // Ids from a page or a push go into a path only after their check; nothing is sent otherwise.
    void badIdsNeverReachAPath_data()
    {
        QTest::addColumn<QString>("id");
        // Put into a path as it is, this would give /internal/chat/../tasks and reach another
        // resource. The next row would end the path at 5 and add a query of its own.
        QTest::newRow("climbs") << "../tasks";
        QTest::newRow("query") << "5?admin=1";
        QTest::newRow("zero") << "0";
        // Made of digits alone, yet above 9223372036854775807, the largest signed 64-bit number,
        // so a check for digits would not be enough.
        QTest::newRow("20 digits") << "12345678901234567890";
    }

    // No stub is registered, because no call should get as far as the backend. The three message
    // calls share one text and the two task calls another, and none has a status, since there was
    // no answer to take it from.
    void badIdsNeverReachAPath()
    {
        QFETCH(QString, id);
        Fixture f;
        QCOMPARE(failureOf(f.repository.message(f.env.session, id)), QStringLiteral("Không tìm thấy tin nhắn này trong phòng Nội bộ."));
        QCOMPARE(failureOf(f.repository.recall(f.env.session, id)), QStringLiteral("Không tìm thấy tin nhắn này trong phòng Nội bộ."));
        QCOMPARE(failureOf(f.repository.pin(f.env.session, id, true)), QStringLiteral("Không tìm thấy tin nhắn này trong phòng Nội bộ."));
        QCOMPARE(failureOf(f.repository.task(f.env.session, id)), QStringLiteral("Không mở được công việc này."));
        QCOMPARE(failureOf(f.repository.updateTask(f.env.session, id, {})), QStringLiteral("Không mở được công việc này."));
        // Counts over the five calls together, so a single request from one of them fails the row.
        QCOMPARE(f.env.backend.requestCount(), 0);
    }

    void actionsAndLists()
    {
        Fixture f;
        f.env.backend.on("PUT", SignedInClient::api(QStringLiteral("/internal/chat/9/reaction")), ok(json::object{{"id", 9}}));
        f.env.backend.on("PUT", SignedInClient::api(QStringLiteral("/internal/chat/9/pin")), ok(json::object{{"id", 9}, {"pinned", true}}));
        f.env.backend.on("DELETE", SignedInClient::api(QStringLiteral("/internal/chat/9")), ok(json::object{{"id", 9}}));
        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/tasks")), ok(json::object{}));
        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/chat/members")),
                         ok(json::array{json::object{{"id", 4}, {"name", "An"}}}));
        // Passing no emoji sends the key with an explicit null. Leaving the key out would make
        // at() throw here.
        waitForTask(f.repository.react(f.env.session, QStringLiteral("9"), std::nullopt));
        QVERIFY(f.last().json()->at("emoji").is_null());
        waitForTask(f.repository.react(f.env.session, QStringLiteral("9"), QStringLiteral("🎉")));
        QCOMPARE(f.last().json()->at("emoji").as_string(), "🎉");
        // The returned message must show the new state, and the body must have asked for it as a
        // boolean.
        QVERIFY(waitForTask(f.repository.pin(f.env.session, QStringLiteral("9"), true)).pinned);
        QCOMPARE(f.last().json()->at("pinned").as_bool(), true);
        waitForTask(f.repository.recall(f.env.session, QStringLiteral("9")));
        QCOMPARE(f.last().method, QByteArray("DELETE"));
        // A task list that is not a list is empty.
        QVERIFY(waitForTask(f.repository.tasks(f.env.session)).isEmpty());
        const QList<InternalMember> members = waitForTask(f.repository.members(f.env.session, QString()));
        QCOMPARE(members.size(), 1);
        // The search text was empty, and q is still part of the query.
        QVERIFY(f.last().query.hasQueryItem(QStringLiteral("q")));
    }

    // A request made for an earlier sign-in is never sent.
    void boundToItsSession()
    {
        Fixture f;
        // Another user signs in, while the call below still passes the session from before.
        f.env.switchTo(QStringLiteral("7"));
        // Any failure will do here; the request count that follows is what proves the call stopped
        // before the network.
        QVERIFY(failureOf(f.repository.tasks(f.env.session)) != u"no failure");
        QCOMPARE(f.env.backend.requestCount(), 0);
    }
};

// Runs the slots under a QCoreApplication, which is enough for an event loop without a display.
// The class with Q_OBJECT lives in a .cpp file, so the generated .moc has to be included at its
// end.
QTEST_GUILESS_MAIN(InternalRepositoryTest)
#include "internal_repository_test.moc"
