// The operations of the local database on drafts, realtime bookkeeping, response snapshots and
// the outbox.

#include "core/models/auth_session.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/errors.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <QTimeZone>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <memory>
#include <vector>

using namespace vudar;
using vudar::testing::waitForTask;
namespace json = boost::json;

namespace {

// The workspace 1 and user 7 given here come back in the database key "zoviri|1|7" that the
// fixture uses.
AuthSessionPtr session7()
{
    return AuthSession::fromJson(json::parse(R"({"access_token":"a","refresh_token":"r","expires_in":3600,"device_id":"d",
        "backend_profile":"zoviri","user":{"id":7,"workspace_id":1}})").as_object());
}

// A signed-in principal, its open database and a clock the test moves by hand.
struct Fixture {
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store{storage};
    // Shared with the database through the clock option. Tests assign to the pointed-to value;
    // replacing the pointer would leave the database on the old clock.
    std::shared_ptr<QDateTime> clock = std::make_shared<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    std::unique_ptr<LocalDatabase> db;

    Fixture() {
        waitForTask(store.saveSession(session7()));
        LocalDatabase::Options options;
        // Copies the pointer, not the time, so each call reads the value the test set last. The
        // copy also keeps the clock alive for as long as the database holds the function.
        options.clock = [clock = clock] { return *clock; };
        db = std::make_unique<LocalDatabase>(store, QStringLiteral("zoviri|1|7"), options);
    }

    // Formats the test's clock with the function the database offers for its own times, so stored
    // columns can be compared as exact text. At the start it gives "2024-05-01T08:00:00.000Z".
    QString nowText(qint64 plusMs = 0) const { return LocalDatabase::utcText(clock->addMSecs(plusMs)); }

    void exec(std::string sql) {
        const LocalDatabaseHandle handle = waitForTask(db->database());
        waitForTask(handle.run([sql](SqliteConnection &c) { c.execute(sql); }));
    }
    qint64 queryInt(std::string sql) {
        const LocalDatabaseHandle handle = waitForTask(db->database());
        return waitForTask(handle.run([sql](SqliteConnection &c) { return c.queryInt(sql); }));
    }
    // Returns the first column of the first row, or "(none)" when there is no row, which keeps an
    // absent row apart from an empty text.
    QString queryText(std::string sql) {
        const LocalDatabaseHandle handle = waitForTask(db->database());
        return waitForTask(handle.run([sql](SqliteConnection &c) {
            auto select = c.statement(sql);
            return select.next() ? select.text(0) : QStringLiteral("(none)");
        }));
    }

    // The payload repeats the local id next to the text, so tests that compare a whole payload
    // must expect both keys.
    void enqueue(const char *localId, const char *kind = "message") {
        waitForTask(db->enqueueOutbox(QStringLiteral("c1"), QString::fromLatin1(kind), QString::fromLatin1(localId),
                                      json::object{{"local_id", localId}, {"text", "hi"}}));
    }
    // Without an id, pendingOutbox gives just the entries that may be sent at the clock's present
    // time, in sending order, so the list checks both selection and order.
    QStringList due() {
        QStringList ids;
        for (const OutboxEntry &entry : waitForTask(db->pendingOutbox()))
            ids << entry.localId;
        return ids;
    }
    // With an id, the entry is returned even if it is parked or scheduled for later. If there is
    // none, value(0) gives a default-constructed entry, so tests of absence look at the list size
    // or at outboxEntry instead.
    OutboxEntry entry(const char *localId) {
        const QList<OutboxEntry> rows = waitForTask(db->pendingOutbox(QString::fromLatin1(localId)));
        return rows.value(0);
    }
};

// Throws when the text is not JSON or not an object, which fails the calling test.
json::object parsed(const QString &text)
{
    return json::parse(text.toStdString()).as_object();
}

} // namespace

// Each test that needs a database has its own fixture and clock. Time stands still unless the test
// moves it, so timestamps can be checked to the millisecond without waiting.
class LocalDatabaseOperationsTest : public QObject {
    Q_OBJECT

private slots:
    void utcTextForm_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QTimeZone utc = QTimeZone::utc();
        // The offset is 7 * 3600 seconds, so 07:05:09.042 becomes 00:05:09.042 on the same date.
        // The milliseconds are padded to three digits.
        QTest::newRow("Vietnam time") << QDateTime(QDate(2024, 1, 2), QTime(7, 5, 9, 42), QTimeZone(7 * 3600))
                                      << QStringLiteral("2024-01-02T00:05:09.042Z");
        QTest::newRow("epoch") << QDateTime::fromMSecsSinceEpoch(0, utc) << QStringLiteral("1970-01-01T00:00:00.000Z");
        QTest::newRow("leap day, last millisecond") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), utc)
                                                    << QStringLiteral("2024-02-29T23:59:59.999Z");
        // This moment is -999 ms from the epoch. Rounding towards zero when splitting it into days
        // and seconds would give the wrong day, so the split has to round down.
        QTest::newRow("before the epoch") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 1), utc)
                                          << QStringLiteral("1969-12-31T23:59:59.001Z");
        // 2100 is divisible by 100 but not by 400, so the day before is 28 February. Counting a
        // leap day there would shift this date by one.
        QTest::newRow("century not a leap year") << QDateTime(QDate(2100, 3, 1), QTime(0, 0), utc)
                                                 << QStringLiteral("2100-03-01T00:00:00.000Z");
        // The year is padded to four digits. With a fixed width, comparing the texts gives the
        // same order as comparing the times.
        QTest::newRow("first year") << QDateTime(QDate(1, 1, 1), QTime(0, 0), utc) << QStringLiteral("0001-01-01T00:00:00.000Z");
        QTest::newRow("last four-digit year") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), utc)
                                              << QStringLiteral("9999-12-31T23:59:59.999Z");
        // A fifth digit is written out rather than cut off. Such a text no longer sorts by time:
        // "10000" comes before "2024".
        QTest::newRow("five-digit year") << QDateTime(QDate(10000, 1, 1), QTime(0, 0), utc) << QStringLiteral("10000-01-01T00:00:00.000Z");
        // An invalid time does not fail or give an empty text; it becomes the epoch.
        QTest::newRow("invalid") << QDateTime() << QStringLiteral("1970-01-01T00:00:00.000Z");
    }

    void utcTextForm()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(LocalDatabase::utcText(time), text);
    }

    // --- Drafts ---

    void draftRoundTrip()
    {
        Fixture f;
        // A conversation without a draft reads as an empty string, not as an error.
        QCOMPARE(waitForTask(f.db->readDraft(QStringLiteral("c1"))), QString());
        waitForTask(f.db->saveDraft(QStringLiteral("c1"), QStringLiteral("  xin chào \n")));
        // Kept as typed, surrounding blanks included.
        QCOMPARE(waitForTask(f.db->readDraft(QStringLiteral("c1"))), QStringLiteral("  xin chào \n"));
        QCOMPARE(waitForTask(f.db->readDraft(QStringLiteral("c2"))), QString());
    }

    void blankDraftDeletes_data()
    {
        QTest::addColumn<QString>("text");
        // What counts as blank is whitespace of any of these kinds, not just an empty text.
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("tabs and newlines") << QStringLiteral("\t\n ");
    }

    void blankDraftDeletes()
    {
        QFETCH(QString, text);
        Fixture f;
        // A draft has to exist first, or the test could not tell deleting it from merely not
        // storing the blank one.
        waitForTask(f.db->saveDraft(QStringLiteral("c1"), QStringLiteral("draft")));
        waitForTask(f.db->saveDraft(QStringLiteral("c1"), text));
        QCOMPARE(waitForTask(f.db->readDraft(QStringLiteral("c1"))), QString());
        // The read above would be empty for a stored blank text as well, so the count is what
        // proves that the row is gone.
        QCOMPARE(f.queryInt("SELECT count(*) FROM drafts"), 0);
    }

    void clearDraftOnlyWhileCurrent()
    {
        Fixture f;
        waitForTask(f.db->saveDraft(QStringLiteral("c1"), QStringLiteral("edited")));
        // The draft is deleted only if it still equals the text passed in. Here the user's text is
        // "edited" while "sent" is being cleared, so the call returns false and the newer text
        // survives.
        QVERIFY(!waitForTask(f.db->clearDraftIfCurrent(QStringLiteral("c1"), QStringLiteral("sent"))));
        QCOMPARE(waitForTask(f.db->readDraft(QStringLiteral("c1"))), QStringLiteral("edited"));
        QVERIFY(waitForTask(f.db->clearDraftIfCurrent(QStringLiteral("c1"), QStringLiteral("edited"))));
        QCOMPARE(waitForTask(f.db->readDraft(QStringLiteral("c1"))), QString());
        // The result says whether a draft was removed, so a second identical call returns false.
        QVERIFY(!waitForTask(f.db->clearDraftIfCurrent(QStringLiteral("c1"), QStringLiteral("edited"))));
    }

    // --- Realtime bookkeeping ---

    void eventCursorOnlyGrows_data()
    {
        QTest::addColumn<QList<qint64>>("saved");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("nothing saved") << QList<qint64>{} << qint64(0);
        QTest::newRow("zero") << QList<qint64>{0} << qint64(0);
        // Negative values are ignored, as the cursor starts from 0 and a lower value never
        // replaces a higher one.
        QTest::newRow("negative") << QList<qint64>{-4} << qint64(0);
        QTest::newRow("grows") << QList<qint64>{3, 9} << qint64(9);
        QTest::newRow("never back") << QList<qint64>{9, 3} << qint64(9);
        // Saving the same cursor again is harmless, and a later 0 does not reset it.
        QTest::newRow("same again") << QList<qint64>{9, 9, 0} << qint64(9);
        QTest::newRow("beyond 32 bits") << QList<qint64>{9007199254740991} << qint64(9007199254740991);
    }

    void eventCursorOnlyGrows()
    {
        QFETCH(QList<qint64>, saved);
        QFETCH(qint64, expected);
        Fixture f;
        for (qint64 cursor : saved)
            waitForTask(f.db->saveEventCursor(cursor));
        QCOMPARE(waitForTask(f.db->readEventCursor()), expected);
    }

    void unreadableCursorReadsAsZero()
    {
        Fixture f;
        // The values are the key, the stored text and the update time. "abc" cannot be read as a
        // number.
        f.exec("INSERT INTO app_state VALUES ('realtime_cursor', 'abc', 't')");
        QCOMPARE(waitForTask(f.db->readEventCursor()), 0);
        // And any real cursor is above it.
        waitForTask(f.db->saveEventCursor(2));
        QCOMPARE(waitForTask(f.db->readEventCursor()), 2);
        // The cursor is kept as text, and the unreadable value is overwritten rather than left
        // beside the new one.
        QCOMPARE(f.queryText("SELECT state_value FROM app_state WHERE state_key = 'realtime_cursor'"), QStringLiteral("2"));
    }

    void duplicateEventReported()
    {
        Fixture f;
        QVERIFY(waitForTask(f.db->markEventProcessed(QStringLiteral("101"))));
        // A repeated id is an ordinary result, false, and not an exception. The caller uses it to
        // skip an event it has already handled.
        QVERIFY(!waitForTask(f.db->markEventProcessed(QStringLiteral("101"))));
        QVERIFY(waitForTask(f.db->markEventProcessed(QStringLiteral("102"))));
        QCOMPARE(f.queryText("SELECT processed_at FROM processed_events WHERE event_id = '101'"), f.nowText());
    }

    void otherEventFailuresPassOn()
    {
        Fixture f;
        // Without the table the insert fails for a reason other than a duplicate, and that must
        // not be reported as false.
        f.exec("DROP TABLE processed_events");
        // Not "already seen": the caller must resynchronise.
        QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(f.db->markEventProcessed(QStringLiteral("101"))));
    }

    // One event as the realtime client records it. Before each row: cursor 5, and "7" marked
    // without moving it.
    void recordedEvent_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("cursor"); // 0: the id is not a number
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<qint64>("storedCursor");
        QTest::newRow("new, above the cursor") << QStringLiteral("9") << qint64(9) << true << qint64(9);
        // Fresh does not imply a move of the cursor: event 3 is marked, but the higher of 5 and 3
        // stays stored.
        QTest::newRow("new, below the cursor") << QStringLiteral("3") << qint64(3) << true << qint64(5);
        QTest::newRow("new, not numbered") << QStringLiteral("x-1") << qint64(0) << true << qint64(5);
        // 7 is above the cursor 5, yet it does not move it, because a duplicate changes nothing at
        // all.
        QTest::newRow("seen before: the cursor stays") << QStringLiteral("7") << qint64(7) << false << qint64(5);
    }

    void recordedEvent()
    {
        QFETCH(QString, id);
        QFETCH(qint64, cursor);
        QFETCH(bool, fresh);
        QFETCH(qint64, storedCursor);
        Fixture f;
        waitForTask(f.db->saveEventCursor(5));
        QVERIFY(waitForTask(f.db->markEventProcessed(QStringLiteral("7"))));
        // A 0 in the table is passed as nullopt, meaning an id that has no number to advance the
        // cursor with.
        QCOMPARE(waitForTask(f.db->recordEvent(id, cursor ? std::optional(cursor) : std::nullopt)), fresh);
        QCOMPARE(waitForTask(f.db->readEventCursor()), storedCursor);
        // Whichever row ran, the id is marked by now, so marking it again must report a duplicate.
        QVERIFY(!waitForTask(f.db->markEventProcessed(id)));
    }

    void recordedEventIsBothOrNeither()
    {
        Fixture f;
        // The mark goes to processed_events and the cursor to app_state. Refusing the second write
        // shows whether the first is undone with it.
        f.exec("CREATE TRIGGER refuse_cursor BEFORE INSERT ON app_state BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(f.db->recordEvent(QStringLiteral("9"), 9)));
        // The mark went with the failed cursor write: a replay of the event is not a duplicate.
        QCOMPARE(f.queryInt("SELECT COUNT(*) FROM processed_events"), 0);
        f.exec("DROP TRIGGER refuse_cursor");
        QVERIFY(waitForTask(f.db->recordEvent(QStringLiteral("9"), 9)));
        QCOMPARE(waitForTask(f.db->readEventCursor()), 9);
    }

    // Events that arrived together. Before each row: cursor 5, and "7" marked without moving it.
    void recordedEvents_data()
    {
        QTest::addColumn<QStringList>("ids"); // numbered ids advance the cursor
        QTest::addColumn<QString>("refused"); // a mark that fails on its own, "" for none
        QTest::addColumn<QList<bool>>("fresh");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<qint64>("storedCursor");
        // The highest number counts, not the last: 9 comes first in the batch, 6 last, and "x-1"
        // has no number.
        QTest::newRow("new ones: the highest is the cursor")
            << QStringList{"9", "x-1", "6"} << "" << QList<bool>{true, true, true} << false << qint64(9);
        // 3 is new but below 5, and 7 is a duplicate and so not considered. The cursor stays at 5
        // although the batch contains a higher number.
        QTest::newRow("a number seen before moves nothing")
            << QStringList{"3", "7"} << "" << QList<bool>{true, false} << false << qint64(5);
        // A duplicate is also noticed within the batch, against a mark made a moment earlier in
        // the same call.
        QTest::newRow("twice in one batch") << QStringList{"8", "8"} << "" << QList<bool>{true, false} << false << qint64(8);
        // 6 is kept and moves the cursor, 10 is refused, and 11 is not tried. Going on to 11 would
        // put the cursor past an event that was never recorded.
        QTest::newRow("refused mark ends the batch")
            << QStringList{"6", "10", "11"} << "10" << QList<bool>{true} << true << qint64(6);
        // With nothing kept, the list of results is empty and the cursor does not move.
        QTest::newRow("refused first") << QStringList{"10", "11"} << "10" << QList<bool>{} << true << qint64(5);
    }

    void recordedEvents()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, refused);
        QFETCH(QList<bool>, fresh);
        QFETCH(bool, failed);
        QFETCH(qint64, storedCursor);
        Fixture f;
        waitForTask(f.db->saveEventCursor(5));
        QVERIFY(waitForTask(f.db->markEventProcessed(QStringLiteral("7"))));
        if (!refused.isEmpty())
            f.exec("CREATE TRIGGER refuse BEFORE INSERT ON processed_events WHEN NEW.event_id = '" + refused.toStdString() +
                   "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        std::vector<EventRecord> records;
        for (const QString &id : ids) {
            bool numbered = false;
            // toLongLong clears the flag for ids such as "x-1", and those records then carry no
            // cursor.
            const qint64 number = id.toLongLong(&numbered);
            records.push_back(EventRecord{id, numbered ? std::optional(number) : std::nullopt});
        }
        // A refused mark does not throw here. The events before it are kept, their results are in
        // fresh, and the error is handed back in failure, so the caller can deal with both.
        const RecordedEvents recorded = waitForTask(f.db->recordEvents(records));
        QCOMPARE(QList<bool>(recorded.fresh.begin(), recorded.fresh.end()), fresh);
        QCOMPARE(bool(recorded.failure), failed);
        QCOMPARE(waitForTask(f.db->readEventCursor()), storedCursor);
        // What was kept is marked; nothing from the refused one on.
        QCOMPARE(f.queryInt("SELECT COUNT(*) FROM processed_events WHERE event_id <> '7'"),
                 qint64(std::count(fresh.begin(), fresh.end(), true)));
    }

    void recordedEventsAreAllOrNothingWhenTheCursorFails()
    {
        Fixture f;
        f.exec("CREATE TRIGGER refuse_cursor BEFORE INSERT ON app_state BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // A failing cursor write is treated differently from a failing mark: it throws and takes
        // the whole batch back. Keeping the marks would make a replay look like duplicates while
        // the cursor still lagged behind.
        QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(f.db->recordEvents({{QStringLiteral("9"), 9}, {QStringLiteral("x"), {}}})));
        QCOMPARE(f.queryInt("SELECT COUNT(*) FROM processed_events"), 0);
    }

    // --- Response snapshots ---

    void snapshotRoundTrip()
    {
        Fixture f;
        const QString key = QStringLiteral("http-v1:") + QString(64, u'a');
        QVERIFY(!waitForTask(f.db->readHttpSnapshot(key)));
        // The number under "big" is 2^64 - 1, too large for a signed 64-bit integer, and 2.0 is a
        // double with no fraction. Both would change if the payload were converted through a
        // single number type.
        waitForTask(f.db->writeHttpSnapshot(key, json::parse(R"({"data":[1,2.0,"x"],"big":18446744073709551615})")));
        const std::optional<json::object> snapshot = waitForTask(f.db->readHttpSnapshot(key));
        QVERIFY(snapshot);
        // The time is stored twice, inside the snapshot as cached_at and in the row's updated_at,
        // and both come from the same clock.
        QCOMPARE(QString::fromStdString(std::string(snapshot->at("cached_at").as_string())), f.nowText());
        // Boost.JSON writes the double 2.0 as 2E0. Had it turned into an integer it would be
        // written as 2.
        QCOMPARE(f.queryText("SELECT updated_at FROM app_state"), f.nowText());
        // Numbers keep their kinds.
        QCOMPARE(json::serialize(snapshot->at("payload")), std::string(R"({"data":[1,2E0,"x"],"big":18446744073709551615})"));
    }

    void unusableSnapshotReadsAsNone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << QStringLiteral("{oops");
        // This and the next value are valid JSON but not objects, so checking for a parse error
        // alone would let them through.
        QTest::newRow("a list") << QStringLiteral("[1]");
        QTest::newRow("a text") << QStringLiteral("\"x\"");
    }

    void unusableSnapshotReadsAsNone()
    {
        QFETCH(QString, stored);
        Fixture f;
        const LocalDatabaseHandle handle = waitForTask(f.db->database());
        waitForTask(handle.run([stored](SqliteConnection &c) {
            // The text is bound as a parameter, so quotes and braces in it reach the table
            // unchanged.
            c.statement("INSERT INTO app_state VALUES ('k', ?, 't')").bindText(1, stored).run();
        }));
        // An unusable row reads like an absent one instead of throwing.
        QVERIFY(!waitForTask(f.db->readHttpSnapshot(QStringLiteral("k"))));
    }

    // --- Outbox ---

    void enqueueByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("retryable");
        QTest::newRow("message") << QStringLiteral("message") << qint64(1);
        QTest::newRow("attachment") << QStringLiteral("attachment") << qint64(1);
        // A note is stored like the others, but not offered for sending until something makes it
        // retryable.
        QTest::newRow("internal note starts parked") << QStringLiteral("internal_note") << qint64(0);
    }

    void enqueueByKind()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, retryable);
        Fixture f;
        waitForTask(f.db->enqueueOutbox(QStringLiteral("c1"), kind, QStringLiteral("u1"), json::object{{"text", "hi"}}));
        // The zero is the attempt count. The last two fields, next attempt and creation, are both
        // the present time, so a retryable entry is due at once.
        const OutboxEntry expected{QStringLiteral("u1"), QStringLiteral("c1"), kind, QStringLiteral(R"({"text":"hi"})"), 0, retryable,
                                   f.nowText(), f.nowText()};
        QCOMPARE(f.entry("u1"), expected);
        // The note was found by its id just above, yet it is not in the list of due entries.
        QCOMPARE(f.due(), retryable ? QStringList{QStringLiteral("u1")} : QStringList{});
    }

    void enqueueKeepsTheFirstEntry()
    {
        Fixture f;
        f.enqueue("u1");
        // The clock moves on after this copy, so an entry that was rewritten would differ in its
        // times as well as in its content.
        const OutboxEntry first = f.entry("u1");
        *f.clock = f.clock->addSecs(5);
        // The conversation, kind and payload all differ, but the local id is the same. The second
        // call is ignored without an error, so queueing one send twice cannot alter or duplicate
        // it.
        waitForTask(f.db->enqueueOutbox(QStringLiteral("c2"), QStringLiteral("internal_note"), QStringLiteral("u1"), json::object{{"text", "other"}}));
        QCOMPARE(f.entry("u1"), first);
    }

    void retrySchedule_data()
    {
        QTest::addColumn<qint64>("attempts");
        QTest::addColumn<qint64>("delaySeconds");
        // The delay is 2 to the power of attempts + 1, with attempts held between 0 and 8: 0 gives
        // 2 seconds, 1 gives 4, 7 gives 256, and 8 or more gives 512.
        QTest::newRow("negative as 0") << qint64(-3) << qint64(2);
        QTest::newRow("0") << qint64(0) << qint64(2);
        QTest::newRow("1, the first retry") << qint64(1) << qint64(4);
        QTest::newRow("7") << qint64(7) << qint64(256);
        QTest::newRow("8") << qint64(8) << qint64(512);
        QTest::newRow("20, capped") << qint64(20) << qint64(512);
    }

    void retrySchedule()
    {
        QFETCH(qint64, attempts);
        QFETCH(qint64, delaySeconds);
        Fixture f;
        // A note is used because it starts as not retryable. The value 1 checked below therefore
        // shows that scheduling itself makes an entry retryable.
        waitForTask(f.db->enqueueOutbox(QStringLiteral("c1"), QStringLiteral("internal_note"), QStringLiteral("u1"), {}));
        waitForTask(f.db->scheduleOutboxRetry(QStringLiteral("u1"), attempts));
        const OutboxEntry entry = f.entry("u1");
        // The count is stored as given, even -3 or 20; the limits apply just to the delay.
        QCOMPARE(entry.attemptCount, attempts);
        QCOMPARE(entry.isRetryable, 1);
        QCOMPARE(entry.nextAttemptAt, f.nowText(delaySeconds * 1000));
        // Due exactly when its time comes, not a millisecond before.
        *f.clock = f.clock->addMSecs(delaySeconds * 1000 - 1);
        // One millisecond before the planned time the entry is still held back. After the next
        // step the clock equals that time exactly, so the comparison must include equality.
        QCOMPARE(f.due(), QStringList{});
        *f.clock = f.clock->addMSecs(1);
        QCOMPARE(f.due(), QStringList{QStringLiteral("u1")});
    }

    void dueEntriesOldestFirstAtMost50()
    {
        Fixture f;
        // Ids run from u100 down to u46, one millisecond apart. When the loop ends, the clock is
        // past all 55 entries, so none is held back by its time.
        for (int i = 0; i < 55; ++i) {
            // Newer entries get smaller ids, so the order can only come from the times.
            f.enqueue(QStringLiteral("u%1").arg(100 - i).toLatin1().constData());
            *f.clock = f.clock->addMSecs(1);
        }
        const QStringList due = f.due();
        QCOMPARE(due.size(), 50);
        QCOMPARE(due.first(), QStringLiteral("u100"));
        // The 50th entry has i = 49 and so the id u51. The five youngest, u50 to u46, wait for a
        // later read.
        QCOMPARE(due.last(), QStringLiteral("u51"));
    }

    void sameMillisecondKeepsQueueOrder()
    {
        Fixture f;
        // The clock does not move between these calls, so the three times are equal and just the
        // order of insertion can decide. Sorting by id would put "a" first.
        f.enqueue("b");
        f.enqueue("a");
        f.enqueue("c");
        QCOMPARE(f.due(), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    }

    void parkedAndFutureEntriesAreNotDue()
    {
        Fixture f;
        f.enqueue("due");
        f.enqueue("permanent");
        f.enqueue("later");
        f.enqueue("note", "internal_note");
        waitForTask(f.db->markOutboxPermanent(QStringLiteral("permanent")));
        // An attempt count of 1 plans the entry 4 seconds ahead, and the clock stays where it is.
        waitForTask(f.db->scheduleOutboxRetry(QStringLiteral("later"), 1));
        QCOMPARE(f.due(), QStringList{QStringLiteral("due")});
        // Looked up by id, an entry comes back whatever its state.
        QCOMPARE(f.entry("permanent").isRetryable, 0);
        QCOMPARE(f.entry("note").localId, QStringLiteral("note"));
        QCOMPARE(f.entry("later").attemptCount, 1);
        waitForTask(f.db->removeOutbox(QStringLiteral("due")));
        QCOMPARE(f.due(), QStringList{});
        // Removal deletes the row, unlike parking: even a lookup by id finds nothing.
        QCOMPARE(waitForTask(f.db->pendingOutbox(QStringLiteral("due"))).size(), 0);
    }

    void oneEntryReadAgain_data()
    {
        QTest::addColumn<QString>("localId");
        QTest::addColumn<bool>("found");
        // The expected result when outboxEntry is also told to accept the entry only if it is due
        // now.
        QTest::addColumn<bool>("foundWhenDue");
        QTest::newRow("due") << QStringLiteral("due") << true << true;
        QTest::newRow("permanent") << QStringLiteral("permanent") << true << false;
        QTest::newRow("scheduled for later") << QStringLiteral("later") << true << false;
        QTest::newRow("parked note") << QStringLiteral("note") << true << false;
        QTest::newRow("removed") << QStringLiteral("removed") << false << false;
    }

    void oneEntryReadAgain()
    {
        QFETCH(QString, localId);
        QFETCH(bool, found);
        QFETCH(bool, foundWhenDue);
        Fixture f;
        f.enqueue("due");
        f.enqueue("permanent");
        f.enqueue("later");
        f.enqueue("note", "internal_note");
        f.enqueue("removed");
        waitForTask(f.db->markOutboxPermanent(QStringLiteral("permanent")));
        waitForTask(f.db->scheduleOutboxRetry(QStringLiteral("later"), 1));
        waitForTask(f.db->removeOutbox(QStringLiteral("removed")));

        const std::optional<OutboxEntry> entry = waitForTask(f.db->outboxEntry(localId));
        QCOMPARE(entry.has_value(), found);
        // Both ways of looking up an entry by its id must give the same fields.
        if (entry)
            QCOMPARE(*entry, f.entry(localId.toLatin1().constData()));
        QCOMPARE(waitForTask(f.db->outboxEntry(localId, true)).has_value(), foundWhenDue);
        // The entry scheduled for later is picked once its time has come.
        if (localId == u"later") {
            *f.clock = f.clock->addSecs(4);
            // Attempt 1 was planned 4 seconds ahead, and the clock now stands exactly at that
            // time.
            QVERIFY(waitForTask(f.db->outboxEntry(localId, true)));
        }
    }

    void noteMarkedRetrySafe()
    {
        Fixture f;
        f.enqueue("note", "internal_note");
        f.enqueue("reply");
        const OutboxEntry before = f.entry("note");
        waitForTask(f.db->markNoteRetrySafe(QStringLiteral("note")));
        // Neither a reply nor an id without an entry is an error here; both calls simply change
        // nothing.
        waitForTask(f.db->markNoteRetrySafe(QStringLiteral("reply")));
        waitForTask(f.db->markNoteRetrySafe(QStringLiteral("missing")));
        // A copy that can be changed: once its payload is checked, the old payload is put back,
        // and a single comparison then proves that the other fields, including the retry state and
        // times, were left alone.
        OutboxEntry after = f.entry("note");
        QCOMPARE(parsed(after.payload), (json::object{{"local_id", "note"}, {"text", "hi"}, {"_native_note_safe_retry", true}}));
        after.payload = before.payload;
        QCOMPARE(after, before);
        // Only internal notes carry the marker.
        QVERIFY(!parsed(f.entry("reply").payload).contains("_native_note_safe_retry"));
    }

    void unreadableNotePayloadFails()
    {
        Fixture f;
        f.exec("INSERT INTO outbox (local_id, conversation_id, kind, payload, next_attempt_at, created_at) "
               "VALUES ('note', 'c1', 'internal_note', '{broken', 't', 't')");
        // The marker is added by parsing the payload and writing it back, so an unreadable one
        // throws. The stored text is left as it was rather than replaced by an object holding just
        // the marker.
        QVERIFY_THROWS_EXCEPTION(rt::FormatException, waitForTask(f.db->markNoteRetrySafe(QStringLiteral("note"))));
        QCOMPARE(f.entry("note").payload, QStringLiteral("{broken"));
    }
};

// These tests need no display, so they run under QCoreApplication.
QTEST_GUILESS_MAIN(LocalDatabaseOperationsTest)
#include "local_database_operations_test.moc"
