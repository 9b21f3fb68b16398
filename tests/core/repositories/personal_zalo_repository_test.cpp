// Personal Zalo threads against the fake backend: every answer must prove it is read-only, of the
// assigned user and of the thread asked for, or nothing of it is returned.

#include "core/repositories/personal_zalo_repository.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <functional>
#include <unordered_set>

using namespace vudar;
using vudar::testing::waitForTask;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
namespace json = boost::json;

// Runs the repository against a fake backend that returns canned JSON, and checks which answers it
// accepts and how each refused one fails. Builder functions make a valid answer, the test tables
// hold edits that spoil one thing in it, and a helper turns the resulting failure into text that
// can be compared. Answers must be registered with the backend before the repository is called.
// The two metatype declarations let edits and JSON values travel as columns of those tables.
Q_DECLARE_METATYPE(std::function<void(json::object &)>)
Q_DECLARE_METATYPE(json::value)

namespace {

using Edit = std::function<void(json::object &)>;

// Both cursors have the form that replay accepts. Other rows show its limits: 63 characters,
// upper-case letters and the letter g are all refused.
const QString replayA = QString(64, u'a');
const QString replayB = QString(64, u'b');

// The list table spoils these three fields one at a time, so all of them must be right here for a
// failure to come from the edit alone.
json::object meta()
{
    return {{"source", "zalo_personal"}, {"scope", "assigned"}, {"read_only", true}};
}

// The assignee "7" is the user id of the default signed-in principal, so the row is accepted
// unless a test changes it. The id is a JSON value so that a caller can pass text or a number. The
// spaces around the contact name and the missing time zone are deliberate: the first test checks
// how both are read.
json::object threadRow(json::value id = "15")
{
    return {{"id", id},
            {"connector_key", "zalo_personal"},
            {"channel_type", "zalo_personal"},
            {"assigned_user_id", "7"},
            {"contact_name", " Chị Lan "},
            {"channel_name", "Zalo Bình"},
            {"last_message_preview", "Em chào chị"},
            {"last_message_at", "2026-03-01 08:30:00"}};
}

// An inbound message from the contact, in thread 15 by default. The detail table changes the
// direction, sender, thread, source and id separately, since one wrong field is enough to refuse a
// message.
json::object messageRow(json::value id = "900", json::value conversation = "15")
{
    return {{"id", id},       {"source", "zalo_personal"}, {"direction", "inbound"},
            {"sender_type", "contact"}, {"conversation_id", conversation}, {"body", "Cho em hỏi lương"},
            {"created_at", "2026-03-01T08:30:00Z"}};
}

// A null cursor leaves next_cursor out of meta altogether instead of sending it as null, which is
// how the last page looks.
json::object listAnswer(json::array rows, json::value next = nullptr)
{
    json::object m = meta();
    if (!next.is_null())
        m["next_cursor"] = next;
    return {{"ok", true}, {"data", std::move(rows)}, {"meta", std::move(m)}};
}

// Takes any task, whatever its result type, and drops the value. A call that succeeds by mistake
// gives "no failure", so the comparison shows it as a mismatch; an exception of another type is
// not caught here.
QString failureOf(auto task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &e) {
        // A failure without a code ends in " / " and nothing more, so it cannot pass for one that
        // carries the expected code.
        return e.message() + QStringLiteral(" / ") + e.code().value_or(QString());
    }
    return QStringLiteral("no failure");
}

// Has to use the same separator as failureOf, because the two texts are compared whole.
const QString invalid = PersonalZaloRepository::invalidMessage + QStringLiteral(" / invalid_response");

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class PersonalZaloRepositoryTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheAssignedThreads()
    {
        SignedInClient s;
        // The second row carries the gaps that are tolerated: a blank contact name, no channel
        // name, a preview that is a number, no last message time, and an assignee given as the
        // number 7. None of them may fail the list.
        json::object blank = threadRow("16");
        blank["contact_name"] = "   ";
        blank.erase("channel_name");
        blank["last_message_preview"] = 12;
        blank.erase("last_message_at");
        blank["created_at"] = "2026-02-01T00:00:00Z";
        blank["assigned_user_id"] = 7;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/conversations")),
                     Response::json(listAnswer({threadRow(), blank}, "99")));

        const PersonalZaloRepository repo(s.client.get(), s.principal());
        QCOMPARE(repo.userId(), QStringLiteral("7"));
        const PersonalZaloThreadPage page = waitForTask(repo.list(QStringLiteral("40")));

        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[0].id, PersonalZaloThreadId{QStringLiteral("15")});
        // The name keeps its outer spaces; a fallback replaces it only when nothing but spaces is
        // left, as in the second row.
        QCOMPARE(page.items[0].contactName, QStringLiteral(" Chị Lan "));
        QCOMPARE(page.items[0].channelName, QStringLiteral("Zalo Bình"));
        QCOMPARE(page.items[0].lastMessagePreview, QStringLiteral("Em chào chị"));
        // The row's "2026-03-01 08:30:00" names no zone and is read as UTC, so 08:30 stays 08:30
        // wherever the test runs.
        QCOMPARE(page.items[0].lastMessageAt, QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC));
        QCOMPARE(page.items[1].contactName, QStringLiteral("Khách hàng"));
        QCOMPARE(page.items[1].channelName, QStringLiteral("Zalo cá nhân"));
        QCOMPARE(page.items[1].lastMessagePreview, QString());
        // Without last_message_at the time comes from created_at, here midnight on 1 February.
        QCOMPARE(page.items[1].lastMessageAt, QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(page.nextCursor, std::optional<QString>(QStringLiteral("99")));

        const auto sent = s.backend.requests();
        QCOMPARE(sent.size(), 1);
        // Compared as an ordered list, so an extra, missing or reordered parameter fails the test.
        const QList<std::pair<QString, QString>> query{{QStringLiteral("source"), QStringLiteral("zalo_personal")},
                                                       {QStringLiteral("cursor"), QStringLiteral("40")}};
        QCOMPARE(sent[0].queryItems(), query);
    }

    void aWrongListFailsWhole_data()
    {
        QTest::addColumn<Edit>("edit");
        // Edits the second of two rows. The first stays valid, which shows that one bad row
        // refuses the whole page and is not just skipped.
        const auto row = [](auto change) {
            return Edit([change](json::object &a) { change(a["data"].as_array()[1].as_object()); });
        };
        QTest::newRow("thread of another user") << row([](json::object &t) { t["assigned_user_id"] = "8"; });
        QTest::newRow("thread without assignee") << row([](json::object &t) { t.erase("assigned_user_id"); });
        QTest::newRow("other connector") << row([](json::object &t) { t["connector_key"] = "zalo_oa"; });
        QTest::newRow("other channel type") << row([](json::object &t) { t["channel_type"] = "messenger"; });
        QTest::newRow("id with leading zero") << row([](json::object &t) { t["id"] = "015"; });
        QTest::newRow("id of 20 digits") << row([](json::object &t) { t["id"] = "12345678901234567890"; });
        // Boost.JSON holds 15.0 as a double, not an integer. Whole numbers do pass as ids, as
        // message 901 does in the detail test.
        QTest::newRow("real-number id") << row([](json::object &t) { t["id"] = 15.0; });
        QTest::newRow("row that is not a map") << Edit([](json::object &a) { a["data"].as_array().push_back(3); });
        QTest::newRow("data not a list") << Edit([](json::object &a) { a["data"] = json::object(); });
        QTest::newRow("not read-only") << Edit([](json::object &a) { a["meta"].as_object()["read_only"] = false; });
        QTest::newRow("read-only as text") << Edit([](json::object &a) { a["meta"].as_object()["read_only"] = "true"; });
        QTest::newRow("workspace scope") << Edit([](json::object &a) { a["meta"].as_object()["scope"] = "workspace"; });
        QTest::newRow("other source") << Edit([](json::object &a) { a["meta"].as_object()["source"] = "messenger"; });
        QTest::newRow("no meta") << Edit([](json::object &a) { a.erase("meta"); });
        QTest::newRow("no ok") << Edit([](json::object &a) { a.erase("ok"); });
        // The test asks with cursor 40, so getting 40 back would make a caller fetch the same page
        // for ever.
        QTest::newRow("next cursor as sent") << Edit([](json::object &a) { a["meta"].as_object()["next_cursor"] = "40"; });
        QTest::newRow("next cursor not an id") << Edit([](json::object &a) { a["meta"].as_object()["next_cursor"] = "abc"; });
        // Stricter than row ids: a cursor has to be text even when the number would be a fitting
        // id.
        QTest::newRow("next cursor as number") << Edit([](json::object &a) { a["meta"].as_object()["next_cursor"] = 41; });
    }

    void aWrongListFailsWhole()
    {
        QFETCH(Edit, edit);
        SignedInClient s;
        json::object answer = listAnswer({threadRow(), threadRow("16")});
        edit(answer);
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/conversations")), Response::json(answer));
        const PersonalZaloRepository repo(s.client.get(), s.principal());
        QCOMPARE(failureOf(repo.list(QStringLiteral("40"))), invalid);
        // Being recoverable is checked on the failure itself, because failureOf keeps just its
        // message and code.
        QVERIFY(PersonalZaloRepository::invalid().isRecoverable());
    }

    // The replay column picks the call under test, since the two kinds of cursor differ in form:
    // "12" is a fitting page cursor but is refused by replay.
    void badCursorsAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<bool>("replay");
        QTest::newRow("leading zero") << QStringLiteral("012") << false;
        QTest::newRow("20 digits") << QStringLiteral("12345678901234567890") << false;
        QTest::newRow("zero") << QStringLiteral("0") << false;
        // An empty string still counts as a cursor that was given, unlike passing none, and is
        // refused.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("page cursor in replay") << QStringLiteral("12") << true;
        QTest::newRow("upper-case replay cursor") << QString(64, u'A') << true;
        QTest::newRow("short replay cursor") << QString(63, u'a') << true;
    }

    void badCursorsAreRefusedBeforeSending()
    {
        QFETCH(QString, cursor);
        QFETCH(bool, replay);
        SignedInClient s;
        const PersonalZaloRepository repo(s.client.get(), s.principal());
        QCOMPARE(replay ? failureOf(repo.replay(cursor)) : failureOf(repo.list(cursor)), invalid);
        if (!replay)
            QCOMPARE(failureOf(repo.messages(PersonalZaloThreadId{QStringLiteral("15")}, cursor)), invalid);
        // The thread id becomes part of the request path, so text that is not a plain id must be
        // stopped before the path is built.
        QCOMPARE(failureOf(repo.detail(PersonalZaloThreadId{QStringLiteral("../15")})), invalid);
        // A refused cursor and a bad answer give the same failure text; the count of zero is what
        // proves that these calls stopped before sending.
        QCOMPARE(s.backend.requestCount(), 0);
    }

    void readsAThreadWithItsFirstMessages()
    {
        SignedInClient s;
        // Checks three conversions at once: the numeric id becomes the text "901", the blank body
        // becomes a placeholder, and sent_at wins over created_at, giving 2 March 01:00 instead of
        // 1 March 08:30.
        json::object blank = messageRow(901);
        blank["body"] = " ";
        blank["sent_at"] = "2026-03-02T01:00:00Z";
        // Here the cursor for further messages sits in data as next_message_cursor, whereas the
        // list answers carry theirs in meta.
        json::object data{{"conversation", threadRow()}, {"messages", json::array{messageRow(), blank}},
                          {"next_message_cursor", "900"}};
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/conversations/15")),
                     Response::json(json::object{{"ok", true}, {"data", data}, {"meta", meta()}}));
        const PersonalZaloRepository repo(s.client.get(), s.principal());
        const PersonalZaloThreadDetail detail = waitForTask(repo.detail(PersonalZaloThreadId{QStringLiteral("15")}));
        QCOMPARE(detail.thread.id.value, QStringLiteral("15"));
        QCOMPARE(detail.messages.items.size(), 2);
        QCOMPARE(detail.messages.items[0].body, QStringLiteral("Cho em hỏi lương"));
        QCOMPARE(detail.messages.items[1].id, QStringLiteral("901"));
        QCOMPARE(detail.messages.items[1].body, QStringLiteral("Tin nhắn"));
        QCOMPARE(detail.messages.items[1].sentAt, QDateTime(QDate(2026, 3, 2), QTime(1, 0), Qt::UTC));
        QCOMPARE(detail.messages.nextCursor, std::optional<QString>(QStringLiteral("900")));
        QCOMPARE(s.backend.requests().first().queryValue(QStringLiteral("source")), QStringLiteral("zalo_personal"));
    }

    void aWrongThreadOrMessageFailsTheDetail_data()
    {
        QTest::addColumn<Edit>("edit");
        // These edits receive the data object, not the whole answer as in the list table, and the
        // helper narrows them to its first message.
        const auto message = [](auto change) {
            return Edit([change](json::object &d) { change(d["messages"].as_array()[0].as_object()); });
        };
        // Thread 16 is well formed and belongs to the right user, yet fails because 15 was asked
        // for.
        QTest::newRow("another thread") << Edit([](json::object &d) { d["conversation"] = threadRow("16"); });
        QTest::newRow("conversation not a map") << Edit([](json::object &d) { d["conversation"] = "15"; });
        QTest::newRow("messages absent") << Edit([](json::object &d) { d.erase("messages"); });
        QTest::newRow("outbound message") << message([](json::object &m) { m["direction"] = "outbound"; });
        QTest::newRow("staff message") << message([](json::object &m) { m["sender_type"] = "user"; });
        QTest::newRow("message of another thread") << message([](json::object &m) { m["conversation_id"] = "16"; });
        QTest::newRow("message of another source") << message([](json::object &m) { m["source"] = "zalo_oa"; });
        QTest::newRow("message id not an id") << message([](json::object &m) { m["id"] = "x1"; });
    }

    void aWrongThreadOrMessageFailsTheDetail()
    {
        QFETCH(Edit, edit);
        SignedInClient s;
        json::object data{{"conversation", threadRow()}, {"messages", json::array{messageRow()}}};
        edit(data);
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/conversations/15")),
                     Response::json(json::object{{"ok", true}, {"data", data}, {"meta", meta()}}));
        const PersonalZaloRepository repo(s.client.get(), s.principal());
        QCOMPARE(failureOf(repo.detail(PersonalZaloThreadId{QStringLiteral("15")})), invalid);
    }

    void pagesMessagesOfOneThread()
    {
        SignedInClient s;
        // Queued answers are used up in order: the first call gets the page ending in cursor 800,
        // the second gets the spoiled page.
        s.backend.queue("GET", SignedInClient::api(QStringLiteral("/conversations/15/messages")),
                        Response::json(listAnswer({messageRow()}, "800")));
        json::object outbound = messageRow("801");
        outbound["direction"] = "outbound";
        s.backend.queue("GET", SignedInClient::api(QStringLiteral("/conversations/15/messages")),
                        Response::json(listAnswer({messageRow("802"), outbound})));
        const PersonalZaloRepository repo(s.client.get(), s.principal());

        const PersonalZaloMessagePage first = waitForTask(repo.messages(PersonalZaloThreadId{QStringLiteral("15")}));
        QCOMPARE(first.items.size(), 1);
        QCOMPARE(first.nextCursor, std::optional<QString>(QStringLiteral("800")));
        // Message 802 is valid, but the outbound 801 beside it refuses the page, so nothing of it
        // is returned.
        QCOMPARE(failureOf(repo.messages(PersonalZaloThreadId{QStringLiteral("15")}, first.nextCursor)), invalid);
        // Shows that the second request did go out with cursor 800, so the failure came from its
        // answer.
        QCOMPARE(s.backend.requests().last().queryValue(QStringLiteral("cursor")), QStringLiteral("800"));
    }

    // An answer is valid when changed agrees with the cursors: true if the returned cursor differs
    // from the one sent, false if they are equal. A first replay sends none, so it must report a
    // change. Sending replayA and getting replayB with false is therefore refused.
    void replayReportsChangesOnlyWithANewCursor_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<json::value>("changed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("first replay changes") << QString() << replayA << json::value(true) << true;
        QTest::newRow("first replay unchanged") << QString() << replayA << json::value(false) << false;
        QTest::newRow("same cursor, unchanged") << replayA << replayA << json::value(false) << true;
        QTest::newRow("same cursor, changed") << replayA << replayA << json::value(true) << false;
        QTest::newRow("new cursor, changed") << replayA << replayB << json::value(true) << true;
        QTest::newRow("new cursor, unchanged") << replayA << replayB << json::value(false) << false;
        // The cursor is new and the text says true, so the type of changed is the one thing wrong.
        QTest::newRow("changed as text") << replayA << replayB << json::value("true") << false;
        QTest::newRow("cursor of the wrong form") << replayA << QString(64, u'g') << json::value(true) << false;
    }

    void replayReportsChangesOnlyWithANewCursor()
    {
        QFETCH(QString, sent);
        QFETCH(QString, returned);
        QFETCH(json::value, changed);
        QFETCH(bool, valid);
        SignedInClient s;
        json::object data{{"changed", changed}, {"cursor", returned.toStdString()}};
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/conversations")),
                     Response::json(json::object{{"ok", true}, {"data", data}, {"meta", meta()}}));
        const PersonalZaloRepository repo(s.client.get(), s.principal());
        // An empty string in the table stands for no cursor at all; passed on as it is, it would
        // be refused before sending.
        const std::optional<QString> cursor = sent.isEmpty() ? std::nullopt : std::optional(sent);
        if (valid) {
            const PersonalZaloReplay r = waitForTask(repo.replay(cursor));
            // Reading it as a bool is possible here because the row with a text value is marked
            // invalid and takes the other branch.
            QCOMPARE(r.changed, changed.as_bool());
            QCOMPARE(r.cursor, returned);
        } else {
            QCOMPARE(failureOf(repo.replay(cursor)), invalid);
        }
        QList<std::pair<QString, QString>> query{{QStringLiteral("source"), QStringLiteral("zalo_personal")},
                                                 {QStringLiteral("sync"), QStringLiteral("events")}};
        if (cursor)
            query.append({QStringLiteral("cursor"), *cursor});
        // Checked for valid and refused answers alike: even a refused one must come from a request
        // that was sent with the right query.
        QCOMPARE(s.backend.requests().first().queryItems(), query);
    }

    void transportFailuresKeepTheServersMessage()
    {
        SignedInClient s;
        // A 409 with its own message and code must reach the caller unchanged, not be replaced by
        // the general text for an invalid answer.
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/conversations")),
                     Response::json(json::object{{"message", "Kết nối Zalo đã hết hạn."}, {"code", "zalo_expired"}}, 409));
        const PersonalZaloRepository repo(s.client.get(), s.principal());
        QCOMPARE(failureOf(repo.list()), QStringLiteral("Kết nối Zalo đã hết hạn. / zalo_expired"));
    }

    // A repository made for another principal than the signed-in one sends nothing.
    void requestsAreBoundToTheRepositorysPrincipal()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/conversations")),
                     Response::json(listAnswer({threadRow()})));
        // User 8's session is made just for its namespace; the client stays signed in as user 7.
        // The answer registered above would be accepted for user 7, so the mismatch of principals
        // is what causes the failure.
        const QString other = SignedInClient::makeSession(QStringLiteral("8"))->principalNamespace();
        const PersonalZaloRepository repo(s.client.get(), other);
        QCOMPARE(failureOf(repo.list()), ApiFailure::principalChangedBeforeSend().message() + QStringLiteral(" / principal_changed"));
        QCOMPARE(s.backend.requestCount(), 0);
    }

    void threadIdsCompareByText()
    {
        const PersonalZaloThreadId a{QStringLiteral("15")};
        const PersonalZaloThreadId b{QStringLiteral("15")};
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != PersonalZaloThreadId{QStringLiteral("16")});
        // The standard set hashes through std::hash, so this covers a different path from the
        // qHash check above; equal ids must collapse to one entry.
        const std::unordered_set<PersonalZaloThreadId> set{a, b};
        QCOMPARE(set.size(), size_t(1));
        QCOMPARE(a.route(), QStringLiteral("/inbox/zalo-personal/15"));
    }
};

// Runs with a core application and no GUI. The moc file is included below it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(PersonalZaloRepositoryTest)
#include "personal_zalo_repository_test.moc"
