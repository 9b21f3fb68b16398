// The branch room's hint channel against the fake backend's ticket endpoint and websocket, on a
// manual clock: the ticket request, the frame rules, the back-off and its reset, final refusals.

#include "core/internal/branch_room_realtime.h"
#include "support/provider_test_support.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;
namespace json = boost::json;

// The refusal and ticket rows keep whole prepared answers in a test column, which needs the type
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(vudar::testing::Response)

namespace {

const QString ticketPath = SignedInClient::api(QStringLiteral("/internal/realtime/ticket"));
// A lower-case UUID of version 4: the 4 that opens "41d2" is the version digit. The deviceIds rows
// alter the case or that digit, and one is no UUID at all.
const QString device = QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427");

// Built anew on each call because the expiry counts 600 seconds from the real time, which the
// manual clock does not move. Branch 12 and user "7" repeat the grant in Channel, so tests can
// spoil one field and leave the rest valid.
json::object ticketAnswer()
{
    const QString ticket = RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::branchRoom) + u'.' + QString(64, u'b');
    return json::object{{"ok", true},
                        {"data",
                         {{"protocol", "zoviri.internal.v1"},
                          {"ticket", ticket.toStdString()},
                          {"expires_at", QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate).toStdString()},
                          {"url", "wss://erp.vxrp.vn/inbox-ws"},
                          {"branch_internal_branch_id", 12},
                          {"user_id", "7"}}}};
}

// Puts the channel under test between the fake backend and a manual clock. The constructor
// prepares handlers, grant and dial function but does not start anything, so a test can still
// replace the ticket answer first. The callbacks capture this, so the object must not be moved.
struct Channel {
    explicit Channel(QString deviceId = device, QStringList serverProtocols = {QStringLiteral("zoviri.internal.v1")})
    {
        env.backend.on("POST", ticketPath, Response::json(ticketAnswer()));
        env.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept(serverProtocols));
        BranchRealtimeGrant grant{12, env.session->credentialGeneration(), deviceId, QStringLiteral("employee"),
                                  env.principal(), QStringLiteral("employee"), QStringLiteral("7")};
        // The ticket names the company's socket; the test dials the fake backend's instead.
        BranchRoomDial dial = [this](const RealtimeHandshake &handshake, milliseconds) {
            // Keeps the address from the ticket before the fake one takes its place, so tests can
            // check what would have been dialled, or that nothing was.
            dialled << handshake.url.toString();
            auto *socket = new QWebSocket;
            QWebSocketHandshakeOptions options;
            // The protocols from the handshake are passed on, because the fake server's choice
            // among them is part of what is tested.
            options.setSubprotocols(handshake.protocols);
            socket->open(QNetworkRequest(env.backend.wsUrl(QStringLiteral("/inbox-ws"))), options);
            return BranchRoomLink{socket, {}};
        };
        // The clock is handed in, so retry delays and the ready limit pass only when a test
        // advances it.
        owner = std::make_unique<BranchRoomRealtime>(env.client, AppConfig::fromEnvironment(BackendProfile::company), grant,
                                                     [this] { return current; }, dial, clock);
        subscription = owner->hints().listen([this](const qint64 &n) { hints << n; });
    }
    ~Channel()
    {
        // The owner goes first, and the loop then runs once more while the backend, the flag and
        // the lists its callbacks refer to still exist.
        owner.reset();
        pumpEvents();
    }
    // Starts and waits until the socket has authenticated.
    FakeSocket *connected(qsizetype sockets = 1)
    {
        // After a retry the owner is already attempting, so a second start is avoided and the call
        // just waits. The argument is the total number of sockets so far: 2 for the first
        // reconnection.
        if (!owner->isAttempting())
            owner->start();
        if (!env.backend.waitForWebSockets(sockets))
            return nullptr;
        FakeSocket *socket = env.backend.lastWebSocket();
        // The first text is the authentication message. A null result means the socket or that
        // message never came, so callers verify the pointer before using it.
        return socket->waitForTexts(1) ? socket : nullptr;
    }
    // An attempt begins with a ticket request, so this count also tells how often the owner has
    // tried.
    int tickets() const { return env.backend.requestsTo(ticketPath, "POST").size(); }

    SignedInClient env;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    bool current = true;
    QStringList dialled;
    // Receives the numbers the channel emits. They count the hints as 1, 2, 3 and are not the
    // room's revisions.
    QList<qint64> hints;
    std::unique_ptr<BranchRoomRealtime> owner;
    rt::Subscription subscription;
};

// Exactly these two fields make a valid ready frame; the tests add a third or change the branch's
// type to have it ignored.
json::value ready()
{
    return json::object{{"type", "internal.room.ready"}, {"branch_internal_branch_id", 12}};
}

// Takes any JSON value so that a test can send a number. A valid revision is text, so updated("5")
// counts and updated(7) does not.
json::value updated(json::value revision)
{
    return json::object{{"type", "internal.room.updated"}, {"branch_internal_branch_id", 12}, {"revision", std::move(revision)}};
}

} // namespace

class BranchRoomRealtimeTest : public QObject {
    Q_OBJECT

private slots:
    void ticketAndAuthentication()
    {
        Channel c;
        FakeSocket *socket = c.connected();
        QVERIFY(socket);
        const RecordedRequest ticket = c.env.backend.requestsTo(ticketPath, "POST").first();
        QCOMPARE(ticket.header("X-VUR-Branch-Internal"), QByteArray("1"));
        QCOMPARE(ticket.header("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        QCOMPARE(ticket.header("X-VUR-Device"), device.toUtf8());
        // The request has nothing to say in its body but still sends an empty JSON object.
        QCOMPARE(ticket.body, QByteArray("{}"));
        // This is the address the ticket named, although the socket itself went to the fake
        // backend.
        QCOMPARE(c.dialled, QStringList{QStringLiteral("wss://erp.vxrp.vn/inbox-ws")});
        const json::value hello = json::parse(socket->texts().first().toStdString());
        QCOMPARE(hello.at("type").as_string(), "authenticate");
        QCOMPARE(hello.at("cursor").as_int64(), 0);
    }

    void deviceIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("upper case") << "1B4E28BA-2FA1-41D2-883F-0016D3CCA427";
        QTest::newRow("version 1") << "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
        QTest::newRow("not a uuid") << "device-1";
    }

    void deviceIds()
    {
        QFETCH(QString, id);
        Channel c(id);
        // start is called directly because connected() would wait for a socket that never comes.
        // An unfit device id ends the attempt before a ticket is requested.
        c.owner->start();
        pumpEvents();
        QVERIFY(!c.owner->isAttempting());
        QCOMPARE(c.tickets(), 0);
    }

    // Revisions 5, 5, 4, 6 hint for 5 and 6; every frame that breaks a rule is ignored and the
    // socket stays open.
    void frames()
    {
        Channel c;
        FakeSocket *socket = c.connected();
        QVERIFY(socket);
        // Well formed, but it comes before the room is ready, so it gives no hint.
        socket->sendJson(updated("3")); // before ready
        socket->sendJson(json::object{{"type", "internal.room.ready"}, {"branch_internal_branch_id", "12"}});
        socket->sendJson(json::object{{"type", "internal.room.ready"}, {"branch_internal_branch_id", 12}, {"x", 1}});
        socket->sendJson(ready());
        // The valid ready frame gives the first hint; the two before it fail on a branch sent as
        // text and on an extra field.
        QVERIFY(pumpUntil([&] { return c.hints.size() == 1; }));
        // The first "5" gives hint 2 and the "6" gives hint 3. In between, the repeat and the
        // lower 4 are not newer, 7 is no text, "07" has a leading zero, the long one exceeds 64
        // bits, and a second ready on the same socket adds nothing.
        for (const json::value &frame : {updated("5"), updated("5"), updated("4"), updated(7), updated("07"),
                                         updated("18446744073709551616"), ready(), updated("6")})
            socket->sendJson(frame);
        socket->sendText(QString(2049, u' '));
        socket->sendBinary("{}");
        socket->sendText(QStringLiteral("not json"));
        socket->sendJson(json::object{{"type", "internal.room.updated"}, {"branch_internal_branch_id", 13}, {"revision", "9"}});
        socket->sendJson(json::object{{"type", "internal.room.updated"}, {"branch_internal_branch_id", 12}, {"revision", "9"}, {"x", 1}});
        // The greatest unsigned 64-bit value gives hint 4. It would overflow a signed comparison,
        // and it comes last because no later revision could be newer.
        socket->sendJson(updated("18446744073709551615"));
        QVERIFY(pumpUntil([&] { return c.hints.size() == 4; }));
        // A surplus hint might arrive just after the fourth, so the loop runs once more before the
        // list is compared.
        pumpEvents();
        QCOMPARE(c.hints, (QList<qint64>{1, 2, 3, 4}));
        QVERIFY(socket->isConnected());
        QCOMPARE(c.tickets(), 1);
    }

    // Transport failures retry after 5, 10, 20, 30, 30 s; a ready event resets the back-off and a
    // reconnection hints once on its ready.
    void backoffAndReadyReset()
    {
        Channel c;
        // Replaces the good ticket answer that the constructor registered.
        c.env.backend.on("POST", ticketPath, Response::json(json::object{{"message", "Lỗi"}}, 500));
        c.owner->start();
        for (const int delay : {5, 10, 20, 30, 30}) {
            // The failure travels through the real event loop while the delay runs on the manual
            // clock, so the retry must be pending before the clock moves.
            QVERIFY(pumpUntil([&] { return c.owner->pendingRetry().has_value(); }));
            const int before = c.tickets();
            QCOMPARE(*c.owner->pendingRetry(), milliseconds(seconds(delay)));
            // Stops one millisecond short: for the first delay 4999 ms bring no request, and the
            // last one does.
            c.clock->advance(seconds(delay) - milliseconds(1));
            pumpEvents();
            QCOMPARE(c.tickets(), before);
            c.clock->advance(milliseconds(1));
            QVERIFY(pumpUntil([&] { return c.tickets() == before + 1; }));
        }
        c.env.backend.on("POST", ticketPath, Response::json(ticketAnswer()));
        // Six tickets have been requested by now, one from start and five from the loop. The sixth
        // still failed, so one more wait of 30 s has to pass before the good answer is used.
        QVERIFY(pumpUntil([&] { return c.owner->pendingRetry().has_value(); }));
        c.clock->advance(seconds(30));
        FakeSocket *socket = c.connected();
        QVERIFY(socket);
        socket->sendJson(ready());
        QVERIFY(pumpUntil([&] { return c.hints.size() == 1; }));
        socket->drop();
        QVERIFY(pumpUntil([&] { return c.owner->pendingRetry().has_value(); }));
        // Back at 5 s and not 30, because the ready frame arrived before the drop. An open socket
        // alone is not what this test shows to reset it.
        QCOMPARE(*c.owner->pendingRetry(), milliseconds(seconds(5)));
        c.clock->advance(seconds(5));
        FakeSocket *again = c.connected(2);
        QVERIFY(again);
        again->sendJson(ready());
        again->sendJson(updated("1"));
        // One hint from the first ready, one from the second, and one from revision "1" on the new
        // socket.
        QVERIFY(pumpUntil([&] { return c.hints.size() == 3; }));
    }

    // Without a valid ready frame, the 12 s limit ends the attempt and a retry follows.
    void readyLimit()
    {
        Channel c;
        FakeSocket *socket = c.connected();
        QVERIFY(socket);
        // The extra field makes the frame invalid, so the socket is open and authenticated but the
        // room does not count as ready.
        socket->sendJson(json::object{{"type", "internal.room.ready"}, {"branch_internal_branch_id", 12}, {"extra", true}});
        pumpEvents();
        // The bad frame alone neither closes the socket nor schedules a retry; the time limit
        // does.
        QVERIFY(!c.owner->pendingRetry());
        c.clock->advance(seconds(12));
        QVERIFY(socket->waitForDisconnected());
        QCOMPARE(c.owner->pendingRetry(), std::optional<milliseconds>(seconds(5)));
        QVERIFY(c.hints.isEmpty());
    }

    void otherSubprotocolRetries()
    {
        // The server accepts the socket without choosing a subprotocol. That counts as a failed
        // attempt to be repeated after 5 s, not as a final refusal.
        Channel c(device, {});
        c.owner->start();
        QVERIFY(pumpUntil([&] { return c.owner->pendingRetry().has_value(); }));
        QCOMPARE(*c.owner->pendingRetry(), milliseconds(seconds(5)));
    }

    void finalRefusals_data()
    {
        QTest::addColumn<Response>("answer");
        // These statuses end the channel for good, in contrast to the 500 in backoffAndReadyReset,
        // which is retried.
        QTest::newRow("401") << Response::json(json::object{{"message", "x"}}, 401);
        QTest::newRow("403") << Response::json(json::object{{"message", "x"}}, 403);
        QTest::newRow("404") << Response::json(json::object{{"message", "x"}}, 404);
        QTest::newRow("405") << Response::json(json::object{{"message", "x"}}, 405);
        QTest::newRow("409") << Response::json(json::object{{"message", "x"}}, 409);
        QTest::newRow("422") << Response::json(json::object{{"message", "x"}}, 422);
        // A good answer with one field changed: branch 13 where the grant says 12. The request
        // succeeds, so the refusal comes from checking the ticket.
        json::object otherBranch = ticketAnswer();
        otherBranch["data"].as_object()["branch_internal_branch_id"] = 13;
        QTest::newRow("ticket for another branch") << Response::json(otherBranch);
        json::object otherProtocol = ticketAnswer();
        // Just the socket address changes here. The ticket is refused before dialling, as the
        // empty dialled list confirms.
        otherProtocol["data"].as_object()["url"] = "wss://elsewhere.example/inbox-ws";
        QTest::newRow("socket elsewhere") << Response::json(otherProtocol);
    }

    void finalRefusals()
    {
        QFETCH(Response, answer);
        Channel c;
        c.env.backend.on("POST", ticketPath, answer);
        c.owner->start();
        QVERIFY(pumpUntil([&] { return !c.owner->isAttempting(); }));
        pumpEvents();
        QVERIFY(!c.owner->pendingRetry());
        QVERIFY(c.dialled.isEmpty());
        // Twice the longest back-off of 30 s, so a retry left behind would have fired and raised
        // the ticket count.
        c.clock->advance(seconds(60));
        pumpEvents();
        QCOMPARE(c.tickets(), 1);
    }

    // Disposing while the ticket is in flight aborts it and schedules nothing; a grant that stops
    // being current ends the attempt the same way.
    void disposeDuringTicket_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::newRow("disposed") << true;
        QTest::newRow("grant retired") << false;
    }

    void disposeDuringTicket()
    {
        QFETCH(bool, dispose);
        Channel c;
        auto deferred = std::make_shared<DeferredResponse>();
        c.env.backend.on("POST", ticketPath, Response::later(deferred));
        c.owner->start();
        // The request has to be in flight before either branch acts; otherwise the attempt could
        // end without a ticket being requested.
        QVERIFY(deferred->waitForRequest());
        if (dispose) {
            c.owner->dispose();
            // The backend sees its caller go away, which shows that the request was aborted and
            // not merely ignored.
            QVERIFY(deferred->waitForAbandon());
        } else {
            c.current = false;
            // The ticket itself is valid, so the retired grant is the one reason left for not
            // dialling.
            deferred->respond(Response::json(ticketAnswer()));
            QVERIFY(pumpUntil([&] { return !c.owner->isAttempting(); }));
        }
        pumpEvents();
        QVERIFY(!c.owner->pendingRetry());
        QVERIFY(c.dialled.isEmpty());
    }

    void revisions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Zero is valid as a single digit, although a leading zero in a longer number is not.
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("greatest") << "18446744073709551615" << true;
        // It has 20 digits like the greatest value, so a length check alone would let it through;
        // the digits have to be compared as well.
        QTest::newRow("one above") << "18446744073709551616" << false;
        QTest::newRow("21 digits") << "100000000000000000000" << false;
        QTest::newRow("leading zero") << "07" << false;
        QTest::newRow("sign") << "-1" << false;
    }

    void revisions()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // Called on the class without a channel, since the rule depends on the text alone.
        QCOMPARE(BranchRoomRealtime::isRevision(text), valid);
    }
};

// Sockets and deferred answers need a running event loop but no GUI, and the included moc file
// serves the Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(BranchRoomRealtimeTest)
#include "branch_room_realtime_test.moc"
