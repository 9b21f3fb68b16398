// Realtime throughput: events per second through RealtimeClient (frame parse, checks, de-duplication
// and the cursor write in the local database) against a bare QWebSocket receiving the same frames
// from the same loopback server. The server runs on its own thread so that only the receiving side
// shares the measured thread. Prints the median of several runs of each and their ratio, and the
// rate of the same database operations one event at a time with no socket at all, which the client
// must at least match: events that arrive together share one write.

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/network/realtime_client.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"
#include "support/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <QWebSocketServer>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vudar;
using vudar::testing::median;
namespace json = boost::json;

namespace {

// Overridable from the command line ("bench_realtime EVENTS RUNS"), for a short run under a profiler.
int eventCount = 20000;
int runs = 7;

// Sends ready and then every frame as soon as the client's first text frame arrives.
class StreamServer : public QObject {
public:
    explicit StreamServer(QStringList frames) : m_frames(std::move(frames)) {}

    // Must run on the thread this object was moved to: the server it creates here is its child,
    // and its sockets and their notifiers belong to the thread that creates them.
    void start()
    {
        m_server = new QWebSocketServer(QStringLiteral("bench"), QWebSocketServer::NonSecureMode, this);
        m_server->setSupportedSubprotocols({RealtimeHandshake::inboxProtocol});
        // Port 0 lets the system pick a free port, which port() then reports.
        m_server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString &) {
                    // The flag sits on the socket, so a second text message on one connection does
                    // not start the stream again, while each new connection gets all of it. One
                    // server can thus serve every run.
                    if (socket->property("streamed").toBool())
                        return;
                    socket->setProperty("streamed", true);
                    // Ready goes out ahead of the events because clientRun starts its clock on it;
                    // bareRun allows for it as one extra message.
                    socket->sendTextMessage(QStringLiteral(R"({"type":"ready","cursor":0})"));
                    for (const QString &frame : m_frames)
                        socket->sendTextMessage(frame);
                });
                // Frees the socket once its connection ends, so finished runs do not pile up
                // sockets until the server is destroyed.
                QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Needs start() to have finished, since m_server is null until then.
    quint16 port() const { return m_server->serverPort(); }

private:
    QStringList m_frames;
    QWebSocketServer *m_server = nullptr;
};

// Ids run from 1 to eventCount with no repeats. A repeated id would be dropped as a duplicate, and
// clientRun would then wait for its time limit. Conversation ids cycle through 50 values: i = 50
// gives "1000" and i = 51 gives "1001", with message ids "50050" and "50051".
QStringList makeFrames()
{
    QStringList frames;
    frames.reserve(eventCount);
    for (int i = 1; i <= eventCount; ++i) {
        json::object frame{{"type", "message.created"},
                           {"id", i},
                           {"data", json::object{{"conversation_id", std::to_string(1000 + i % 50)},
                                                 {"message_id", std::to_string(50000 + i)},
                                                 {"direction", "inbound"},
                                                 {"created_at", "2025-03-01T08:00:00Z"}}}};
        frames << QString::fromStdString(json::serialize(frame));
    }
    return frames;
}

// Returns events per second, or 0 when the stream did not arrive whole within the time limit. The
// clock starts on connection, just before the "go" message that sets off the stream.
double bareRun(quint16 port)
{
    QWebSocket socket;
    QEventLoop loop;
    int received = 0;
    QElapsedTimer timer;
    QObject::connect(&socket, &QWebSocket::connected, [&] {
        timer.start();
        socket.sendTextMessage(QStringLiteral("go"));
    });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &) {
        // The ready frame is not counted, as the client does not count it either.
        if (++received == eventCount + 1)
            loop.quit();
    });
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({RealtimeHandshake::inboxProtocol});
    socket.open(QNetworkRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/inbox-ws").arg(port))), options);
    // The loop is the timer's context object, so a timeout still pending when the run ends is
    // dropped with the loop and cannot reach a destroyed one.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    socket.abort();
    // With 20000 events, 20001 messages in 0.5 s give 40000 events/s.
    return received == eventCount + 1 ? eventCount / seconds : 0;
}

// Fixed fields, so clientRun and databaseRun save the same signed-in session. Its lifetime of 3600
// s is far beyond the 120 s limit of a run.
AuthSessionPtr benchSession()
{
    json::object map{{"access_token", "access"},
                     {"refresh_token", "refresh"},
                     {"expires_in", 3600},
                     {"device_id", "3f2b8c4e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"},
                     {"backend_profile", "erp-vxrp"},
                     {"user", json::object{{"id", 7}, {"workspace_id", 1}}}};
    return AuthSession::fromJson(map);
}

// Builds new storage, API client, database and RealtimeClient for each run; only the backend and
// the stream server are shared between runs. Returns 0 if any event is still missing at the time
// limit.
double clientRun(vudar::testing::FakeBackend &backend, quint16 port)
{
    const AppConfig config = AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                                   QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/realtime").arg(port)));
    auto storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store(storage, BackendProfile::company);
    const AuthSessionPtr session = benchSession();
    vudar::testing::waitForTask(store.saveSession(session));
    auto api = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(session->principalNamespace()));
    auto database = std::make_shared<LocalDatabase>(store, session->principalNamespace());
    // Open the database before timing: that is start-up, not event handling.
    (void)vudar::testing::waitForTask(database->readEventCursor());

    const QString ticket = RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::companyInbox) + u'.' + QString(300, u't');
    // The answer names the stream server's address with the same path bareRun opens, so both sides
    // receive from one source. It is registered before connect() so that a ticket request finds
    // it.
    backend.on("POST", QStringLiteral("/api/v1/realtime/ticket"),
               vudar::testing::Response::json(json::object{
                   {"ticket", ticket.toStdString()},
                   {"url", QStringLiteral("ws://127.0.0.1:%1/inbox-ws").arg(port).toStdString()},
                   {"protocol", "zoviri.realtime.v2"}}));

    RealtimeClient client(config, api, store, database);
    QEventLoop loop;
    int published = 0;
    QElapsedTimer timer;
    // Listening starts before connect() so that ready, which starts the clock, is not missed. The
    // callback refers to published, timer and loop, so the subscription is declared after them and
    // destroyed before them.
    rt::Subscription subscription = client.events().listen([&](const RealtimeEvent &event) {
        if (event.type() == u"ready") {
            timer.start();
            return;
        }
        if (++published == eventCount)
            loop.quit();
    });
    (void)client.connect(RealtimeScope::of(*session, RealtimeAudience::crm));
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Waits for the close to finish while the database, the store and the loop are still alive.
    vudar::testing::waitForTask(client.close());
    return published == eventCount ? eventCount / seconds : 0;
}

// The local database's share: the same de-duplication and cursor write per event, one after
// another, with no socket at all.
QCoro::Task<double> databaseOnly(std::shared_ptr<LocalDatabase> database)
{
    QElapsedTimer timer;
    timer.start();
    // Each write is awaited before the next begins, so no two events share one. The ids match
    // those of makeFrames.
    for (int i = 1; i <= eventCount; ++i)
        co_await database->recordEvent(QString::number(i), i);
    co_return eventCount / (timer.nsecsElapsed() / 1e9);
}

// Prepares storage and session as clientRun does, and reads the cursor first so that opening the
// database stays out of the timed loop.
double databaseRun()
{
    auto storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store(storage, BackendProfile::company);
    const AuthSessionPtr session = benchSession();
    vudar::testing::waitForTask(store.saveSession(session));
    auto database = std::make_shared<LocalDatabase>(store, session->principalNamespace());
    (void)vudar::testing::waitForTask(database->readEventCursor());
    return vudar::testing::waitForTask(databaseOnly(database), std::chrono::minutes(2));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before makeFrames(), which reads eventCount. atoi gives 0 for text that is not a
    // number, and max turns that into 1: arguments "500 x" mean 500 events and 1 run.
    if (argc > 1)
        eventCount = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        runs = std::max(1, std::atoi(argv[2]));
    QThread serverThread;
    // Created without a parent, because a QObject that has one cannot be moved to another thread.
    auto *server = new StreamServer(makeFrames());
    server->moveToThread(&serverThread);
    serverThread.start();
    // Blocks until start() has run on the server's thread, so the port read next is already
    // assigned.
    QMetaObject::invokeMethod(server, [server] { server->start(); }, Qt::BlockingQueuedConnection);
    const quint16 port = server->port();

    vudar::testing::FakeBackend backend;
    std::vector<double> bare;
    std::vector<double> client;
    std::vector<double> databaseAlone;
    // The three measurements take turns within each run, so a slow change in machine load touches
    // all of them rather than one.
    for (int i = 0; i < runs; ++i) {
        bare.push_back(bareRun(port));
        client.push_back(clientRun(backend, port));
        databaseAlone.push_back(databaseRun());
    }
    const double bareMedian = median(bare);
    const double clientMedian = median(client);
    std::printf("events: %d per run, %d runs\n", eventCount, runs);
    std::printf("bare QWebSocket:  %.0f events/s (median)\n", bareMedian);
    std::printf("RealtimeClient:   %.0f events/s (median)\n", clientMedian);
    // Above 1 means the bare socket is faster: 60000 against 40000 events/s prints 1.50. The
    // database ratio below is the other way round, with the client on top.
    std::printf("ratio bare/client: %.2f\n", clientMedian > 0 ? bareMedian / clientMedian : 0.0);
    const double databaseMedian = median(databaseAlone);
    std::printf("local database alone (mark and cursor per event, no socket): %.0f events/s (median)\n",
                databaseMedian);
    std::printf("ratio client/database alone: %.2f (target: at least 1)\n",
                databaseMedian > 0 ? clientMedian / databaseMedian : 0.0);

    // The server is deleted on its own thread, where its sockets live. This must precede quit(),
    // since the blocking call needs that thread's event loop to run it, and wait() must follow
    // because destroying a running QThread aborts the program.
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
