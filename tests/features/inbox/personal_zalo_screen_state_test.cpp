// The personal Zalo page's state on the application's provider graph over the fake backend: the
// replay cursor rules, the drop on a change of principal or right, pages that merge, day labels
// and what the page does while it cannot be seen.

#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/providers/personal_zalo_providers.h"
#include "features/inbox/personal_zalo/personal_zalo_screen_state.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// Two values that differ throughout, so a test can tell which one the page sent. The backend
// starts at cursorA, and failedFollowUpKeepsTheCursor moves it to cursorB to make a replay report
// a change.
const QString cursorA = QString(64, u'a');
const QString cursorB = QString(64, u'b');

// The value under the personal_zalo key of the capabilities. A capability answer without that key
// takes the right away, which is how rightLostDropsEverything locks the page.
json::object personalZalo()
{
    return json::object{{"version", 1}, {"read_only", true}, {"scope", "assigned"}, {"sync", "scoped_replay_v1"}};
}

// Called without an argument it gives a JSON null next_cursor, which marks the last page:
// pagesMerge expects hasMore() to turn false on it.
json::object meta(json::value next = nullptr)
{
    return json::object{{"source", "zalo_personal"}, {"scope", "assigned"}, {"read_only", true}, {"next_cursor", std::move(next)}};
}

// The time in at decides the place in the list, newest first, whatever order the backend answers
// in. The channel_name is what the caption of an opened thread begins with.
json::object zaloThread(int id, const char *name, const char *at)
{
    return json::object{{"id", id},           {"connector_key", "zalo_personal"}, {"channel_type", "zalo_personal"},
                        {"assigned_user_id", 7}, {"contact_name", name},          {"last_message_at", at},
                        {"channel_name", "Zalo Lan"}};
}

json::object zaloMessage(int id, int thread, const char *at)
{
    return json::object{{"id", id},          {"conversation_id", thread}, {"source", "zalo_personal"},
                        {"direction", "inbound"}, {"sender_type", "contact"}, {"body", "Chào"}, {"sent_at", at}};
}

// What the scripted backend serves: the list pages and the replay answers the test sets.
struct ZaloBackend {
    // Stored oldest first on purpose of the order check: An at 08:00 comes before Bình at 09:00
    // here, while the page must show Bình, then An.
    json::array firstPage{zaloThread(1, "An", "2026-01-01T08:00:00Z"), zaloThread(2, "Bình", "2026-01-01T09:00:00Z")};
    // Thread 2 comes back with a new name and an earlier time. Merged by id, the times are An
    // 08:00, Bình mới 07:00 and Chi 06:00, so Bình moves below An.
    json::array secondPage{zaloThread(2, "Bình mới", "2026-01-01T07:00:00Z"), zaloThread(3, "Chi", "2026-01-01T06:00:00Z")};
    // A replay is told of a change whenever the cursor it sends differs from this one, and it gets
    // this one back.
    QString serverCursor = cursorA;
    // Applies to the list pages alone. Replays are answered before it is looked at, so a test can
    // let a replay succeed and its follow-up load fail.
    int listStatus = 200;
    // One entry per replay in order of arrival; a replay without a cursor adds an empty string.
    QStringList replayCursorsSent;
    // Counts page requests, failed ones included, because it goes up before the status is chosen.
    // Replays do not count.
    int listReads = 0;
};

// Holds the whole chain of a test: the backend script in data, the signed-in provider graph of the
// fixture, and the page state that open() builds on it. Tests change data between requests and
// move the fixture's clock to make the replay timer fire.
struct ZaloGraph : GraphFixture {
    // The capability answer and the conversations handler are set before signIn(), so the reads
    // that follow it find their answers. The handler reads data at request time, which lets later
    // changes take effect without registering it again.
    ZaloGraph()
    {
        answerCapabilities(json::object{{"view_inbox", true}, {"personal_zalo", personalZalo()}});
        // One path serves both kinds of read: sync=events is a replay, anything else is a list
        // page.
        backend.on("GET", api(QStringLiteral("/conversations")), [this](const RecordedRequest &r) {
            if (r.queryValue(QStringLiteral("sync")) == u"events") {
                const QString sent = r.queryValue(QStringLiteral("cursor"));
                data.replayCursorsSent << sent;
                return Response::json(json::object{{"ok", true},
                                                   {"data", json::object{{"changed", sent != data.serverCursor},
                                                                         {"cursor", data.serverCursor.toStdString()}}},
                                                   {"meta", meta()}});
            }
            ++data.listReads;
            if (data.listStatus != 200)
                return Response::json(json::object{{"message", "Lỗi máy chủ"}}, data.listStatus);
            // The first page hands out "2" as its next_cursor. List pages and replays use the same
            // query name for their cursors, so the replay branch above has to return first.
            if (r.queryValue(QStringLiteral("cursor")) == u"2")
                return Response::json(json::object{{"ok", true}, {"data", data.secondPage}, {"meta", meta()}});
            return Response::json(json::object{{"ok", true}, {"data", data.firstPage}, {"meta", meta("2")}});
        });
        signIn(TestUser{});
        waitForSettled(*container, mobileCapabilitiesProvider);
        pumpEvents();
        handle = std::make_unique<rt::ContainerHandle>(*container);
    }
    // The state holds the raw handle pointer given in open(), and the handle was made from the
    // fixture's container. They go in that order, before the base class takes the container down.
    ~ZaloGraph()
    {
        state.reset();
        handle.reset();
    }

    // An empty id opens the thread list, an id opens that thread's messages. The properties are
    // set before componentComplete(), in the order QML would do it.
    void open(const QString &threadId = {})
    {
        state = std::make_unique<inbox::PersonalZaloScreenState>();
        // Attached while the model is still empty, so the inserts, moves and resets of the loads
        // are checked too. A broken model signal fails the running test.
        tester = std::make_unique<QAbstractItemModelTester>(state->items(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setContainer(handle.get());
        state->setPrincipal(*container->read(personalZaloPrincipalProvider));
        state->setThreadId(threadId);
        state->componentComplete();
    }
    QStringList names() const
    {
        QStringList out;
        for (const PersonalZaloThread &t : state->items()->threads())
            out << t.contactName;
        return out;
    }
    bool settled()
    {
        return pumpUntil([&] { return !state->loading(); });
    }

    ZaloBackend data;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<inbox::PersonalZaloScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Each test builds its own ZaloGraph, so cursors, counters and time start fresh. The application's
// lifecycle is the one state they share.
class PersonalZaloScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle object is shared by the process. A test that fails between hidden and resumed
    // would leave the page asleep for the tests after it, and cleanup() runs after a failed test
    // as well.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // The first replay has no cursor and is told of a change; a later one sends the cursor it was
    // given and, told of nothing, reads no page.
    void replayCursor()
    {
        ZaloGraph g;
        g.open();
        QVERIFY(pumpUntil([&] { return g.state->loaded(); }));
        QCOMPARE(g.names(), (QStringList{"Bình", "An"}));
        QCOMPARE(g.data.listReads, 1);

        // This replay sends no cursor; empty differs from cursorA, so the backend says changed and
        // a second page read follows.
        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval);
        QVERIFY(pumpUntil([&] { return g.data.listReads == 2 && !g.state->loading(); }));
        QCOMPARE(g.data.replayCursorsSent, QStringList{QString()});

        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval);
        QVERIFY(pumpUntil([&] { return g.data.replayCursorsSent.size() == 2; }));
        // Gives a page read that should not happen the chance to reach the backend before the
        // count is compared.
        pumpEvents();
        QCOMPARE(g.data.replayCursorsSent.last(), cursorA);
        QCOMPARE(g.data.listReads, 2);
    }

    // A replay whose follow-up load fails keeps the old cursor; the data stays with the notice.
    void failedFollowUpKeepsTheCursor()
    {
        ZaloGraph g;
        g.open();
        QVERIFY(pumpUntil([&] { return g.state->loaded(); }));
        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval);
        QVERIFY(pumpUntil([&] { return g.data.listReads == 2 && !g.state->loading(); }));
        pumpEvents();

        // The page holds cursorA by now, so the next replay is told of a change and loads, and
        // that load gets the 500.
        g.data.serverCursor = cursorB;
        g.data.listStatus = 500;
        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval);
        QVERIFY(pumpUntil([&] { return g.state->failed(); }));
        QVERIFY(g.state->loaded());
        QCOMPARE(g.names().size(), 2);

        // The failure on show makes the next replay load again, from the old cursor.
        g.data.listStatus = 200;
        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval);
        QVERIFY(pumpUntil([&] { return !g.state->failed(); }));
        QCOMPARE(g.data.replayCursorsSent.last(), cursorA);
        pumpEvents();
        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval);
        // The replays sent nothing, cursorA, cursorA again after the failed load, and now cursorB,
        // because the load after the third one succeeded.
        QVERIFY(pumpUntil([&] { return g.data.replayCursorsSent.size() == 4; }));
        QCOMPARE(g.data.replayCursorsSent.last(), cursorB);
    }

    // Losing the right drops everything at once; the page shows its lock.
    void rightLostDropsEverything()
    {
        ZaloGraph g;
        g.open();
        QVERIFY(pumpUntil([&] { return g.state->loaded(); }));
        // The new answer has to be in place before invalidate(), which is what makes the graph ask
        // for the capabilities again.
        g.answerCapabilities(json::object{{"view_inbox", true}});
        g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(pumpUntil([&] { return !g.state->allowed(); }));
        QVERIFY(!g.state->loaded());
        QCOMPARE(g.state->items()->rowCount(), 0);
        QCOMPARE(g.state->title(), QStringLiteral("Zalo cá nhân"));
        // Nothing is read while the page is not allowed.
        const int reads = g.data.listReads;
        // Both ways to a read are tried, the direct call and the timer, against a count taken
        // after the right was lost.
        g.state->sync();
        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval);
        pumpEvents();
        QCOMPARE(g.data.listReads, reads);
    }

    // In the background the timer's replays do nothing; on resume one runs at once.
    void backgroundAndResume()
    {
        ZaloGraph g;
        g.open();
        QVERIFY(pumpUntil([&] { return g.state->loaded(); }));
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        // Two whole intervals pass, so a count of zero means the replays were skipped and not
        // merely late.
        g.clock->advance(inbox::PersonalZaloScreenState::replayInterval * 2);
        pumpEvents();
        QCOMPARE(g.data.replayCursorsSent.size(), 0);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        // The clock has not moved since the resume, so this replay comes from the resume itself
        // and not from the timer.
        QVERIFY(pumpUntil([&] { return g.data.replayCursorsSent.size() == 1; }));
    }

    // Two pages with a thread in common show it once, with the newer page's data.
    void pagesMerge()
    {
        ZaloGraph g;
        g.open();
        QVERIFY(pumpUntil([&] { return g.state->loaded(); }));
        QVERIFY(g.state->hasMore());
        g.state->loadMore();
        QVERIFY(pumpUntil([&] { return g.names().size() == 3; }));
        QCOMPARE(g.names(), (QStringList{"An", "Bình mới", "Chi"}));
        QVERIFY(!g.state->hasMore());
    }

    // A thread's messages: day labels above the oldest message of each day; a 404 discards the
    // page without reading the capabilities again.
    void threadMessages()
    {
        ZaloGraph g;
        g.backend.on("GET", api(QStringLiteral("/conversations/2")),
                     Response::json(json::object{
                         {"ok", true},
                         {"data", json::object{{"conversation", zaloThread(2, "Bình", "2026-01-02T09:00:00Z")},
                                               {"messages", json::array{zaloMessage(11, 2, "2026-01-01T02:00:00Z"),
                                                                        zaloMessage(12, 2, "2026-01-01T03:00:00Z"),
                                                                        zaloMessage(13, 2, "2026-01-02T03:00:00Z")}}}},
                         {"meta", meta()}}));
        g.open(QStringLiteral("2"));
        QVERIFY(pumpUntil([&] { return g.state->loaded(); }));
        QCOMPARE(g.state->title(), QStringLiteral("Bình"));
        QCOMPARE(g.state->caption(), QStringLiteral("Zalo Lan • Chỉ đọc"));
        const auto day = [&](int row) {
            return g.state->items()->data(g.state->items()->index(row), inbox::PersonalZaloListModel::DayRole).toString();
        };
        // Newest first: 13 (2 Jan), 12 and 11 (1 Jan).
        QCOMPARE(g.state->items()->messages().first().id, QStringLiteral("13"));
        // Row 0 is message 13, alone on its day, and has a label. Row 1 is 12, the newer of two on
        // 1 January, and has none. Row 2 is 11, the oldest of that day, and has one.
        QVERIFY(!day(0).isEmpty());
        QVERIFY(day(1).isEmpty());
        QVERIFY(!day(2).isEmpty());

        const int capabilityReads = int(g.backend.requestsTo(api(QStringLiteral("/users/me/capabilities"))).size());
        // Takes the place of the answer registered above for the same path, so the sync below
        // meets the 404 with a loaded page to discard.
        g.backend.on("GET", api(QStringLiteral("/conversations/2")), Response::json(json::object{{"message", "Không tìm thấy"}}, 404));
        g.state->sync();
        QVERIFY(pumpUntil([&] { return g.state->failed(); }));
        QVERIFY(!g.state->loaded());
        QCOMPARE(g.state->items()->rowCount(), 0);
        QCOMPARE(g.state->errorStatus(), 404);
        pumpEvents();
        QCOMPARE(int(g.backend.requestsTo(api(QStringLiteral("/users/me/capabilities"))).size()), capabilityReads);
    }
};

QTEST_GUILESS_MAIN(PersonalZaloScreenStateTest)
#include "personal_zalo_screen_state_test.moc"
