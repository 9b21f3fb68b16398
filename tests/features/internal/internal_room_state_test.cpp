// The company room's state over the provider graph and the fake backend: pages and their merge,
// the revision check, loads that overlap, read marks near the newest end, what a lost right
// empties, and sending files one after another with retries under the same local ids.

#include "features/internal/internal_fixture.h"

#include "core/providers/capabilities_providers.h"
#include "features/chat/chat_file_picker.h"
#include "features/internal/company/internal_room_state.h"
#include "runtime/container_handle.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::internal::InternalRoomState;

namespace {

// What the file dialog answers in the tests that pick files.
QStringList pickedFiles;
// Ignores both arguments and answers pickedFiles without suspending, so a test has to fill the
// list before it calls pick().
QCoro::Task<QStringList> pickTheFiles(QObject *, QStringList)
{
    co_return pickedFiles;
}

// Everything one test needs, declared in order of dependence: the graph's backend answers from
// server, and handle refers to the graph's container. Changes a test makes to server after
// construction show up in later answers, which is how the tests play out edits, deletions and
// failures.
struct Room {
    RoomServer server;
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<InternalRoomState> state;

    // Waits until the verified capabilities are there before the handle is made, so the state
    // under test doesn't start while the user's rights are still unknown.
    explicit Room(std::vector<rt::ProviderOverride> overrides = {}) : g(std::move(overrides))
    {
        startRoom(g, server);
        QVERIFY(pumpUntil([&] { return g.container->read(verifiedCapabilitiesProvider).has_value(); }));
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
    }
    // Destroys the state while the handle, the container and the server are still alive.
    ~Room() { state.reset(); }

    // Kept apart from the constructor so that a test can fill the server before the first load.
    // The properties are set before componentComplete(), the order QML itself follows.
    void open()
    {
        state = std::make_unique<InternalRoomState>();
        state->setContainer(handle.get());
        state->setActive(true);
        state->componentComplete();
    }
    int rows() const { return state->messages()->rowCount(); }
    // Row 0 is the newest message and higher rows are older, so with ids 1001 to 1120 loaded, row
    // 0 is 1120 and row 49 is 1071.
    QString idAt(int row) const { return state->messages()->at(row).message.id; }
    // Holds first loads, older pages, polls, revision checks and searches alike, in the order they
    // were sent. constLast() is therefore the latest request of whatever kind.
    QList<RecordedRequest> pages() const { return g.backend.requestsTo(roomPath, "GET"); }
    // The message id carried by each read mark sent so far, in order of sending.
    QStringList reads() const
    {
        QStringList ids;
        for (const RecordedRequest &r : g.backend.requestsTo(readMarkPath, "POST"))
            ids << QString::fromStdString(std::string(r.json()->at("through_message_id").as_string()));
        return ids;
    }
    // Needs the count and an idle state together. If the count is already right and nothing is
    // loading, it returns at once, so tests where the count may stay the same wait for the number
    // of requests instead.
    bool loaded(int count) { return pumpUntil([&] { return rows() == count && !state->loading(); }); }
    // Moves the manual clock far enough for the next periodic refresh to fall due. The answer
    // still needs the event loop, so callers pump events afterwards.
    void poll() { g.clock->advance(std::chrono::seconds(20)); }
};

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name. Every test builds its own Room, so the file-level pickedFiles is the one thing that
// could carry over.
class InternalRoomStateTest : public QObject {
    Q_OBJECT

private slots:
    void pagesOfFifty()
    {
        Room r;
        // 120 messages make three pages: 1071 to 1120, 1021 to 1070, and a last one of 20, after
        // which hasMore() turns false.
        r.server.fill(1001, 1120);
        r.open();
        // Checks the model's signals and indexes during every later change and reports a broken
        // rule as a test failure.
        QAbstractItemModelTester tester(r.state->messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(r.loaded(50));
        QCOMPARE(r.idAt(0), QStringLiteral("1120"));
        QVERIFY(r.state->hasMore());
        QCOMPARE(r.pages().constFirst().queryValue(QStringLiteral("limit")), QStringLiteral("50"));
        r.state->loadOlder();
        QVERIFY(r.loaded(100));
        // The cursor is the oldest id held, 1120 - 49 = 1071, and the server answers with ids
        // below it.
        QCOMPARE(r.pages().constLast().queryValue(QStringLiteral("before_id")), QStringLiteral("1071"));
        r.state->loadOlder();
        QVERIFY(r.loaded(120));
        QVERIFY(!r.state->hasMore());
        // A poll never changes hasMore once messages are shown, and merges instead of resetting.
        QSignalSpy resets(r.state->messages(), &QAbstractItemModel::modelReset);
        // The spies are created after the three loads, so they count the signals of the poll
        // alone.
        QSignalSpy changes(r.state->messages(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(r.state->messages(), &QAbstractItemModel::rowsInserted);
        // One edit and one new message in the same poll: the merge has to report them as one
        // changed row and one inserted row.
        r.server.messages[1100]["text"] = "Đã sửa";
        r.server.messages.insert(1121, roomMessage(1121));
        r.poll();
        QVERIFY(r.loaded(121));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(inserts.constFirst().at(1).toInt(), 0);
        QCOMPARE(changes.count(), 1);
        // The new 1121 takes row 0 and pushes the others down by one, so the edited 1100 is at row
        // 1121 - 1100 = 21.
        QCOMPARE(changes.constFirst().at(0).value<QModelIndex>().row(), 21);
        // The polled page covers 1072 to 1121 and the server has older messages behind it, yet the
        // flag stays false because those are already held.
        QVERIFY(!r.state->hasMore());
    }

    // Ids that are not positive integers are dropped from every page but the revision check's.
    void revisionCheckReplacesOlderMessages()
    {
        Room r;
        r.server.fill(1001, 1120);
        // The server's key stays 1119 and just the id in the answer changes. The message still
        // takes a place in its page of 50, which is why 49, 99 and 119 rows are expected below.
        r.server.messages[1119]["id"] = "bad-1119";
        r.open();
        QVERIFY(r.loaded(49));
        r.state->loadOlder();
        QVERIFY(r.loaded(99));
        r.state->loadOlder();
        QVERIFY(r.loaded(119));
        // The room changed: the page before the newest is fetched again and replaces what is held.
        r.server.revision = QStringLiteral("r2");
        // Five new messages move the newest page to 1076 to 1125, so the page before it starts
        // below 1076.
        r.server.fill(1121, 1125);
        r.server.messages.remove(1005);
        // This message was loaded earlier under its valid id. It lies in the page that is fetched
        // again, so it shows whether that page is taken unfiltered.
        r.server.messages[1060]["id"] = "bad-1060";
        r.server.messages[1050]["text"] = "Sửa sau khi đổi phiên bản";
        r.poll();
        // Five requests: three for the first loads, one for the poll and one for the page before
        // the newest.
        QVERIFY(pumpUntil([&] { return r.pages().size() == 5 && !r.state->loading(); }));
        QCOMPARE(r.pages().constLast().queryValue(QStringLiteral("before_id")), QStringLiteral("1076"));
        // The check asks for the plain room, without a search term.
        QVERIFY(!r.pages().constLast().query.hasQueryItem(QStringLiteral("q")));
        // 1076…1125 (without 1119) and the 50 before 1076, the bad id kept; 1001…1025 are gone.
        QCOMPARE(r.rows(), 49 + 50);
        const QList<InternalMessage> timeline = r.state->timeline();
        const auto holds = [&](const char *id) {
            return std::any_of(timeline.cbegin(), timeline.cend(), [id](const InternalMessage &m) { return m.id == QLatin1String(id); });
        };
        QVERIFY(holds("1026"));
        QVERIFY(!holds("1025"));
        QVERIFY(std::any_of(timeline.cbegin(), timeline.cend(), [](const InternalMessage &m) { return m.id == u"bad-1060"; }));
        QVERIFY(std::none_of(timeline.cbegin(), timeline.cend(), [](const InternalMessage &m) { return m.id == u"bad-1119"; }));
        QVERIFY(std::any_of(timeline.cbegin(), timeline.cend(),
                            [](const InternalMessage &m) { return m.text == u"Sửa sau khi đổi phiên bản"; }));
        // It was false once everything had been loaded. Now the timeline ends at 1026 while the
        // server still has older messages, so they can be loaded again.
        QVERIFY(r.state->hasMore());
    }

    // The rows column is what remains of the 100 messages held before the revision changed.
    void revisionCheckFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("failed");
        // The 50 are the newest page, which did arrive. The older 50 go even though their
        // replacement failed, and no failure text is shown.
        QTest::newRow("server error: goes on") << 500 << 50 << false;
        QTest::newRow("refused: the load fails") << 403 << 0 << true;
        QTest::newRow("gone: the load fails") << 404 << 0 << true;
    }

    void revisionCheckFailure()
    {
        QFETCH(int, status);
        QFETCH(int, rows);
        QFETCH(bool, failed);
        Room r;
        r.server.fill(1001, 1100);
        r.open();
        QVERIFY(r.loaded(50));
        r.state->loadOlder();
        QVERIFY(r.loaded(100));
        r.server.revision = QStringLiteral("r2");
        // Refuses just the page before 1051, the oldest id of the newest page 1051 to 1100.
        // loadOlder() used the same cursor above, but its answer came before this was set.
        r.server.pageAnswer = [status](json::object page, const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("before_id")) == u"1051")
                return Response::json(json::object{{"ok", false}, {"message", "Không được"}}, status);
            return Response::json(page);
        };
        r.poll();
        // Four requests: the first page, the older page, the poll and the failed check.
        QVERIFY(pumpUntil([&] { return r.pages().size() == 4 && !r.state->loading(); }));
        QCOMPARE(r.rows(), rows);
        QCOMPARE(!r.state->failureText().isEmpty(), failed);
        QCOMPARE(r.state->pagePresent(), !failed);
    }

    // With 403 or 404 the messages must leave the screen; a 500 says nothing about rights, so they
    // stay.
    void lostRightEmptiesTheRoom_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("403") << 403 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("500") << 500 << false;
    }

    // Here the poll's own page fails, unlike revisionCheckFailure, where the newest page arrives
    // and the page before it fails.
    void lostRightEmptiesTheRoom()
    {
        QFETCH(int, status);
        QFETCH(bool, emptied);
        Room r;
        r.server.fill(1001, 1010);
        r.open();
        QVERIFY(r.loaded(10));
        r.server.pageAnswer = [status](json::object, const RecordedRequest &) {
            return Response::json(json::object{{"ok", false}, {"message", "Không được"}}, status);
        };
        r.poll();
        // Waits for the failure text and not for a row count, because after a 500 the ten rows
        // don't change.
        QVERIFY(pumpUntil([&] { return !r.state->loading() && !r.state->failureText().isEmpty(); }));
        QCOMPARE(r.rows(), emptied ? 0 : 10);
        QCOMPARE(r.state->pagePresent(), !emptied);
        // A 404 gets the client's own text in place of the message in the server's answer.
        if (status == 404)
            QCOMPARE(r.state->failureText(), QStringLiteral("Nội bộ chưa được bật trên ERP."));
    }

    // A search replaces the room at once; the answer of the load it overtook is dropped.
    void newerLoadWins()
    {
        Room r;
        r.server.fill(1001, 1010);
        r.server.messages[1004]["text"] = "hợp đồng lao động";
        r.open();
        QVERIFY(r.loaded(10));
        // Holds the poll's GET open. The search's GET that follows is answered normally, so the
        // two loads finish in the opposite order.
        std::shared_ptr<DeferredResponse> held = r.g.backend.hold("GET", roomPath);
        r.poll();
        QVERIFY(held->waitForRequest());
        // Takes the server's usual page and swaps its messages for the single match, so the other
        // fields stay as in a normal answer.
        r.server.pageAnswer = [&r](json::object, const RecordedRequest &) {
            json::object p = r.server.page({});
            p["data"] = json::array{roomMessage(1004, QStringLiteral("hợp đồng lao động"))};
            return Response::json(p);
        };
        r.state->toggleSearch();
        r.state->searchChanged(QStringLiteral(" hợp đồng "));
        // The search waits 300 ms after typing: at 299 ms the query is still empty, and one more
        // millisecond sets it.
        r.g.clock->advance(std::chrono::milliseconds(299));
        QCOMPARE(r.state->query(), QString());
        r.g.clock->advance(std::chrono::milliseconds(1));
        // Reached while the poll is still unanswered, so loading() must follow the newer load and
        // not the one it overtook.
        QVERIFY(r.loaded(1));
        // The spaces around the typed text are trimmed before it is sent.
        QCOMPARE(r.pages().constLast().queryValue(QStringLiteral("q")), QStringLiteral("hợp đồng"));
        // This late answer carries all ten messages, so merging it would show up in the row count.
        held->respond(Response::json(r.server.page({})));
        pumpEvents(10);
        QCOMPARE(r.rows(), 1);
        QVERIFY(!r.state->loading());
    }

    // Wake-ups during a load are folded into one load after it.
    void wakeUpsFoldIntoOneLoad()
    {
        Room r;
        r.server.fill(1001, 1005);
        r.open();
        QVERIFY(r.loaded(5));
        std::shared_ptr<DeferredResponse> held = r.g.backend.hold("GET", roomPath);
        r.poll();
        QVERIFY(held->waitForRequest());
        // Already includes the held poll, so before + 1 means one more load after it.
        const int before = int(r.pages().size());
        // The connection returns twice while the poll is held. Events are pumped at each step so
        // that the state sees every change and not just the last one.
        for (const bool online : {false, true, false, true}) {
            r.g.connectivity->set(online);
            pumpEvents();
        }
        held->respond(Response::json(r.server.page({})));
        QVERIFY(pumpUntil([&] { return int(r.pages().size()) == before + 1 && !r.state->loading(); }));
        // The wait above ends with the first extra load. Pumping on gives a second one the chance
        // to appear before the count is checked again.
        pumpEvents(10);
        QCOMPARE(int(r.pages().size()), before + 1);
    }

    void readMarksOnlyNearTheNewestEnd()
    {
        Room r;
        r.server.fill(1001, 1020);
        // With 1001 to 1020 loaded, row 9 holds 1020 - 9 = 1011, the first message above this
        // mark.
        r.server.lastReadId = QStringLiteral("1010");
        r.open();
        QVERIFY(r.loaded(20));
        // The divider stands before the first message above the read mark.
        QVERIFY(r.state->messages()->at(9).unreadDivider);
        // Too far from the newest end: even a full second, twice the delay used below, sends no
        // mark.
        r.state->scrolled(200);
        r.g.clock->advance(std::chrono::seconds(1));
        pumpEvents(10);
        QVERIFY(r.reads().isEmpty());
        // Near enough to count as reading. The mark goes out after 500 ms, so nothing may be sent
        // at 499 ms.
        r.state->scrolled(95);
        r.g.clock->advance(std::chrono::milliseconds(499));
        pumpEvents(5);
        QVERIFY(r.reads().isEmpty());
        r.g.clock->advance(std::chrono::milliseconds(1));
        // The mark names the newest message, 1020, although the view is still a little way from
        // the end.
        QVERIFY(pumpUntil([&] { return r.reads() == QStringList{QStringLiteral("1020")}; }));
        QVERIFY(pumpUntil([&] { return r.state->readThrough() == QStringLiteral("1020"); }));
        // Read through the newest already: nothing more is sent.
        r.state->scrolled(0);
        r.g.clock->advance(std::chrono::seconds(1));
        pumpEvents(10);
        QCOMPARE(r.reads().size(), 1);
    }

    // Eight files where the third fails: the text and the first two go, the rest stays pending;
    // the retry sends only those, each under the local id it got when it was picked, and only the
    // file's own name leaves the machine.
    void sendEightFilesOneFails()
    {
        QTemporaryDir dir;
        // The folders have spaces and accented letters, and they give the later check for a slash
        // in the sent name something to catch.
        QDir(dir.path()).mkpath(QStringLiteral("hồ sơ/tháng 1"));
        // The list outlives a single test, so it is emptied before it is filled.
        pickedFiles.clear();
        // Writes nine files, one more than the composer accepts at once.
        for (int i = 1; i <= 9; ++i) {
            const QString name = i == 3 ? QStringLiteral("broken.pdf") : QStringLiteral("tệp %1.pdf").arg(i);
            const QString path = dir.filePath(QStringLiteral("hồ sơ/tháng 1/") + name);
            // The file is closed at the end of each round, so its content is on disk before it is
            // picked.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100 + i, 'x'));
            pickedFiles << path;
        }
        Room r({rt::overrideWithValue(chat::chatFilePickerProvider, chat::FilePicker(pickTheFiles))});
        r.server.fill(1001, 1003);
        r.open();
        QVERIFY(r.loaded(3));
        r.state->pick(QStringLiteral("file"));
        // Eight of the nine picked files are kept; the ninth is left out.
        QVERIFY(pumpUntil([&] { return r.state->pendingFiles()->count() == 8 && !r.state->picking(); }));

        bool failing = true;
        QStringList brokenIds;
        // Reads failing at each request, so clearing it later lets the same file through. The
        // text's POST has no file part and goes straight to the server.
        r.g.backend.on("POST", roomPath, [&](const RecordedRequest &req) {
            for (const vudar::testing::MultipartPart &p : req.multipartParts())
                if (p.name == u"file" && p.fileName == u"broken.pdf") {
                    // Searches all parts again because the local id may stand before or after the
                    // file. It is recorded before the refusal, so both attempts leave their id.
                    for (const vudar::testing::MultipartPart &q : req.multipartParts())
                        if (q.name == u"local_id")
                            brokenIds << QString::fromUtf8(q.body);
                    if (failing)
                        return Response::json(json::object{{"ok", false}, {"message", "Tệp bị từ chối."}}, 422);
                }
            return r.server.post(req);
        });
        r.state->composerEdited(QStringLiteral("  Gửi hồ sơ  "));
        r.state->send();
        QVERIFY(pumpUntil([&] { return !r.state->sending(); }));
        // The client's fixed text comes first and the server's reason is added to it.
        QCOMPARE(r.state->sendError(), QStringLiteral("Chưa gửi được. Bản nháp vẫn còn. Tệp bị từ chối."));
        // 8 - 2 = 6: the refused file and the five behind it, which were not tried.
        QCOMPARE(r.state->pendingFiles()->count(), 6);
        // The text had already been delivered when the file failed, so the composer is cleared and
        // the retry can't send it twice.
        QVERIFY(r.state->composerText().isEmpty());
        QList<RecordedRequest> posts = r.g.backend.requestsTo(roomPath, "POST");
        // The text, two accepted files and the refused third.
        QCOMPARE(posts.size(), 4);
        QCOMPARE(posts.at(0).json()->at("text").as_string(), "Gửi hồ sơ");
        // Starts at 1 because post 0 is the JSON text message. The file posts carry an empty text
        // part, so the text isn't repeated with them.
        for (int i = 1; i < posts.size(); ++i)
            for (const vudar::testing::MultipartPart &p : posts.at(i).multipartParts()) {
                if (p.name == u"file")
                    QVERIFY2(!p.fileName.contains(u'/'), qPrintable(p.fileName));
                if (p.name == u"text")
                    QVERIFY(p.body.isEmpty());
            }

        failing = false;
        r.state->send();
        QVERIFY(pumpUntil([&] { return !r.state->sending(); }));
        QVERIFY(r.state->sendError().isEmpty());
        QCOMPARE(r.state->pendingFiles()->count(), 0);
        posts = r.g.backend.requestsTo(roomPath, "POST");
        // The retry adds six posts, one for each pending file and none for the text.
        QCOMPARE(posts.size(), 4 + 6);
        QCOMPARE(brokenIds.size(), 2);
        QCOMPARE(brokenIds.at(0), brokenIds.at(1));
        // The timeline gained the text and the eight files, never a placeholder.
        QCOMPARE(r.rows(), 3 + 1 + 8);
    }

    // A sent message enters the list as one new row at the top, without a reset, a placeholder
    // that is swapped out, or a later change to its row.
    void sendInsertsOneRow()
    {
        Room r;
        r.server.fill(1001, 1060);
        r.open();
        QVERIFY(r.loaded(50));
        QAbstractItemModelTester tester(r.state->messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(r.state->messages(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(r.state->messages(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(r.state->messages(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(r.state->messages(), &QAbstractItemModel::rowsRemoved);
        r.state->composerEdited(QStringLiteral("Họp lúc 16 giờ"));
        r.state->send();
        QVERIFY(pumpUntil([&] { return !r.state->sending() && r.state->messages()->rowCount() == 51; }));
        // Leaves time for a late signal, such as a second insert or a correction of the new row,
        // before the counts are read.
        pumpEvents(10);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 0);
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(inserts.constFirst().at(1).toInt(), 0);
        // First and last inserted row are both 0, so exactly one row came in.
        QCOMPARE(inserts.constFirst().at(2).toInt(), 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(r.state->messages()->at(0).message.text, QStringLiteral("Họp lúc 16 giờ"));
        QCOMPARE(r.idAt(1), QStringLiteral("1060"));
    }

    void blankTextSendsNothing()
    {
        Room r;
        r.server.fill(1001, 1002);
        r.open();
        QVERIFY(r.loaded(2));
        // Spaces and a line break trim down to nothing, which counts as an empty message.
        r.state->composerEdited(QStringLiteral("   \n "));
        r.state->send();
        pumpEvents(10);
        QVERIFY(r.g.backend.requestsTo(roomPath, "POST").isEmpty());
    }

    // A text sent again unchanged carries the same local id; an edit gives a new one.
    void textRetryKeepsItsLocalId()
    {
        Room r;
        r.server.fill(1001, 1002);
        r.open();
        QVERIFY(r.loaded(2));
        QStringList ids;
        int failures = 2;
        r.g.backend.on("POST", roomPath, [&](const RecordedRequest &req) {
            // Recorded before the answer is chosen, so failed attempts leave their id as well.
            ids << QString::fromStdString(std::string(req.json()->at("local_id").as_string()));
            // Counts down from 2: the first two sends fail and the third is accepted.
            if (failures-- > 0)
                return Response::json(json::object{{"ok", false}, {"message", "Lỗi"}}, 503);
            return r.server.post(req);
        });
        r.state->composerEdited(QStringLiteral("Chào"));
        r.state->send();
        QVERIFY(pumpUntil([&] { return !r.state->sending() && ids.size() == 1; }));
        // Sends again without touching the composer, which works because a failed send leaves the
        // text in place.
        r.state->send();
        QVERIFY(pumpUntil([&] { return !r.state->sending() && ids.size() == 2; }));
        r.state->composerEdited(QStringLiteral("Chào cả nhà"));
        r.state->send();
        QVERIFY(pumpUntil([&] { return !r.state->sending() && ids.size() == 3; }));
        QCOMPARE(ids.at(0), ids.at(1));
        QVERIFY(ids.at(2) != ids.at(1));
        QVERIFY(r.state->composerText().isEmpty());
    }

    // An answer that arrives after the account changed changes nothing on the screen.
    void answerAfterAccountChangeIsDropped()
    {
        Room r;
        r.server.fill(1001, 1005);
        r.open();
        QVERIFY(r.loaded(5));
        std::shared_ptr<DeferredResponse> held = r.g.backend.hold("GET", roomPath);
        // Three more messages make a wrongly accepted answer visible: the list would grow from
        // five rows to eight.
        r.server.fill(1006, 1008);
        r.poll();
        QVERIFY(held->waitForRequest());
        TestUser other;
        other.id = QStringLiteral("8");
        r.g.signIn(other, QStringLiteral("t2"));
        // The state still belongs to the first user's session, which is no longer the current one.
        QVERIFY(!r.state->ownsSession());
        held->respond(Response::json(r.server.page({})));
        pumpEvents(20);
        QCOMPARE(r.rows(), 5);
    }
};

// Supplies main() and runs the private slots. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(InternalRoomStateTest)
#include "internal_room_state_test.moc"
