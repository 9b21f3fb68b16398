// The realtime client against the fake backend's HTTP and websocket server: tickets, the socket's
// handshake, buffering before ready, ordered and de-duplicated publishing, the stored cursor,
// back-off and the personal Zalo subscription.

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/network/realtime_client.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/clock.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <sqlite3.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <utility>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::waitForTask;
using vudar::testing::FakeBackend;
using vudar::testing::FakeSocket;
using vudar::testing::Response;
using vudar::testing::WebSocketAnswer;
namespace json = boost::json;

namespace {

// Drives a realtime client end to end over local HTTP and websocket connections and checks what it
// sends, publishes, stores and retries. A fixture saves a session, lets the fake backend answer
// tickets and upgrades, and appends the published events to a list that the tests compare.
// Reconnect delays run on a manual clock, so a test waits for a pending timer, advances the clock
// and then looks for the next socket. Tests about storage reach into the local database that the
// client writes to, with triggers that refuse or hold a write, and a replay on the next socket
// shows what had been kept.
const QString deviceId = QStringLiteral("3f2b8c4e-1a2b-4c3d-8e9f-0a1b2c3d4e5f");

// Goes through the JSON form, so a test can take toJson() of the result, change one member and
// save it as a different login. User 7 in workspace 1 is the owner that the scopes of these tests
// belong to.
AuthSessionPtr companySession(BackendProfile profile = BackendProfile::company)
{
    json::object map{{"access_token", "access-1"},
                     {"refresh_token", "refresh-1"},
                     {"expires_in", 3600},
                     {"device_id", deviceId.toStdString()},
                     {"backend_profile", profile.key().toStdString()},
                     {"user", json::object{{"id", 7}, {"workspace_id", 1}, {"role", "employee"}}}};
    return AuthSession::fromJson(map);
}

QString inboxTicket()
{
    // The prefix is taken from the handshake code itself, so the ticket has the kind the client
    // expects for the company inbox; the 200 letters after the dot are filler.
    return RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::companyInbox) + u'.' + QString(200, u'k');
}

// The id may be a number or text, since the tests send both 5 and "6". A null id leaves the member
// out altogether instead of sending "id": null.
json::value eventFrame(json::value id, const char *type = "message.created")
{
    json::object frame{{"type", type}, {"data", json::object{{"conversation_id", "c1"}}}};
    if (!id.is_null())
        frame["id"] = id;
    return frame;
}

// Keeps the local database's worker busy until released (at the latest when it goes), so that
// the writes queued meanwhile wait.
class WorkerHold {
public:
    // The job waits on a shared future, which the lambda can hold as a copy. The gate is declared
    // before the job because members are initialised in declaration order and the job's
    // initialiser already uses it.
    explicit WorkerHold(const LocalDatabaseHandle &handle)
        : m_job(handle.run([opened = m_gate.get_future().share()](SqliteConnection &) { opened.wait(); }))
    {
    }
    ~WorkerHold() { release(); }

    void release()
    {
        // A second call must do nothing: setting the promise twice throws, and the job has been
        // moved away by then. This lets the destructor follow an explicit release.
        if (std::exchange(m_released, true))
            return;
        m_gate.set_value();
        // The gate has to open first, since the job cannot finish before it. Waiting here means
        // the worker has left the lambda when release returns.
        waitForTask(std::move(m_job));
    }

private:
    std::promise<void> m_gate;
    QCoro::Task<> m_job;
    bool m_released = false;
};

// Stops every write of a realtime mark inside its transaction, on the worker, until released (at
// the latest when it goes): the test then knows that the write has started and has not ended.
class MarkHold {
public:
    explicit MarkHold(const LocalDatabaseHandle &handle)
    {
        // The function and the trigger are installed by a job on the database's own connection,
        // because SQLite functions and TEMP triggers belong to a single connection. The state is
        // captured by shared pointer, so it does not depend on this object's lifetime.
        waitForTask(handle.run([state = m_state](SqliteConnection &c) {
            auto *owned = new std::shared_ptr<State>(state);
            // SQLite keeps a raw pointer, so it gets a heap-allocated shared_ptr of its own and
            // deletes it through the last callback. The state therefore lives as long as the
            // function is registered, even after the MarkHold has gone.
            sqlite3_create_function_v2(c.handle(), "hold_mark", 0, SQLITE_UTF8, owned, &MarkHold::call, nullptr, nullptr,
                                       [](void *p) { delete static_cast<std::shared_ptr<State> *>(p); });
            // BEFORE INSERT runs the function while the inserting statement is still open, so the
            // surrounding transaction cannot commit until the gate opens. Being TEMP, the trigger
            // is not written to the database file.
            c.execute("CREATE TEMP TRIGGER hold_mark BEFORE INSERT ON processed_events BEGIN SELECT hold_mark(); END");
        }));
    }
    ~MarkHold() { release(); }

    bool started() const { return m_state->started; }
    // Opens the gate but does not wait for the write to end, unlike WorkerHold. A test that needs
    // the write finished queues a database read behind it. The trigger stays in place, but later
    // inserts pass at once because the gate remains open.
    void release()
    {
        if (!std::exchange(m_released, true))
            m_state->gate.set_value();
    }

private:
    struct State {
        std::promise<void> gate;
        // Initialised from the gate above it, so the order of these two members matters. A shared
        // future can be waited on again for each inserted row, where a plain one could be read
        // once.
        std::shared_future<void> opened = gate.get_future().share();
        // Atomic because the worker sets it while the test thread polls it.
        std::atomic<bool> started = false;
    };
    static void call(sqlite3_context *context, int, sqlite3_value **)
    {
        // The user data is the pointer to the shared_ptr given at registration, hence the two
        // dereferences to reach the state.
        auto &state = **static_cast<std::shared_ptr<State> *>(sqlite3_user_data(context));
        // Set before the wait; set after it, the test could not see that the write had begun until
        // it had already let it go on.
        state.started = true;
        state.opened.wait();
        sqlite3_result_null(context);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    bool m_released = false;
};

// Counts the transactions committed on the local database's connection.
std::shared_ptr<std::atomic<int>> countCommits(const LocalDatabaseHandle &handle)
{
    auto commits = std::make_shared<std::atomic<int>>(0);
    // Waiting for the registration means that commits made after this function returns are counted
    // and earlier ones are not. Tests therefore install their triggers first.
    waitForTask(handle.run([commits](SqliteConnection &c) {
        // The hook runs on whichever thread commits, so the counter is atomic. Returning 0 lets
        // the commit go ahead; any other value would make SQLite turn it into a rollback.
        sqlite3_commit_hook(c.handle(), [](void *count) { ++*static_cast<std::atomic<int> *>(count); return 0; },
                            commits.get());
    }));
    return commits;
}

// A signed-in company user, the fake backend answering tickets, and a client whose reconnect
// timers run on a clock the test moves.
struct Fixture {
    explicit Fixture(BackendProfile profile = BackendProfile::company, RealtimeAudience audience = RealtimeAudience::crm)
        : profile(profile), audience(audience)
    {
        // Both addresses point at the fake backend, which is declared before config and so already
        // exists here. The value config was first given from the environment is replaced.
        config = AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                       backend.wsUrl(QStringLiteral("/api/v1/realtime")), profile);
        store = SecureTokenStore(storage, profile);
        session = companySession(profile);
        // The session must be stored before a client connects, because the client reads the login
        // from the store and gives up when it does not match the scope.
        waitForTask(store.saveSession(session));
        api = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(session->principalNamespace()));
        database = std::make_shared<LocalDatabase>(store, session->principalNamespace());

        // The ticket answer names the socket's address and subprotocol, so the client is led to
        // the /inbox-ws route below. Tests that need a refusal or a delay put their own route over
        // this one before connecting.
        backend.on("POST", QStringLiteral("/api/v1/realtime/ticket"),
                   Response::json(json::object{{"ticket", inboxTicket().toStdString()},
                                               {"url", backend.wsUrl(QStringLiteral("/inbox-ws")).toString().toStdString()},
                                               {"protocol", "zoviri.realtime.v2"}}));
        backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({QStringLiteral("zoviri.realtime.v2")}));
    }

    // Separate from the constructor, so that a test can first change routes, the stored session,
    // the saved cursor or the options. It has to be called before connect(), which uses the client
    // made here.
    void start(RealtimeClientOptions options = {})
    {
        // Replaces any clock the caller set. Together with the zero jitter this makes delays
        // exact: the first retry is due after 1000 ms, not somewhere above it.
        options.clock = clock;
        options.jitter = [] { return 0ms; };
        // A handshake given by the test is kept. The default ignores the ticket answer and leads
        // to the same /inbox-ws route, so room tests can answer the ticket request with an empty
        // data object.
        if (!options.roomHandshake)
            options.roomHandshake = [this](const AppConfig &, const std::optional<json::value> &) {
                RealtimeHandshake h;
                h.url = backend.wsUrl(QStringLiteral("/inbox-ws"));
                h.protocols = {RealtimeHandshake::internalProtocol};
                h.authenticateMessage = json::object{{"type", "authenticate"}, {"ticket", "room"}, {"cursor", 0}};
                return h;
            };
        client = std::make_unique<RealtimeClient>(config, api, store, database, std::move(options));
        // Listening begins before any connect, so the first ready is recorded too. The callback
        // uses this object, which must therefore stay where it is.
        subscription = client->events().listen([this](const RealtimeEvent &e) { events.append(e); });
    }

    // Built anew on each call from the current session and audience. Changing the audience between
    // two connects is how tests ask for a new scope with the same principal.
    RealtimeScope scope() const { return RealtimeScope::of(*session, audience); }
    // Drops the task, so the test goes on while the attempt is still under way. Tests that need
    // the attempt's end call the client directly and wait for its task.
    void connect() { (void)client->connect(scope()); }

    // Connects and answers the authenticate frame with ready, from the newest socket.
    FakeSocket *connectReady(qsizetype sockets = 1, qint64 cursor = 0)
    {
        // The count is the total of sockets since the backend started, not of new ones: the second
        // connection of a test passes 2. Returns null when the socket or its authenticate frame
        // does not come in time, so callers check it before use.
        connect();
        FakeSocket *socket = authenticated(sockets);
        if (socket)
            socket->sendReady(cursor);
        return socket;
    }

    FakeSocket *authenticated(qsizetype sockets)
    {
        if (!backend.waitForWebSockets(sockets))
            return nullptr;
        FakeSocket *socket = backend.lastWebSocket();
        // On the company profile the first text is the authenticate frame. The other profile
        // carries its ticket in the address and sends no such frame, so waiting for a text would
        // fail there.
        const bool needsAuth = profile == BackendProfile::company;
        if (needsAuth && !socket->waitForTexts(1))
            return nullptr;
        return socket;
    }

    QStringList publishedIds() const
    {
        QStringList out;
        // Events without an id appear by their type, which is how "ready" gets into the lists. A
        // resync also has the type "ready", so tests that must tell them apart ask
        // requiresResync() as well.
        for (const auto &e : events)
            out << (e.id().isEmpty() ? e.type() : e.id());
        return out;
    }

    // The order of the members matters: the constructor needs backend and storage ready before its
    // body runs, and destruction goes the other way, so the subscription goes before the list its
    // callback fills.
    BackendProfile profile;
    RealtimeAudience audience;
    FakeBackend backend;
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store;
    AppConfig config = AppConfig::fromEnvironment();
    AuthSessionPtr session;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LocalDatabase> database;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    std::unique_ptr<RealtimeClient> client;
    QList<RealtimeEvent> events;
    rt::Subscription subscription;
};

} // namespace

// Each test builds its own Fixture, so no socket, stored cursor or clock is shared between tests.
// Functions ending in _data fill the table from which Qt Test runs the function of the same name
// once for each row.
class RealtimeClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bufferedEventsArePublishedInIdOrderAfterReady()
    {
        Fixture f;
        f.start();
        f.connect();
        FakeSocket *socket = f.authenticated(1);
        QVERIFY(socket);
        // The offer is the protocol named in the ticket answer.
        QCOMPARE(socket->upgrade().offeredSubprotocols, QStringList{QStringLiteral("zoviri.realtime.v2")});
        const json::value auth = *socket->textJson(0);
        // Compared as text, so the order of the members counts too. The cursor is 0 because this
        // database has stored no event yet.
        QCOMPARE(json::serialize(auth), json::serialize(json::object{
                                            {"type", "authenticate"}, {"ticket", inboxTicket().toStdString()}, {"cursor", 0}}));
        const vudar::testing::RecordedRequest ticket = f.backend.requestsTo(QStringLiteral("/api/v1/realtime/ticket")).value(0);
        // The body has one member, the device id of the session.
        QCOMPARE(json::serialize(*ticket.json()), json::serialize(json::object{{"presence_session_id", deviceId.toStdString()}}));

        // Sent before ready and out of order, so they are held back. Ids sort by number whether
        // they came as number or text: 7, 5, "6" become 5, 6, 7. The id "abc" has no number and
        // follows them, and the pong is not published.
        socket->sendFrames({eventFrame(7), eventFrame(5), eventFrame("6"), eventFrame("abc"), json::object{{"type", "pong"}}});
        socket->sendReady(3);
        QTRY_COMPARE(f.events.size(), 5);
        QCOMPARE(f.publishedIds(), (QStringList{"5", "6", "7", "abc", "ready"}));
        QCOMPARE(f.events.at(0).conversationId(), QStringLiteral("c1"));
        QVERIFY(f.client->hasLiveInboxConnection());
        // The stored cursor is the highest numeric id published, 7, and not the 3 that ready
        // carried; "abc" leaves it alone.
        QCOMPARE(waitForTask(f.database->readEventCursor()), qint64(7));

        // After ready an event no longer waits for others to be sorted; it is the sixth one
        // published.
        socket->sendJson(eventFrame(8));
        QTRY_COMPARE(f.events.size(), 6);
        QCOMPARE(f.events.last().id(), QStringLiteral("8"));
    }

    void replayResumesFromTheCursorAndSkipsSeenEvents()
    {
        Fixture f;
        f.start();
        FakeSocket *first = f.connectReady();
        QVERIFY(first);
        first->sendFrames({eventFrame(10), eventFrame("x-1")});
        // Ready comes first here because it was sent before the two events: ready, 10, x-1 make
        // three.
        QTRY_COMPARE(f.events.size(), 3);
        QTRY_COMPARE(waitForTask(f.database->readEventCursor()), qint64(10));

        first->drop();
        QTRY_VERIFY(!f.client->hasLiveInboxConnection());
        // The timer must be pending before the clock moves. Advancing earlier would use up the
        // second before the retry was scheduled, and the second socket would not come.
        QTRY_COMPARE(f.clock->pendingTimers(), 1);
        f.clock->advance(1s);

        FakeSocket *second = f.authenticated(2);
        QVERIFY(second && second != first);
        // The cursor sent with the new connection is the one stored from the first.
        QCOMPARE(second->textJson(0)->at("cursor").as_int64(), 10);
        // The server replays from the cursor, the boundary event included.
        second->sendFrames({eventFrame(10), eventFrame("x-1"), eventFrame(11)});
        second->sendReady(10);
        // Of the three replayed frames one is new, so the total is 3 + 1 + 1 for the second ready.
        // The cursor could explain why 10 is skipped, but "x-1" has no number and is recognised by
        // its stored mark.
        QTRY_COMPARE(f.events.size(), 5);
        QCOMPARE(f.publishedIds(), (QStringList{"ready", "10", "x-1", "11", "ready"}));
        QCOMPARE(waitForTask(f.database->readEventCursor()), qint64(11));
    }

    void listenersHearOfAnEventOnceItsCursorIsStored()
    {
        Fixture f;
        f.start();
        // Started inside the listener and awaited later, since the listener itself must not block.
        // The read is requested at the moment of publishing, so a cursor written afterwards could
        // not be relied on to show up in it.
        std::optional<QCoro::Task<qint64>> cursorSeen;
        const rt::Subscription reader = f.client->events().listen([&f, &cursorSeen](const RealtimeEvent &e) {
            // The ready event reaches this listener too and has no id, so it does not start a
            // read.
            if (e.id() == u"12")
                cursorSeen.emplace(f.database->readEventCursor());
        });
        FakeSocket *socket = f.connectReady();
        QVERIFY(socket);
        socket->sendJson(eventFrame(12));
        QTRY_VERIFY(cursorSeen.has_value());
        QCOMPARE(waitForTask(std::move(*cursorSeen)), qint64(12));
    }

    // The frames buffered before ready are one batch: one transaction holds their marks and the
    // cursor, and they are published in order once it is committed. A mark refused on its own
    // ends the batch there; a refused cursor keeps none of it. The replay brings what was not kept.
    void bufferedEventsShareOneTransaction_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("published"); // on the first connection
        QTest::addColumn<qint64>("cursor");
        QTest::addColumn<int>("marks");
        QTest::addColumn<int>("commits");
        // Four events give four marks, but one commit. The cursor ends at 7, the highest number.
        QTest::newRow("all stored") << "" << QStringList{"5", "6", "7", "abc", "ready"} << qint64(7) << 4 << 1;
        // ABORT undoes the refused insert and leaves the transaction open, so event 5, stored
        // before it, can still be committed: one mark, cursor 5, one commit. Events 7 and abc are
        // not tried past the gap, and a resync takes their place.
        QTest::newRow("a mark refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON processed_events WHEN NEW.event_id = '6' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END"
            << QStringList{"5", "resync"} << qint64(5) << 1 << 1;
        // The marks go in, but without the cursor the transaction is not committed, so no event is
        // published and the count of commits stays 0.
        QTest::newRow("the cursor refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON app_state BEGIN SELECT RAISE(ABORT, 'refused'); END"
            << QStringList{"resync"} << qint64(0) << 0 << 0;
    }
    void bufferedEventsShareOneTransaction()
    {
        QFETCH(QString, refusal);
        QFETCH(QStringList, published);
        QFETCH(qint64, cursor);
        QFETCH(int, marks);
        QFETCH(int, commits);
        Fixture f;
        f.start();
        // The handle runs statements on the database the client uses, so triggers made here act on
        // the client's own writes.
        const LocalDatabaseHandle handle = waitForTask(f.database->database());
        auto exec = [&handle](std::string sql) { waitForTask(handle.run([sql](SqliteConnection &c) { c.execute(sql); })); };
        auto count = [&handle](std::string sql) { return waitForTask(handle.run([sql](SqliteConnection &c) { return c.queryInt(sql); })); };
        if (!refusal.isEmpty())
            exec(refusal.toStdString());
        // Counting starts after the trigger was created, so that statement's own commit is not in
        // the figure.
        const auto committed = countCommits(handle);
        auto names = [&f] {
            QStringList out;
            // The resync is tested first because its type is also "ready" and its id is empty; it
            // would otherwise look like an ordinary ready.
            for (const auto &e : f.events)
                out << (e.requiresResync() ? QStringLiteral("resync") : e.id().isEmpty() ? e.type() : e.id());
            return out;
        };

        f.connect();
        FakeSocket *first = f.authenticated(1);
        QVERIFY(first);
        const QList<json::value> frames{eventFrame(7), eventFrame(5), eventFrame("6"), eventFrame("abc")};
        first->sendFrames(frames);
        first->sendReady(0);
        QTRY_COMPARE(f.events.size(), published.size());
        QCOMPARE(names(), published);
        // Read before the reconnect below, so it covers the first batch alone.
        QCOMPARE(committed->load(), commits);
        QCOMPARE(waitForTask(f.database->readEventCursor()), cursor);
        QCOMPARE(count("SELECT COUNT(*) FROM processed_events"), marks);
        if (refusal.isEmpty()) {
            QVERIFY(f.client->hasLiveInboxConnection());
            return;
        }

        QVERIFY(first->waitForDisconnected());
        // Removed while the client is waiting for its retry, so the replay on the second socket
        // can be stored.
        exec("DROP TRIGGER refuse");
        QTRY_COMPARE(f.clock->pendingTimers(), 1);
        f.clock->advance(1s);
        FakeSocket *second = f.authenticated(2);
        QVERIFY(second && second != first);
        // The client asks to resume from what was really stored: 5 when the mark of 6 was refused,
        // 0 when the cursor was.
        QCOMPARE(second->textJson(0)->at("cursor").as_int64(), cursor);
        second->sendFrames(frames);
        second->sendReady(cursor);
        // With the mark of 6 refused: 2 events so far, plus the 5 of a full delivery, minus the 1
        // already kept, makes 6. With the cursor refused: 1 + 5 - 0, also 6.
        QTRY_COMPARE(f.events.size(), published.size() + 5 - marks);
        // Skips as many names as there were marks: with one mark, "5" was delivered earlier and
        // the rest is "6", "7", "abc", "ready".
        QCOMPARE(names().mid(published.size()), (QStringList{"5", "6", "7", "abc", "ready"}.mid(marks)));
        QCOMPARE(waitForTask(f.database->readEventCursor()), qint64(7));
        // Both refusals end in the same state as a batch that was stored at once: four marks, none
        // doubled.
        QCOMPARE(count("SELECT COUNT(*) FROM processed_events"), 4);
    }

    // Events that arrive while the store is busy wait for it together: a burst is stored in far
    // fewer transactions than events, and published in arrival order.
    void aBurstAfterReadySharesTransactions()
    {
        Fixture f;
        f.start();
        // Its change frames are published as they arrive: a marker that the frames before it
        // were handled.
        f.client->setPersonalZaloSubscription(&f, true);
        FakeSocket *socket = f.connectReady();
        QVERIFY(socket);
        // The authenticate frame and the subscribe frame. Once the second has arrived, the marker
        // sent below counts as wanted.
        QVERIFY(socket->waitForTexts(2));
        QTRY_COMPARE(f.events.size(), 1);
        const LocalDatabaseHandle handle = waitForTask(f.database->database());
        const auto committed = countCommits(handle);

        // Taken after ready and after the counter's registration, both of which need the worker.
        // From here the writes of the burst queue up behind the hold.
        WorkerHold hold(handle);
        QList<json::value> frames;
        QStringList ids;
        for (int id = 20; id < 30; ++id) {
            frames << eventFrame(id);
            ids << QString::number(id);
        }
        frames << json::object{{"type", "personal_zalo_changed"}};
        socket->sendFrames(frames);
        // Ready and the marker. The marker is sent last but published while the ten events still
        // wait for the store, which shows that the client has read the whole burst.
        QTRY_COMPARE(f.events.size(), 2);
        hold.release();
        // Two earlier events plus the ten of the burst, whose ids follow in the order 20 to 29.
        QTRY_COMPARE(f.events.size(), 12);
        QCOMPARE(f.publishedIds().mid(2), ids);
        // The write that was waiting for the store when the burst came, and one for the rest.
        QVERIFY(committed->load() >= 1 && committed->load() <= 2);
        // The last of the ten ids, so the shared transaction moved the cursor to its end.
        QCOMPARE(waitForTask(f.database->readEventCursor()), qint64(29));
    }

    // Frames of one burst, of types that change from one frame to the next and back, each keep
    // their own type and their own payload, a frame as large as the limit allows included.
    void eachFrameOfABurstKeepsItsTypeAndPayload()
    {
        Fixture f;
        f.start();
        FakeSocket *socket = f.connectReady();
        QVERIFY(socket);
        const std::string text(200000, 'x');
        json::object large{{"type", "message.created"}, {"id", 34}, {"data", json::object{{"text", text}}}};
        // Neighbouring frames switch between types, one type is the number 5, one differs from an
        // earlier type just in its capitals, and one has a null type with the name under "event".
        // A type carried over from the frame before would show in the list below.
        socket->sendFrames({eventFrame(30), eventFrame(31, "lead.updated"), eventFrame(32, "lead.updated"),
                            json::object{{"type", 5}, {"id", 33}}, large, eventFrame(35, "Lead.Updated"),
                            json::object{{"event", "customer.updated"}, {"id", 36}, {"type", nullptr}}, eventFrame(37)});
        QTRY_COMPARE(f.events.size(), 9);
        QStringList types;
        for (const RealtimeEvent &event : f.events.mid(1))
            types << event.type();
        // The number 5 becomes the text "5", capitals are kept, and "event" is used where type is
        // null.
        QCOMPARE(types, (QStringList{"message.created", "lead.updated", "lead.updated", "5", "message.created",
                                     "Lead.Updated", "customer.updated", "message.created"}));
        QCOMPARE(f.publishedIds().mid(1), (QStringList{"30", "31", "32", "33", "34", "35", "36", "37"}));
        // Index 0 is ready, so index 5 is id 34. The payload is the data object's members with the
        // frame's id put beside them.
        QCOMPARE(f.events.at(5).payload(), (json::object{{"id", 34}, {"text", text}}));
        QCOMPARE(f.events.at(8).payload(), (json::object{{"id", 37}, {"conversation_id", "c1"}}));
    }

    // A failed write publishes a resync instead of the event and keeps neither the mark nor the
    // cursor, so the replay after the reconnect delivers the event.
    void aFailedWriteResyncsAndTheEventComesAgain()
    {
        Fixture f;
        f.start();
        const LocalDatabaseHandle handle = waitForTask(f.database->database());
        auto exec = [&handle](std::string sql) { waitForTask(handle.run([sql](SqliteConnection &c) { c.execute(sql); })); };
        // Blocks the cursor's table and not the marks, so a mark left behind would show that the
        // two were not written together. It is in place before the connection opens; the ready
        // with cursor 0 is still published.
        exec("CREATE TRIGGER refuse_cursor BEFORE INSERT ON app_state BEGIN SELECT RAISE(ABORT, 'refused'); END");
        FakeSocket *first = f.connectReady();
        QVERIFY(first);
        first->sendJson(eventFrame(12));
        QTRY_COMPARE(f.events.size(), 2);
        // Two events named "ready": the second is the resync that stands in for event 12, as the
        // next check shows.
        QCOMPARE(f.publishedIds(), (QStringList{"ready", "ready"}));
        QVERIFY(f.events.last().requiresResync());
        QTRY_VERIFY(!f.client->hasLiveInboxConnection());

        exec("DROP TRIGGER refuse_cursor");
        QTRY_COMPARE(f.clock->pendingTimers(), 1);
        f.clock->advance(1s);
        FakeSocket *second = f.authenticated(2);
        QVERIFY(second && second != first);
        // Nothing of the failed write was kept, so the client resumes from 0 and the backend sends
        // 12 again.
        QCOMPARE(second->textJson(0)->at("cursor").as_int64(), 0);
        second->sendFrames({eventFrame(12)});
        second->sendReady(0);
        QTRY_COMPARE(f.events.size(), 4);
        // The event passes as new on the second connection, which it could not do if its mark had
        // stayed.
        QCOMPARE(f.publishedIds().mid(2), (QStringList{"12", "ready"}));
        QCOMPARE(waitForTask(f.database->readEventCursor()), qint64(12));
    }

    // The connection ends while an event's mark and cursor are being written. Once written, no
    // later connection delivers the event again (the server resumes after it, and a resent copy
    // is a duplicate), so the listeners still get it, unless they now belong to someone else.
    void eventRecordedAsItsConnectionEndsStillReachesListeners_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("published"); // after the marker: the event, a resync, or nothing
        QTest::newRow("abrupt drop") << "drop" << "12";
        QTest::newRow("clean close") << "close" << "12";
        QTest::newRow("disconnect, then connect") << "disconnect" << "12";
        QTest::newRow("new scope, same principal") << "scope" << "12";
        QTest::newRow("another principal") << "principal" << "";
        // The write runs out of time after the connection ended, and lands later all the same.
        QTest::newRow("disconnect, the write outliving its limit") << "slow write" << "resync";
    }
    void eventRecordedAsItsConnectionEndsStillReachesListeners()
    {
        QFETCH(QString, ending);
        QFETCH(QString, published);
        Fixture f;
        RealtimeClientOptions options;
        // Short enough to pass while QTRY_COMPARE below is still polling. The test does not move
        // the manual clock for it.
        if (ending == u"slow write")
            options.storageTimeout = 2s;
        f.start(options);
        FakeSocket *first = f.connectReady();
        QVERIFY(first);
        QTRY_COMPARE(f.events.size(), 1);

        // Installed after ready was published, so the next mark written is that of event 12.
        MarkHold hold(waitForTask(f.database->database()));
        first->sendFrames({eventFrame(12)});
        // Makes sure that the connection ends in the middle of the write and not before it; ending
        // earlier would test a lost event instead.
        QTRY_VERIFY(hold.started());

        if (ending == u"drop" || ending == u"close") {
            if (ending == u"drop")
                first->drop();
            else
                first->close();
            // The loss has been noticed and a retry is scheduled, but the clock is left alone
            // until the write has landed, so that the retry reads the new cursor.
            QTRY_COMPARE(f.clock->pendingTimers(), 1);
        } else if (ending == u"disconnect") {
            // Completes although the write is still held: the gate opens further down.
            waitForTask(f.client->disconnect());
        } else if (ending == u"slow write") {
            // Ends the connection at once, before the write's limit can pass.
            QCoro::Task<> stopping = f.client->disconnect();
            // With the write still held, its limit passes and a resync is published in place of
            // event 12.
            QTRY_COMPARE(f.events.size(), 2);
            QVERIFY(f.events.last().requiresResync());
            waitForTask(std::move(stopping));
        } else if (ending == u"scope") {
            // The principal stays the same, so the event still belongs to the listeners although
            // the first socket is replaced.
            f.audience = RealtimeAudience::crmAndRoom;
            f.connect();
        } else {
            // User 8 instead of 7 in the same workspace: the listeners now belong to a different
            // principal, and event 12 must not reach them.
            RealtimeScope other = f.scope();
            other.principal = QStringLiteral("erp-vxrp|1|8");
            (void)f.client->connect(other);
        }
        QVERIFY(first->waitForDisconnected());
        // Opened only once the first socket is gone, so the write finishes after its connection in
        // every row.
        hold.release();
        // Queued behind the event's write, and resumed after it.
        QCOMPARE(waitForTask(f.database->readEventCursor()), qint64(12));

        if (published.isEmpty()) {
            // The event was stored, as the cursor 12 shows, but not published. There is no second
            // socket to look at in this row.
            QCOMPARE(f.publishedIds(), QStringList{"ready"});
            return;
        }
        // Each ending needs its own way to the second socket: a lost connection has a timer to
        // fire, a disconnected client has to be asked again, and the new scope has already started
        // connecting.
        if (ending == u"drop" || ending == u"close")
            f.clock->advance(1s);
        else if (ending == u"disconnect" || ending == u"slow write")
            f.connect();
        FakeSocket *second = f.authenticated(2);
        QVERIFY(second && second != first);
        QCOMPARE(second->textJson(0)->at("cursor").as_int64(), 12);
        // The resent copy carries the id of a stored mark, so it adds nothing: the third event is
        // the second ready.
        second->sendFrames({eventFrame(12)});
        second->sendReady(12);
        QTRY_COMPARE(f.events.size(), 3);
        QCOMPARE(f.publishedIds(), (QStringList{"ready", published == u"12" ? "12" : "ready", "ready"}));
        QCOMPARE(f.events.at(1).requiresResync(), published == u"resync");
    }

    void readyRefusals_data()
    {
        QTest::addColumn<QString>("firstReady");  // "" to skip a valid first ready
        QTest::addColumn<QString>("secondFrame"); // the frame that must lose the connection
        QTest::addColumn<bool>("beforeAuthenticate");

        QTest::newRow("second ready") << R"({"type":"ready","cursor":0})" << R"({"type":"ready","cursor":1})" << false;
        // The socket must not be treated as ready while the client has not yet sent its ticket.
        QTest::newRow("ready before authenticate") << "" << R"({"type":"ready","cursor":0})" << true;
        QTest::newRow("negative cursor") << "" << R"({"type":"ready","cursor":-1})" << false;
        // One more than 9007199254740991, the largest integer up to which a double holds every
        // whole number exactly.
        QTest::newRow("cursor 2^53") << "" << R"({"type":"ready","cursor":9007199254740992})" << false;
        QTest::newRow("cursor as text") << "" << R"({"type":"ready","cursor":"0"})" << false;
        // Equal to 1 in value, but a JSON real and not an integer, so it is refused.
        QTest::newRow("cursor as real") << "" << R"({"type":"ready","cursor":1.0})" << false;
        QTest::newRow("no cursor") << "" << R"({"type":"ready"})" << false;
    }
    void readyRefusals()
    {
        QFETCH(QString, firstReady);
        QFETCH(QString, secondFrame);
        QFETCH(bool, beforeAuthenticate);

        Fixture f;
        // The queued answer serves the first upgrade. The route from the fixture stays behind it
        // and accepts the second one at the end of the test.
        if (beforeAuthenticate) {
            // Hold the client's session read between open and authenticate, and send ready meanwhile.
            f.backend.queueWebSocket(QStringLiteral("/inbox-ws"),
                                  WebSocketAnswer::accept({QStringLiteral("zoviri.realtime.v2")}).withOnOpen([&](FakeSocket *s) {
                                      f.storage->setStalled(true);
                                      s->sendText(secondFrame);
                                  }));
        }
        f.start();
        f.connect();
        QVERIFY(f.backend.waitForWebSockets(1));
        FakeSocket *socket = f.backend.lastWebSocket();
        if (beforeAuthenticate) {
            // The client drops the socket while its session read is still stalled, so it does not
            // need that read to notice the early ready.
            QVERIFY(socket->waitForDisconnected());
            // Switched off before the held reads are released, so that they and later reads go
            // through.
            f.storage->setStalled(false);
            f.storage->releaseAll();
            // Joins the attempt, still held at its session read, and waits for it to give up.
            waitForTask(f.client->connect(f.scope()));
        } else {
            // Waits for the authenticate frame, so that what is refused next is the ready's
            // content or its repetition, not its timing.
            QVERIFY(socket->waitForTexts(1));
            if (!firstReady.isEmpty()) {
                socket->sendText(firstReady);
                QTRY_VERIFY(f.client->hasLiveInboxConnection());
            }
            socket->sendText(secondFrame);
            QVERIFY(socket->waitForDisconnected());
        }
        QTRY_COMPARE(f.clock->pendingTimers(), 1);
        QVERIFY(!f.client->hasLiveInboxConnection());
        // Just the valid first ready was published. Neither the refused frame nor the loss of the
        // connection adds an event.
        QCOMPARE(f.events.size(), firstReady.isEmpty() ? 0 : 1);
        // No authenticate frame was sent after the early ready, even once the session read was let
        // go.
        QCOMPARE(socket->texts().size(), beforeAuthenticate ? 0 : 1);

        // A refusal is not final: the second socket is opened after the usual first delay and
        // becomes ready.
        f.clock->advance(1s);
        FakeSocket *next = f.authenticated(2);
        QVERIFY(next);
        next->sendReady();
        QTRY_VERIFY(f.client->hasLiveInboxConnection());
    }

    void badFramesLoseTheConnection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("binary") << "binary";
        QTest::newRow("not JSON") << "garbage";
        QTest::newRow("JSON list") << "list";
        QTest::newRow("frame over the limit") << "huge";
        QTest::newRow("2049 frames before ready") << "many";
        QTest::newRow("buffer over its size") << "big";
        QTest::newRow("malformed event after ready") << "malformed";
        QTest::newRow("local database refusing after ready") << "store";
    }
    void badFramesLoseTheConnection()
    {
        QFETCH(QString, kind);
        Fixture f;
        f.start();
        f.connect();
        FakeSocket *socket = f.authenticated(1);
        QVERIFY(socket);
        if (kind == u"binary") {
            socket->sendBinary("\x01\x02");
        } else if (kind == u"garbage") {
            socket->sendText(QStringLiteral("{not json"));
        } else if (kind == u"list") {
            socket->sendText(QStringLiteral("[1,2]"));
        } else if (kind == u"huge") {
            // The text alone is as long as the limit, so the members around it push the frame
            // over.
            json::object frame{{"type", "message.created"}, {"text", std::string(RealtimeClient::maxFrameLength, 'a')}};
            socket->sendJson(frame);
        } else if (kind == u"many") {
            // One frame more than the buffer holds. The ready after it must not rescue the
            // connection.
            for (int i = 0; i < RealtimeClient::maxBufferedFrames + 1; ++i)
                socket->sendJson(eventFrame(i + 1));
            socket->sendReady();
        } else if (kind == u"big") {
            // Three frames of 800000 characters, 2.4 million in all: far from the limit on the
            // number of frames, so it is the buffer's size that is exceeded.
            for (int i = 0; i < 3; ++i)
                socket->sendJson(json::object{{"type", "message.created"}, {"text", std::string(800000, 'b')}});
            socket->sendReady();
        } else if (kind == u"malformed") {
            // The data member is a list where an object is expected. The sound event 5 behind it
            // must not be published, because its cursor would step over the broken one.
            socket->sendReady();
            socket->sendText(QString::fromUtf8(R"({"type":"message.created","id":4,"data":[1]})"));
            socket->sendJson(eventFrame(5));
        } else if (kind == u"store") {
            socket->sendReady();
            // Ready has to be out before the database is closed, so the failure falls on the
            // events and not on the handshake.
            QTRY_COMPARE(f.events.size(), 1);
            // Reopened only for the principal it belongs to, so every later operation fails.
            waitForTask(f.database->close());
            json::object map = f.session->toJson();
            map["user"].as_object()["id"] = 8;
            waitForTask(f.store.saveSession(AuthSession::fromJson(map)));
            socket->sendJson(eventFrame(4));
            socket->sendJson(eventFrame(5));
        }
        // The client has to end the connection itself; the backend does not close it in any of
        // these rows.
        QVERIFY(socket->waitForDisconnected(10s));
        QTRY_COMPARE(f.clock->pendingTimers(), 1);
        QVERIFY(!f.client->hasLiveInboxConnection());
        // Before ready the listeners have heard nothing, so a bad frame passes without an event.
        // After it, an event may have been missed, and a resync tells them so.
        if (kind == u"malformed" || kind == u"store") {
            // Listeners reload everything; nothing after the bad event is published on that connection.
            QTRY_COMPARE(f.events.size(), 2);
            QCOMPARE(f.events.at(0).type(), QStringLiteral("ready"));
            QVERIFY(!f.events.at(0).requiresResync());
            QVERIFY(f.events.at(1).requiresResync());
        } else {
            QCOMPARE(f.events.size(), 0);
        }
    }

    void backoffDelays_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("jitter");
        QTest::addColumn<int>("delay");
        QTest::newRow("first") << 0 << 0 << 1000;
        QTest::newRow("below zero") << -3 << 0 << 1000;
        // Attempt number 4 gives 2^4 = 16 seconds, and the 749 ms of jitter come on top: 16749.
        QTest::newRow("fifth") << 4 << 749 << 16749;
        QTest::newRow("sixth") << 5 << 0 << 32000;
        // 2^6 would be 64 seconds, so this is the first row where the cap of 60 seconds applies.
        // The row below shows that jitter is added after the cap: 60010.
        QTest::newRow("seventh") << 6 << 0 << 60000;
        QTest::newRow("many") << 40 << 10 << 60010;
    }
    void backoffDelays()
    {
        QFETCH(int, attempts);
        QFETCH(int, jitter);
        QFETCH(int, delay);
        QCOMPARE(RealtimeClient::backoffDelay(attempts, std::chrono::milliseconds(jitter)).count(), delay);
    }

    void reconnectsWithBackoffAndResetsAfterReady()
    {
        Fixture f;
        // Replaces the fixture's ticket answer with a failure, so each attempt ends before a
        // socket is opened.
        f.backend.on("POST", QStringLiteral("/api/v1/realtime/ticket"), Response::json(json::object{{"error", "busy"}}, 503));
        f.start();
        f.connect();
        QVERIFY(f.backend.waitForRequests(1));
        QTRY_COMPARE(f.clock->pendingTimers(), 1);
        // The wait doubles from one second and stays at 60 after the sixth retry.
        const QList<int> seconds{1, 2, 4, 8, 16, 32, 60, 60};
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            const qsizetype before = f.backend.requestCount();
            // One millisecond short of the delay: the timer must still be pending and no request
            // sent. The single millisecond below then fires it.
            f.clock->advance(std::chrono::milliseconds(seconds[i] * 1000 - 1));
            QCOMPARE(f.clock->pendingTimers(), 1);
            QCOMPARE(f.backend.requestCount(), before);
            f.clock->advance(1ms);
            QVERIFY(f.backend.waitForRequests(before + 1));
            QTRY_COMPARE(f.clock->pendingTimers(), 1);
            // The first attempt has already failed before the loop, so after the retry at i = 0
            // the count is 2, and after the last one it is 9.
            QCOMPARE(f.client->attempts(), int(i) + 2);
        }

        // The next attempt succeeds; after ready a loss waits a second again.
        f.backend.clearRoutes();
        Fixture *fx = &f;
        f.backend.on("POST", QStringLiteral("/api/v1/realtime/ticket"),
                     Response::json(json::object{{"ticket", inboxTicket().toStdString()},
                                                 {"url", fx->backend.wsUrl(QStringLiteral("/inbox-ws")).toString().toStdString()},
                                                 {"protocol", "zoviri.realtime.v2"}}));
        f.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({QStringLiteral("zoviri.realtime.v2")}));
        // The timer left over from the loop was set at the cap, so a full minute is needed to fire
        // it.
        f.clock->advance(60s);
        FakeSocket *socket = f.authenticated(1);
        QVERIFY(socket);
        socket->sendReady();
        QTRY_VERIFY(f.client->hasLiveInboxConnection());
        // Ready sets the count back to 0, so the loss below waits 1 second and not 60.
        QCOMPARE(f.client->attempts(), 0);
        socket->drop();
        QTRY_COMPARE(f.clock->pendingTimers(), 1);
        f.clock->advance(999ms);
        QCOMPARE(f.clock->pendingTimers(), 1);
        f.clock->advance(1ms);
        QVERIFY(f.backend.waitForWebSockets(2));
    }

    void repeatedConnectMakesOneAttempt()
    {
        Fixture f;
        // Keeps the first ticket request unanswered, so the calls below meet an attempt that is
        // still running.
        auto held = f.backend.hold("POST", QStringLiteral("/api/v1/realtime/ticket"));
        f.start();
        f.connect();
        QVERIFY(held->waitForRequest());
        // The same scope again: the calls join the running attempt, and no further ticket is asked
        // for.
        f.connect();
        f.connect();

        // Another owner starts afresh; the answer to the first attempt is then of no use.
        f.audience = RealtimeAudience::crmAndRoom;
        f.connect();
        // The second request comes from the new scope and is answered by the fixture's route while
        // the first is still held.
        QVERIFY(f.backend.waitForRequests(2));
        FakeSocket *socket = f.authenticated(1);
        QVERIFY(socket);
        // The answer for the replaced attempt arrives late, with a ticket that would work. It must
        // not open a second socket, as the counts below show.
        held->respond(Response::json(json::object{{"ticket", inboxTicket().toStdString()},
                                                  {"url", f.backend.wsUrl(QStringLiteral("/inbox-ws")).toString().toStdString()},
                                                  {"protocol", "zoviri.realtime.v2"}}));
        socket->sendReady();
        QTRY_VERIFY(f.client->hasLiveInboxConnection());
        // With a live connection for the same scope there is nothing to do: still two tickets, one
        // upgrade and no timer.
        f.connect();
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/v1/realtime/ticket")).size(), 2);
        QCOMPARE(f.backend.webSocketUpgrades().size(), 1);
        QCOMPARE(f.clock->pendingTimers(), 0);

        // A new owner while connected: the old socket goes, a new one comes.
        f.audience = RealtimeAudience::crm;
        f.connect();
        QVERIFY(socket->waitForDisconnected());
        QVERIFY(f.authenticated(2));
        QCOMPARE(f.backend.webSocketUpgrades().size(), 2);
    }

    void sessionChangedDuringTheAttemptEndsIt_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");
        // A second device id in otherwise the same login, so the principal does not change and the
        // attempt has to end because of the device.
        QTest::newRow("other device") << "device_id" << "0f2b8c4e-1a2b-4c3d-8e9f-0a1b2c3d4e5f";
        QTest::newRow("new credential generation") << "session_generation" << "g-2";
        QTest::newRow("signed out") << "" << "";
    }
    void sessionChangedDuringTheAttemptEndsIt()
    {
        QFETCH(QString, member);
        QFETCH(QString, value);
        Fixture f;
        auto held = f.backend.hold("POST", QStringLiteral("/api/v1/realtime/ticket"));
        f.start();
        // The task is kept here, since the test must know when the attempt has ended and not
        // merely that no socket has come yet.
        QCoro::Task<> attempt = f.client->connect(f.scope());
        QVERIFY(held->waitForRequest());
        if (member.isEmpty()) {
            // Removes the stored value directly, so the client gets no notice and has to find out
            // from its next read.
            f.storage->removeValue(f.store.profileKey(SecureTokenStore::sessionKey));
        } else {
            json::object map = f.session->toJson();
            map[member.toStdString()] = value.toStdString();
            waitForTask(f.store.saveSession(AuthSession::fromJson(map)));
        }
        // A usable answer, so the one reason for not opening a socket is the session that changed
        // meanwhile.
        held->respond(Response::json(json::object{{"ticket", inboxTicket().toStdString()},
                                                  {"url", f.backend.wsUrl(QStringLiteral("/inbox-ws")).toString().toStdString()},
                                                  {"protocol", "zoviri.realtime.v2"}}));
        waitForTask(std::move(attempt));
        QCOMPARE(f.backend.webSocketUpgrades().size(), 0);
        // The REST client may refuse the answer itself, which schedules a retry; that retry, like
        // any later connect for the old owner, ends before asking for a ticket.
        f.clock->advance(60s);
        waitForTask(f.client->connect(f.scope()));
        // Still the one request that was held: neither the retry nor the new connect asked for a
        // ticket.
        QCOMPARE(f.backend.requestCount(), 1);
        QCOMPARE(f.backend.webSocketUpgrades().size(), 0);
        QCOMPARE(f.clock->pendingTimers(), 0);
    }

    void noTicketIsSentForALoginThatChangedWhileTheSocketOpened()
    {
        Fixture f;
        // The callback saves the new generation when the socket opens, after the ticket was issued
        // and before it is sent. The client has to read the login again at that point.
        f.backend.queueWebSocket(QStringLiteral("/inbox-ws"),
                                 WebSocketAnswer::accept({QStringLiteral("zoviri.realtime.v2")}).withOnOpen([&](FakeSocket *) {
                                     json::object map = f.session->toJson();
                                     map["session_generation"] = "g-2";
                                     waitForTask(f.store.saveSession(AuthSession::fromJson(map)));
                                 }));
        f.start();
        // Waits for the whole attempt, so that the missing authenticate frame below is final and
        // not just late.
        waitForTask(f.client->connect(f.scope()));
        FakeSocket *socket = f.backend.lastWebSocket();
        QVERIFY(socket);
        QVERIFY(socket->waitForDisconnected());
        QVERIFY(socket->texts().isEmpty());
        QVERIFY(!f.client->hasLiveInboxConnection());
        // A login that has changed is no passing failure, so no retry is scheduled, unlike after a
        // dropped socket.
        QCOMPARE(f.clock->pendingTimers(), 0);
        QCOMPARE(f.backend.webSocketUpgrades().size(), 1);
    }

    void roomSocketWithoutSubprotocolIsRetried()
    {
        Fixture f(BackendProfile::company, RealtimeAudience::room);
        f.backend.on("POST", QStringLiteral("/api/v1/internal/realtime/ticket"),
                     Response::json(json::object{{"ok", true}, {"data", json::object{}}}));
        // Queued answers go first: the first upgrade is accepted without choosing a subprotocol,
        // and later ones get the right one from the route.
        f.backend.queueWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({}));
        f.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({RealtimeHandshake::internalProtocol}));
        f.start();
        f.connect();
        QVERIFY(f.backend.waitForWebSockets(1));
        FakeSocket *bare = f.backend.lastWebSocket();
        QCOMPARE(bare->upgrade().offeredSubprotocols, QStringList{RealtimeHandshake::internalProtocol});
        QCOMPARE(bare->upgrade().request.method, QByteArray("GET"));
        QVERIFY(bare->waitForDisconnected());
        // The ticket is not sent on a socket that did not agree to the protocol.
        QVERIFY(bare->texts().isEmpty());
        QTRY_COMPARE(f.clock->pendingTimers(), 1);

        const vudar::testing::RecordedRequest ticket = f.backend.requestsTo(QStringLiteral("/api/v1/internal/realtime/ticket")).value(0);
        // The room's ticket request names the device in a header and has an empty body, where the
        // inbox puts it in the JSON body.
        QCOMPARE(ticket.header("X-VUR-Device"), deviceId.toUtf8());
        QVERIFY(ticket.body.isEmpty());

        f.clock->advance(1s);
        FakeSocket *socket = f.authenticated(2);
        QVERIFY(socket);
        QCOMPARE(socket->subprotocol(), RealtimeHandshake::internalProtocol);
        // Only the bare member makes the room ready; a second ready is ignored, other types too.
        socket->sendFrames({json::object{{"type", "internal.room.ready"}, {"x", 1}}, eventFrame(3),
                            json::object{{"type", "internal.room.ready"}}, json::object{{"type", "internal.room.ready"}},
                            json::object{{"type", "internal.room.updated"}, {"revision", "12"}}});
        QTRY_COMPARE(f.events.size(), 2);
        QCOMPARE(f.publishedIds(), (QStringList{"internal.room.ready", "internal.room.updated"}));
        // A ready room does not count as a live inbox, and the ignored frames did not cost the
        // connection.
        QVERIFY(!f.client->hasLiveInboxConnection());
        QVERIFY(socket->isConnected());
    }

    void roomUpgradeFollowsNoRedirect()
    {
        Fixture f(BackendProfile::company, RealtimeAudience::room);
        f.backend.on("POST", QStringLiteral("/api/v1/internal/realtime/ticket"),
                     Response::json(json::object{{"ok", true}, {"data", json::object{}}}));
        f.backend.onWebSocket(QStringLiteral("/inbox-ws"),
                              WebSocketAnswer::refuse(Response::redirect(f.backend.wsUrl(QStringLiteral("/elsewhere")).toEncoded())));
        // Would accept a client that followed the redirect, so following it would show as a second
        // upgrade below.
        f.backend.onWebSocket(QStringLiteral("/elsewhere"), WebSocketAnswer::accept({RealtimeHandshake::internalProtocol}));
        f.start();
        waitForTask(f.client->connect(f.scope()));
        QCOMPARE(f.backend.webSocketUpgrades().size(), 1);
        QCOMPARE(f.backend.webSocketUpgrades().at(0).refusedStatus, 302);
        // The refused upgrade counts as a passing failure and is tried again later.
        QCOMPARE(f.clock->pendingTimers(), 1);
    }

    void roomTicketRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("retried");
        // 403, 404 and 405 end the attempt for good, while a 500 gets a retry timer.
        QTest::newRow("403") << 403 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("405") << 405 << false;
        QTest::newRow("500") << 500 << true;
    }
    void roomTicketRefusals()
    {
        QFETCH(int, status);
        QFETCH(bool, retried);
        Fixture f(BackendProfile::company, RealtimeAudience::room);
        f.backend.on("POST", QStringLiteral("/api/v1/internal/realtime/ticket"),
                     Response::json(json::object{{"message", "no"}}, status));
        f.start();
        waitForTask(f.client->connect(f.scope()));
        QCOMPARE(f.backend.requestCount(), 1);
        QCOMPARE(f.clock->pendingTimers(), retried ? 1 : 0);
    }

    void roomNeedsACompanyDeviceId_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("upper case") << deviceId.toUpper();
        // A regular expression ending in $ also matches before a final line break, so a check
        // written that way would let this value through.
        QTest::newRow("final line break") << deviceId + u'\n';
    }

    void roomNeedsACompanyDeviceId()
    {
        QFETCH(QString, device);
        Fixture f(BackendProfile::company, RealtimeAudience::room);
        json::object map = f.session->toJson();
        map["device_id"] = device.toStdString();
        // The fixture's own session is replaced as well as the stored one, so that scope() agrees
        // with the store and the device id is the one thing left to object to.
        f.session = AuthSession::fromJson(map);
        waitForTask(f.store.saveSession(f.session));
        f.start();
        waitForTask(f.client->connect(f.scope()));
        // Ended before the ticket request, and without a timer, since waiting would not change the
        // id.
        QCOMPARE(f.backend.requestCount(), 0);
        QCOMPARE(f.clock->pendingTimers(), 0);
    }

    void roomRevisionsOnTheInboxSocket()
    {
        Fixture f(BackendProfile::company, RealtimeAudience::crmAndRoom);
        f.start();
        FakeSocket *socket = f.connectReady();
        QVERIFY(socket);
        auto revision = [](json::value value) { return json::object{{"type", "internal.room.updated"}, {"revision", value}}; };
        // Eight frames give three events. The repeated "5" is dropped, and the line break, the
        // leading zeros and the 21 digits are refused. The last "5" is published although 6 came
        // before it, so a revision is compared with the previous one and not with the highest.
        socket->sendFrames({revision("5"), revision("5"), revision(6), revision("7\n"), revision("007"), revision("123456789012345678901"),
                            revision("6"), revision("5")});
        QTRY_COMPARE(f.events.size(), 4);
        QStringList revisions;
        for (const auto &e : f.events)
            if (e.type() == u"internal.room.updated")
                revisions << QString::fromStdString(std::string(e.payload().at("revision").as_string()));
        QCOMPARE(revisions, (QStringList{"5", "6", "5"}));
    }

    void personalZaloSubscription()
    {
        Fixture f;
        f.start();
        // Just their addresses are used, as the identity of two independent subscribers.
        int screenA = 0;
        int screenB = 0;
        // Asked for before there is a connection; the request is remembered and sent as the second
        // text, after authenticate.
        f.client->setPersonalZaloSubscription(&screenA, true);
        FakeSocket *socket = f.connectReady();
        QVERIFY(socket);
        QVERIFY(socket->waitForTexts(2));
        QCOMPARE(socket->texts().at(1), QString::fromUtf8(R"({"type":"subscribe","source":"zalo_personal"})"));
        // A second subscriber sends nothing, as the subscription already stands: the next text on
        // the socket is the unsubscribe.
        f.client->setPersonalZaloSubscription(&screenB, true);

        // The frame with an extra member is ignored; the bare one is published with an empty
        // payload.
        socket->sendFrames({json::object{{"type", "personal_zalo_changed"}, {"thread", 1}},
                            json::object{{"type", "personal_zalo_changed"}}});
        QTRY_COMPARE(f.events.size(), 2);
        QCOMPARE(f.events.at(1).type(), QStringLiteral("personal_zalo_changed"));
        QVERIFY(f.events.at(1).payload().empty());

        // The first to leave changes nothing on the wire, since screenB still wants the events.
        // The unsubscribe goes out when the last one has left.
        f.client->setPersonalZaloSubscription(&screenA, false);
        f.client->setPersonalZaloSubscription(&screenB, false);
        QVERIFY(socket->waitForTexts(3));
        QCOMPARE(socket->texts().at(2), QString::fromUtf8(R"({"type":"unsubscribe","source":"zalo_personal"})"));
        socket->sendJson(json::object{{"type", "personal_zalo_changed"}});
        // Serves as a marker: once event 1 is published as the third event, the change frame sent
        // before it has been passed over.
        socket->sendJson(eventFrame(1));
        QTRY_COMPARE(f.events.size(), 3);
        QCOMPARE(f.events.at(2).id(), QStringLiteral("1"));
        QCOMPARE(socket->texts().size(), 3);
    }

    void zoviriTicketTravelsInTheAddress()
    {
        Fixture f(BackendProfile::zoviri);
        f.backend.on("POST", QStringLiteral("/api/v1/realtime/ticket"), Response::json(json::object{{"ticket", "zt-1"}}));
        f.backend.onWebSocket(QStringLiteral("/api/v1/realtime"), WebSocketAnswer::accept({QStringLiteral("zoviri.realtime.v2")}));
        // Stored before the client starts, so the first connection already has something to resume
        // from.
        waitForTask(f.database->saveEventCursor(33));
        f.start();
        f.client->setPersonalZaloSubscription(&f, true);
        FakeSocket *socket = f.connectReady();
        QVERIFY(socket);
        QVERIFY(socket->upgrade().offeredSubprotocols.isEmpty());
        // Ticket and cursor travel as query items, in this order, and no subprotocol is offered.
        QCOMPARE(socket->upgrade().request.queryItems(),
                 (QList<std::pair<QString, QString>>{{"ticket", "zt-1"}, {"cursor", "33"}}));
        QTRY_VERIFY(f.client->hasLiveInboxConnection());
        socket->sendJson(eventFrame(34));
        QTRY_COMPARE(f.events.size(), 2);
        // Nothing sent: no authenticate frame and no Zalo subscription on this profile.
        QVERIFY(socket->texts().isEmpty());
    }

    void disconnectAndClose()
    {
        Fixture f;
        f.start();
        FakeSocket *socket = f.connectReady();
        QVERIFY(socket);
        QTRY_VERIFY(f.client->hasLiveInboxConnection());
        // An intended disconnect leaves no retry timer, unlike a dropped socket.
        waitForTask(f.client->disconnect());
        QVERIFY(!f.client->hasLiveInboxConnection());
        QVERIFY(socket->waitForDisconnected());
        QCOMPARE(f.clock->pendingTimers(), 0);

        // The client can be used again after disconnect(); 2 is the total of sockets, the first
        // one included.
        FakeSocket *again = f.connectReady(2);
        QVERIFY(again);
        QTRY_VERIFY(f.client->hasLiveInboxConnection());

        bool ended = false;
        // The second callback runs when the stream of events ends, which close() brings about and
        // disconnect() does not need to.
        rt::Subscription watcher = f.client->events().listen([](const RealtimeEvent &) {}, [&] { ended = true; });
        waitForTask(f.client->close());
        QVERIFY(ended);
        QVERIFY(again->waitForDisconnected());
        // After close() a connect still completes, but it opens no socket and sets no timer.
        waitForTask(f.client->connect(f.scope()));
        QCOMPARE(f.backend.webSocketUpgrades().size(), 2);
        QCOMPARE(f.clock->pendingTimers(), 0);
    }
};

// Supplies a main with a QCoreApplication and no GUI, whose event loop the coroutines, sockets and
// QTRY checks need. The moc output is included below because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(RealtimeClientTest)
#include "realtime_client_test.moc"
