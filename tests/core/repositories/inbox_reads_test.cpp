/*
 * Runs the inbox repository's read calls against a scripted backend and a local database, and
 * checks what they send, accept, merge and fall back on. A test builds an InboxFixture, registers
 * answers by method and path, starts a repository task and blocks in waitForTask, which returns
 * the result or lets the task's ApiFailure out to a catch. Answers are registered before the call
 * that needs them. The offline tests queue one good answer ahead of a standing error, so the first
 * read fills the local store and the second has to do without the backend.
 */
#include "core/repositories/inbox_fixture.h"

#include <QTest>

#include <boost/json/object.hpp>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::InboxFixture;
using vudar::testing::waitForTask;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

// QTest keeps column values in QVariant, so ConversationQuery needs a metatype before the first
// addColumn or QFETCH that names it. The macro specialises a Qt template and therefore stands
// outside every namespace.
Q_DECLARE_METATYPE(vudar::ConversationQuery)

namespace {

// Serves both to register an answer and to look up the recorded requests. It holds no query
// string; parameters are checked separately through queryItems and queryValue.
const QString listPath = QStringLiteral("/api/v1/conversations");
// The 42 here has to agree with the conversation id in conversationList, pendingMessage and
// storePending, or stored messages would belong to another conversation than the one read.
const QString messagesPath = QStringLiteral("/api/v1/conversations/42/messages");

// A one-conversation list answer. The scope is what the backend claims to have listed, and leaving
// createdToday out omits the key altogether, which is different from sending false.
json::object conversationList(const char *scope, std::optional<bool> createdToday = std::nullopt)
{
    // Boost.JSON turns a braced list of pairs with string keys into an object, so filter_counts
    // becomes {"all": 3} and not an array.
    json::object meta{{"scope", scope}, {"next_cursor", "c2"}, {"filter_counts", {{"all", 3}}}};
    if (createdToday)
        meta["created_today"] = *createdToday;
    // The id is sent as a number, while the tests expect the text "42" in the parsed conversation.
    return json::object{{"data", json::array{json::object{{"id", 42}, {"contact_name", "Chị Lan"}}}}, {"meta", meta}};
}

// A server message without a conversation_id, so a test can see that the read fills it in from the
// conversation asked for. With localId it is the server's echo of a message first written on this
// device.
json::object messageAt(const char *id, const char *sentAt, const char *localId = nullptr)
{
    json::object message{{"id", id}, {"text", "x"}, {"direction", "inbound"}, {"sent_at", sentAt}};
    if (localId)
        message["local_id"] = localId;
    return message;
}

// The unsent form of a message: its id is "local:" plus the local id, while local_id holds the
// bare value. An echo from the server carries that same bare value, and this is what ties the two
// together.
ChatMessage pendingMessage(const QString &localId, const QString &status, const QString &createdAt)
{
    return ChatMessage::fromJson(json::object{{"id", ("local:" + localId).toStdString()}, {"local_id", localId.toStdString()},
                                              {"conversation_id", "42"}, {"direction", "outbound"}, {"text", "chờ gửi"},
                                              {"created_at", createdAt.toStdString()},
                                              {"delivery_status", status.toStdString()}});
}

// Puts a pending message in place as two records, the message row and an outbox entry naming it by
// local id. Each write is waited for, so both are finished before the test starts reading.
void storePending(InboxFixture &f, const QString &localId, const QString &status, const QString &createdAt)
{
    QList<ChatMessage> rows;
    rows.append(pendingMessage(localId, status, createdAt));
    waitForTask(f.database->upsertMessages(rows));
    waitForTask(f.database->enqueueOutbox(QStringLiteral("42"), QStringLiteral("message"), localId,
                                          json::object{{"local_id", localId.toStdString()}}));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name. The class has no fields; each test makes its own fixture, so neither
// stored rows nor recorded requests carry over.
class InboxReadsTest : public QObject {
    Q_OBJECT
private slots:
    // The expected text lists the parameters in the order they are sent, so moving one in the
    // request fails a row just as dropping it does.
    void conversationQuery_data() {
        QTest::addColumn<ConversationQuery>("query");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("expected");

        // A search of blanks must produce no q at all. Scope and limit still appear although the
        // query sets neither: the scope is a separate argument and the limit of 60 comes from the
        // repository.
        ConversationQuery plain;
        plain.filter = QStringLiteral("all");
        plain.search = QStringLiteral("   ");
        QTest::newRow("defaults, blank search") << plain << QString() << QStringLiteral("filter=all&scope=assigned&limit=60");

        // Sets each filter to a value so that each has to show up under its own parameter name.
        // The search "  Lan " is sent trimmed as q=Lan, and slaOverdue is sent as sla_overdue=1.
        ConversationQuery full;
        full.filter = QStringLiteral("mine");
        full.search = QStringLiteral("  Lan ");
        full.channelIds = QStringLiteral("3,4");
        full.ownerIds = QStringLiteral("7");
        full.stageIds = QStringLiteral("9");
        full.phone = QStringLiteral("has_phone");
        full.readState = QStringLiteral("unread");
        full.reply = QStringLiteral("unanswered");
        full.priority = QStringLiteral("high");
        full.slaOverdue = true;
        QTest::newRow("every filter")
            << full << QStringLiteral("c1")
            << QStringLiteral("filter=mine&scope=assigned&limit=60&q=Lan&cursor=c1&channel_ids=3,4&owner_ids=7&stage_ids=9"
                              "&phone=has_phone&read=unread&reply=unanswered&priority=high&sla_overdue=1");
    }
    void conversationQuery() {
        QFETCH(ConversationQuery, query);
        QFETCH(QString, cursor);
        QFETCH(QString, expected);
        InboxFixture f;
        f.backend.on("GET", listPath, Response::json(conversationList("assigned")));
        // The table writes "no cursor" as an empty string; it is turned into nullopt here, so the
        // first row asks for a first page and the second sends cursor=c1.
        const ConversationPage page = waitForTask(f.repo().conversationsPage(
            query, QStringLiteral("assigned"), cursor.isEmpty() ? std::nullopt : std::optional<QString>(cursor)));
        // Rebuilds the query from the recorded request as key=value pairs in the order received,
        // which makes it comparable with the single string in the table.
        QStringList sent;
        for (const auto &[key, value] : f.backend.requestsTo(listPath).first().queryItems())
            sent.append(key + QLatin1Char('=') + value);
        QCOMPARE(sent.join(QLatin1Char('&')), expected);
        QCOMPARE(page.items.size(), 1);
        // The numeric id 42 of the answer has become text.
        QCOMPARE(page.items.first()->id, QStringLiteral("42"));
        QCOMPARE(page.nextCursor, std::optional<QString>(QStringLiteral("c2")));
        QCOMPARE(page.filterCounts.at("all").as_int64(), 3);
        // In storage of its own: the page outlives the answer, whose arena must go with it.
        QCOMPARE(page.filterCounts.storage().get(), json::storage_ptr().get());
        // Copying the page must not lead back to the answer's memory either. The comparison is
        // between addresses of memory resources, and a default storage_ptr refers to the default
        // one.
        QCOMPARE(ConversationPage(page).filterCounts.storage().get(), json::storage_ptr().get());
        QVERIFY(!page.fromSnapshot);
    }

    // Each row has a valid, empty data list, so a refusal can only be due to meta. The answers are
    // raw text because some of them have the wrong type on purpose.
    void listMustEchoItsScope_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("createdToday");
        QTest::addColumn<QString>("message");
        const QString scope = QString::fromUtf8("Chưa xác minh được phạm vi Inbox.");
        const QString today = QString::fromUtf8("Máy chủ chưa xác nhận danh sách hội thoại hôm nay.");
        QTest::newRow("no meta") << QByteArray(R"({"data":[]})") << false << scope;
        QTest::newRow("other scope") << QByteArray(R"({"data":[],"meta":{"scope":"workspace"}})") << false << scope;
        // An array that contains the right word is still not the scope; the value itself has to be
        // a string equal to the one requested.
        QTest::newRow("scope not text") << QByteArray(R"({"data":[],"meta":{"scope":["assigned"]}})") << false << scope;
        QTest::newRow("today unconfirmed") << QByteArray(R"({"data":[],"meta":{"scope":"assigned"}})") << true << today;
        // The string "true" does not confirm the restriction to today; a JSON boolean is needed.
        QTest::newRow("today as text") << QByteArray(R"({"data":[],"meta":{"scope":"assigned","created_today":"true"}})")
                                       << true << today;
        // A confirmed created_today does not make up for a wrong scope, and the failure reported
        // is the one about the scope.
        QTest::newRow("today, other scope") << QByteArray(R"({"data":[],"meta":{"scope":"x","created_today":true}})") << true
                                            << scope;
    }
    void listMustEchoItsScope() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, createdToday);
        QFETCH(QString, message);
        InboxFixture f;
        f.backend.on("GET", listPath, Response::rawJson(answer));
        ConversationQuery query;
        // Only with this set does a list without created_today become an error. The rows with
        // false ask for an ordinary list.
        query.createdToday = createdToday;
        try {
            waitForTask(f.repo().conversationsPage(query, QStringLiteral("assigned")));
            // Reached when the call returns normally. Without it an accepted answer would skip the
            // catch and the test would pass.
            QFAIL("a list of another scope was accepted");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), message);
            // Picks out the rows about today's list by their wording, as only these are expected
            // to carry this error code. If that message is reworded without these words, the code
            // is no longer compared.
            if (message.contains(QString::fromUtf8("hôm nay")))
                QCOMPARE(failure.code(), std::optional<QString>(QStringLiteral("created_today_unverified")));
        }
    }

    // The served column says whether a second read, made while the backend answers 503, may come
    // from the local snapshot. Only the assigned list without the today filter may.
    void snapshotsOnlyForPlainAssignedLists_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("createdToday");
        QTest::addColumn<bool>("served");
        QTest::newRow("assigned") << QStringLiteral("assigned") << false << true;
        QTest::newRow("assigned, today") << QStringLiteral("assigned") << true << false;
        QTest::newRow("workspace") << QStringLiteral("workspace") << false << false;
    }
    void snapshotsOnlyForPlainAssignedLists() {
        QFETCH(QString, scope);
        QFETCH(bool, createdToday);
        QFETCH(bool, served);
        InboxFixture f;
        // The queued answer is used up by the first call, after which the standing 503 applies. It
        // always confirms created_today, so the row that asks for today's list also gets through
        // its live read.
        f.backend.queue("GET", listPath, Response::json(conversationList(scope.toUtf8().constData(), true)));
        f.backend.on("GET", listPath, Response::json(json::object{{"message", "Bảo trì"}}, 503));
        ConversationQuery query;
        query.createdToday = createdToday;
        const ConversationPage live = waitForTask(f.repo().conversationsPage(query, scope));
        QVERIFY(!live.fromSnapshot);
        try {
            // Same query and scope as the live read, so the only difference is that the backend is
            // now down.
            const ConversationPage offline = waitForTask(f.repo().conversationsPage(query, scope));
            // Both ways out are tied to the row: a returned page requires served to be true, and a
            // failure requires it to be false and has to keep the backend's own status 503.
            QVERIFY(served);
            QVERIFY(offline.fromSnapshot);
            QVERIFY(offline.snapshotAt);
            QCOMPARE(offline.items.first()->customerName, QString::fromUtf8("Chị Lan"));
        } catch (const ApiFailure &failure) {
            QVERIFY2(!served, qPrintable(failure.message()));
            QCOMPARE(failure.statusCode(), std::optional<int>(503));
        }
    }

    // Follows two pending messages through a first page. The one the server already knows must
    // give way to the server's version, and the one it does not know must be placed by time among
    // the server's messages.
    void firstMessagePageMergesPendingMessages() {
        InboxFixture f;
        const QString echoed = QStringLiteral("11111111-1111-4111-8111-111111111111");
        const QString failed = QStringLiteral("22222222-2222-4222-8222-222222222222");
        // This one is stored at 10:05 and comes back from the server as message 502 at 10:06 with
        // the same local id. If both were kept, the page would have four items instead of three.
        storePending(f, echoed, QStringLiteral("sending"), QStringLiteral("2026-01-01T10:05:00.000Z"));
        // Created at 09:00, an hour before message 501, so it has to come first although it was
        // stored last and is not part of the server's answer.
        storePending(f, failed, QStringLiteral("failed"), QStringLiteral("2026-01-01T09:00:00.000Z"));
        f.backend.on("GET", messagesPath,
                     Response::json(json::object{
                         {"data", json::array{messageAt("501", "2026-01-01T10:00:00Z"),
                                              messageAt("502", "2026-01-01T10:06:00Z", echoed.toUtf8().constData())}},
                         {"meta", {{"next_cursor", "older"}, {"read_receipt", "through_message_id_v1"}}}}));

        // No cursor is given, which makes this the first page and the one that pending messages
        // are merged into.
        const ChatMessagesPage page = waitForTask(f.repo().messagesPage(QStringLiteral("42")));
        QStringList ids;
        for (const ChatMessage &message : page.items)
            ids.append(message->id);
        // The failed one is the oldest; the echoed one shows once, as the server's.
        QCOMPARE(ids, (QStringList{QStringLiteral("local:") + failed, QStringLiteral("501"), QStringLiteral("502")}));
        // The answer does not name the conversation on its messages, so this value was taken from
        // the request.
        QCOMPARE(page.items.at(1)->conversationId, QStringLiteral("42"));
        // Follows from the read_receipt text in meta.
        QVERIFY(page.readReceiptSupported);
        QCOMPARE(page.nextCursor, std::optional<QString>(QStringLiteral("older")));
        QCOMPARE(f.backend.requestsTo(messagesPath).first().queryValue(QStringLiteral("limit")), QStringLiteral("100"));

        // An older page is the server's alone.
        const ChatMessagesPage older = waitForTask(f.repo().messagesPage(QStringLiteral("42"), QStringLiteral("older")));
        // The backend repeats the same two messages for this request, so a merged pending message
        // would show as a third item.
        QCOMPARE(older.items.size(), 2);
        // The value arrives as next_cursor but is sent back as message_cursor. The last request is
        // inspected because the first page was asked for without a cursor.
        QCOMPARE(f.backend.requestsTo(messagesPath).last().queryValue(QStringLiteral("message_cursor")), QStringLiteral("older"));
    }

    // The live read reports receipt support and the stored page of the same conversation does not,
    // so the flag must not be carried over from the answer that filled the store.
    void storedMessagePageNeverClaimsReadReceipts() {
        InboxFixture f;
        f.backend.queue("GET", messagesPath,
                        Response::json(json::object{{"data", json::array{messageAt("501", "2026-01-01T10:00:00Z")}},
                                                    {"meta", {{"read_receipt", "through_message_id_v1"}}}}));
        f.backend.on("GET", messagesPath, Response::json(json::object{}, 502));
        // Does two jobs: it stores message 501 for the next read and shows that the flag was true
        // while the backend was reachable.
        QVERIFY(waitForTask(f.repo().messagesPage(QStringLiteral("42"))).readReceiptSupported);
        const ChatMessagesPage stored = waitForTask(f.repo().messagesPage(QStringLiteral("42")));
        QVERIFY(stored.fromSnapshot);
        QVERIFY(!stored.readReceiptSupported);
        QCOMPARE(stored.items.size(), 1);
    }

    // With a local database that refuses the work, both reads must still return the server's
    // items; neither storing nor merging may turn into a failure of the call.
    void localStoreFailuresNeverFailARead() {
        InboxFixture f;
        f.backend.on("GET", listPath, Response::json(conversationList("assigned")));
        f.backend.on("GET", messagesPath, Response::json(json::object{{"data", json::array{messageAt("501", "2026-01-01T10:00:00Z")}}}));
        // Another account's database: every local read and write is refused.
        f.database = std::make_shared<LocalDatabase>(f.store, QStringLiteral("zoviri|1|8"));
        // The repository was built with the earlier database, so replacing f.database is not
        // enough; it is constructed again in place with the new one.
        f.repository.emplace(f.client, f.database, f.store, f.support.path());
        QCOMPARE(waitForTask(f.repo().conversationsPage(ConversationQuery{}, QStringLiteral("assigned"))).items.size(), 1);
        QCOMPARE(waitForTask(f.repo().messagesPage(QStringLiteral("42"))).items.size(), 1);
    }

    // In requested, false means the id is refused before anything is sent. The acknowledged column
    // is the value the call returns; a refused id gives false and no exception.
    void readReceipt_data() {
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("acknowledged");
        // The id comes back as the number 77 although it is sent as text, and the two must still
        // be seen as equal.
        const QByteArray ok = R"({"data":{"acknowledged":true,"through_message_id":77}})";
        QTest::newRow("acknowledged") << QStringLiteral("77") << ok << true << true;
        // The answer confirms 77 while 78 was asked for, so the result is false even though
        // acknowledged is true.
        QTest::newRow("other message") << QStringLiteral("78") << ok << true << false;
        // With both values given as text, the answer does not count as an acknowledgement.
        QTest::newRow("not acknowledged") << QStringLiteral("77")
                                          << QByteArray(R"({"data":{"acknowledged":"true","through_message_id":"77"}})") << true
                                          << false;
        QTest::newRow("local id") << QStringLiteral("local:abc") << ok << false << false;
        QTest::newRow("zero") << QStringLiteral("0") << ok << false << false;
        // A lenient number parser would read "077" or " 77" as 77 and find it confirmed by the
        // answer. These ids therefore have to fail on their form, before any comparison.
        QTest::newRow("leading zero") << QStringLiteral("077") << ok << false << false;
        QTest::newRow("negative") << QStringLiteral("-77") << ok << false << false;
        QTest::newRow("blank around") << QStringLiteral(" 77") << ok << false << false;
        QTest::newRow("path inside") << QStringLiteral("77/../1") << ok << false << false;
        QTest::newRow("note") << QStringLiteral("note:77") << ok << false << false;
    }
    void readReceipt() {
        QFETCH(QString, messageId);
        QFETCH(QByteArray, answer);
        QFETCH(bool, requested);
        QFETCH(bool, acknowledged);
        InboxFixture f;
        f.backend.on("POST", QStringLiteral("/api/v1/conversations/42/read"), Response::rawJson(answer));
        QCOMPARE(waitForTask(f.repo().markReadThrough(QStringLiteral("42"), messageId)), acknowledged);
        // Counts all requests and not only those to the read path, so a refused id may not cause
        // traffic of any kind.
        QCOMPARE(f.backend.requestCount(), requested ? 1 : 0);
        if (requested)
            QCOMPARE(vudar::testing::bodyOf(f.backend.requests().first()).at("through_message_id").as_string(),
                     messageId.toStdString());
    }

    // Of the seven entries sent, only note:5 survives, and only once. The others each break one
    // rule: an id with a leading zero, an id without the "note:" prefix, another conversation, an
    // unreadable time, or a direction other than internal_note.
    void notesKeepOnlyWellFormedNotesOfTheConversation() {
        InboxFixture f;
        const auto note = [](const char *id, const char *conversation, const char *sentAt) {
            return json::object{{"id", id},
                                {"conversation_id", conversation},
                                {"direction", "internal_note"},
                                {"text", "n"},
                                {"sent_at", sentAt}};
        };
        // Correct in everything but its direction, so the direction alone must be enough to drop
        // it.
        json::object inbound = note("note:9", "42", "2026-01-01T10:00:00Z");
        inbound["direction"] = "inbound";
        f.backend.on("GET", QStringLiteral("/api/v1/conversations/42/notes"),
                     Response::json(json::object{{"data", json::array{note("note:5", "42", "2026-01-01T10:00:00Z"),
                                                                      note("note:5", "42", "2026-01-01T11:00:00Z"),
                                                                      note("note:05", "42", "2026-01-01T10:00:00Z"),
                                                                      note("6", "42", "2026-01-01T10:00:00Z"),
                                                                      note("note:7", "43", "2026-01-01T10:00:00Z"),
                                                                      note("note:8", "42", "not a time"), inbound}}}));
        const QList<ChatMessage> notes = waitForTask(f.repo().conversationNotes(QStringLiteral("42")));
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first()->id, QStringLiteral("note:5"));
        QCOMPARE(notes.first()->direction, MessageDirection::internal);

        // A backend that answers 405 for notes yields an empty list, not a failure.
        f.backend.on("GET", QStringLiteral("/api/v1/conversations/43/notes"), Response::json(json::object{}, 405));
        QVERIFY(waitForTask(f.repo().conversationNotes(QStringLiteral("43"))).isEmpty());
    }

    // Different key names are accepted for the same value. Page 3 has a blank name, so
    // channel_name is used; page 4 has no name and "x" is not an object, so both are left out.
    void filterOptionsTakeTheFirstNonBlankKeys() {
        InboxFixture f;
        f.backend.on("GET", QStringLiteral("/api/v1/inbox/filter-options"),
                     Response::rawJson(R"({"data":{)"
                                       R"("pages":[{"id":3,"name":"  ","channel_name":"Trang A","color":"#fff"},{"id":4},"x"],)"
                                       R"("stages":[{"stage_id":"9","stage_name":"Mới","stage_key":"new"}],)"
                                       R"("employees":{"user_id":1}}})"));
        const InboxFilterOptions options = waitForTask(f.repo().filterOptions());
        QCOMPARE(options.pages.size(), 1);
        QCOMPARE(options.pages.first(),
                 (InboxFilterItem{QStringLiteral("3"), QStringLiteral("Trang A"), QStringLiteral("#fff"), std::nullopt}));
        // Here the id and name come from stage_id and stage_name. There is no color, and stage_key
        // fills the last field, which stayed empty for the page.
        QCOMPARE(options.stages.first(),
                 (InboxFilterItem{QStringLiteral("9"), QString::fromUtf8("Mới"), std::nullopt, QStringLiteral("new")}));
        // The employees value is an object where a list is expected, and it counts as no employees
        // without spoiling the other two lists.
        QVERIFY(options.employees.isEmpty());
    }

    // The conversation is read from data.conversation. An array in that place is refused with the
    // wording used for a conversation that is not found or not permitted.
    void conversationMustBeAMap() {
        InboxFixture f;
        f.backend.on("GET", QStringLiteral("/api/v1/conversations/42"),
                     Response::rawJson(R"({"data":{"conversation":{"id":42,"contact_name":"Anh Nam"}}})"));
        f.backend.on("GET", QStringLiteral("/api/v1/conversations/43"), Response::rawJson(R"({"data":{"conversation":[]}})"));
        QCOMPARE(waitForTask(f.repo().conversation(QStringLiteral("42")))->customerName, QStringLiteral("Anh Nam"));
        try {
            waitForTask(f.repo().conversation(QStringLiteral("43")));
            QFAIL("accepted a conversation that is not a map");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QString::fromUtf8("Không tìm thấy hội thoại hoặc bạn không có quyền."));
        }
    }

    // Whatever a conversation id holds, it is refused before any request or stays the one segment
    // after "conversations".
    void idsFromOutsideStayOneSegment_data() {
        // The rows hold characters that have a meaning in a URL: separators, dot segments, an
        // encoded "..", a query mark, a fragment mark and backslashes.
        QTest::addColumn<QString>("id");
        QTest::newRow("parent") << QStringLiteral("../users/me");
        QTest::newRow("parent after a number") << QStringLiteral("42/../../users");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("encoded parent") << QStringLiteral("%2e%2e");
        QTest::newRow("query") << QStringLiteral("42?scope=workspace");
        QTest::newRow("fragment") << QStringLiteral("42#x");
        QTest::newRow("backslash") << QStringLiteral("42\\..\\users");
    }
    void idsFromOutsideStayOneSegment() {
        QFETCH(QString, id);
        InboxFixture f;
        // Answers any path, so a request that strayed elsewhere is recorded for the checks below.
        f.backend.setFallback([](const RecordedRequest &) { return Response::json(json::object{{"data", json::array{}}}); });
        // Refusing the id and sending it in escaped form are both acceptable, so the outcome of
        // the call is ignored and only the recorded requests are judged.
        try {
            waitForTask(f.repo().messagesPage(id));
        } catch (const ApiFailure &) {
        }
        for (const RecordedRequest &request : f.backend.requests()) {
            // An unescaped "42/../../users" would give nine segments, or five once the dots are
            // resolved, so the count of six catches both.
            const QStringList segments = request.path.split(u'/');
            // "", "api", "v1", "conversations", the id, "messages".
            QCOMPARE(segments.size(), 6);
            QCOMPARE(segments.at(3), QStringLiteral("conversations"));
            QCOMPARE(segments.at(5), QStringLiteral("messages"));
            // Concerns the id "42?scope=workspace": left unescaped, its tail would arrive as a
            // real scope parameter.
            QVERIFY(request.queryValue(QStringLiteral("scope")).isEmpty());
        }
    }
};

// Supplies main with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(InboxReadsTest)
#include "inbox_reads_test.moc"
