/*
 * Drives LeadDistributionRealtime through its whole attempt: a POST for a ticket, a WebSocket
 * upgrade, an authenticate message, a ready frame and then update frames. Channel holds the fake
 * backend, a manual clock and the two callbacks, so a test scripts the replies first, calls
 * open(), and then moves events and time forward itself. Network steps are awaited by pumping
 * events, while limits and reconnect waits pass only when the clock is advanced. The tests
 * separate endings that schedule a reconnect from those that stop for good.
 */
#include "core/account/lead_distribution_realtime.h"

#include "core/network/realtime_handshake.h"
#include "support/provider_test_support.h"
#include "support/signed_in_client.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace json = boost::json;
using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::FakeSocket;
using vudar::testing::pumpEvents;
using vudar::testing::pumpUntil;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
using vudar::testing::WebSocketAnswer;

namespace {

constexpr qint64 pageId = 11;
constexpr qint64 branchId = 3;
const QString ticketPath = SignedInClient::api(QStringLiteral("/settings/assignment"));
const QString protocol = RealtimeHandshake::distributionProtocol;

// Builds a ticket with a tail of the given length after the prefix and a dot. The default of 200
// is accepted, while ticketRefused_data() shows 199 and 851 being turned down.
QString ticket(qsizetype run = 200)
{
    return RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::leadDistribution) + u'.' + QString(run, u'k');
}

json::object ticketData()
{
    return json::object{{"protocol", protocol.toStdString()},
                        {"branch_id", branchId},
                        {"page_id", pageId},
                        {"ticket", ticket().toStdString()}};
}

// Only the page can be varied here; the branch is the page's own. Both ids are written as numbers,
// so a test that needs an id as text has to spell out the frame.
json::object frame(const char *type, qint64 page = pageId)
{
    return json::object{{"type", type}, {"page_id", page}, {"branch_id", branchId}};
}

// One channel over the fake backend, on the test clock.
struct Channel {
    SignedInClient env;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    bool keep = true;
    int changes = 0;
    // Declared last so that it is destroyed first, while the backend, the clock and the members
    // its callbacks use still exist.
    std::unique_ptr<LeadDistributionRealtime> channel;

    Channel()
    {
        // Both replies are in place before any test body runs, so a plain open() succeeds. A test
        // that wants another answer must register it before the attempt reaches that step.
        answerTicket(ticketData());
        env.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({protocol}));
    }

    // Replaces the ticket reply for later requests. The data stays in the same envelope whatever
    // the status, so a row that changes only the status tests the status alone.
    void answerTicket(const json::object &data, int status = 200)
    {
        env.backend.on("POST", ticketPath, Response::json(json::object{{"ok", true}, {"data", data}}, status));
    }

    void open(std::optional<qint64> scopeBranch = std::nullopt)
    {
        LeadDistributionTarget target;
        target.client = env.client;
        target.config = env.config;
        target.principal = env.principal();
        target.generation = env.session->credentialGeneration();
        target.pageId = pageId;
        target.pageBranchId = branchId;
        target.scopeBranchId = scopeBranch;
        // Both callbacks capture this object's address, so a Channel must stay where it is once
        // opened. "keep" is read on each call, which lets a test withdraw the owner's interest in
        // the middle of an attempt.
        channel = std::make_unique<LeadDistributionRealtime>(std::move(target), [this] { return keep; },
                                                             [this] { ++changes; }, clock);
        channel->start();
    }

    qsizetype tickets() const { return env.backend.requestsTo(ticketPath, "POST").size(); }

    // The socket of the attempt, once the client has authenticated on it.
    FakeSocket *authenticated(qsizetype count = 1)
    {
        // "count" is one-based: 2 waits for two sockets and takes the one at index 1. A null
        // return means the socket or its first message did not come, so callers check it before
        // use.
        if (!env.backend.waitForWebSockets(count))
            return nullptr;
        FakeSocket *socket = env.backend.webSockets().at(count - 1);
        return socket->waitForTexts(1) ? socket : nullptr;
    }

    // Waits on real events only. An attempt that is held up until a time limit ends here only
    // after the test has advanced the clock.
    bool ended() { return pumpUntil([this] { return !channel->isAttempting(); }); }
    bool live() { return pumpUntil([this] { return channel->isLive(); }); }
};

} // namespace

class LeadDistributionRealtimeTest : public QObject {
    Q_OBJECT

private slots:
    void liveUpdates();
    void noRetry_data();
    void noRetry();
    void ticketRefused_data();
    void ticketRefused();
    void backoffSchedule();
    void readyResetsTheSchedule();
    void limits_data();
    void limits();
    void disposeCancelsTheTicketRequest();
    void framesIgnoredOnceTheOwnerLetsGo();
};

void LeadDistributionRealtimeTest::liveUpdates()
{
    Channel c;
    // Scope branch 42 differs from the page's branch 3 on purpose. The header has to carry 42,
    // while the ticket reply is accepted with branch 3.
    c.open(42);
    FakeSocket *socket = c.authenticated();
    QVERIFY(socket);
    const auto request = c.env.backend.requestsTo(ticketPath, "POST").first();
    QCOMPARE(request.queryValue(QStringLiteral("surface")), QStringLiteral("erp_pages"));
    QCOMPARE(json::parse(request.body.toStdString()), json::value(json::object{{"channel_id", pageId}}));
    QCOMPARE(request.header("x-vur-branch-crm-scope"), QByteArray("42"));
    QCOMPARE(socket->upgrade().offeredSubprotocols, QStringList{protocol});
    QCOMPARE(socket->path(), QStringLiteral("/inbox-ws"));
    QCOMPARE(*socket->textJson(0), json::value(json::object{{"type", "authenticate"}, {"ticket", ticket().toStdString()},
                                                           {"cursor", 0}}));

    socket->sendJson(frame("lead_distribution.ready"));
    QVERIFY(c.live());
    socket->sendJson(frame("lead_distribution.updated"));
    socket->sendJson(frame("lead_distribution.updated"));
    // Two equal update frames count as two changes, and the ready frame before them adds none.
    QVERIFY(pumpUntil([&] { return c.changes == 2; }));
    QVERIFY(c.channel->isLive());
}

void LeadDistributionRealtimeTest::noRetry_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("update before ready") << "early update";
    QTest::newRow("second ready") << "second ready";
    QTest::newRow("frame of 1001 characters") << "long frame";
    QTest::newRow("frame of another page") << "other page";
    QTest::newRow("page id as text") << "page as text";
    QTest::newRow("not JSON") << "not json";
    QTest::newRow("unknown type") << "unknown type";
    QTest::newRow("binary frame") << "binary";
    QTest::newRow("close 1008") << "close 1008";
    QTest::newRow("other sub-protocol") << "other protocol";
    QTest::newRow("no sub-protocol") << "no protocol";
}

void LeadDistributionRealtimeTest::noRetry()
{
    // The script name steers the test. Names ending in "protocol" fail at the upgrade and skip the
    // socket part, so a new script that needs a socket must not end that way.
    QFETCH(QString, script);
    Channel c;
    // The upgrade answer has to be replaced before open(), since the attempt would otherwise get
    // the accepting one from the constructor.
    if (script == u"other protocol")
        c.env.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({QStringLiteral("zoviri.other.v1")}));
    if (script == u"no protocol")
        c.env.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({}));
    c.open();
    if (!script.endsWith(u"protocol")) {
        FakeSocket *socket = c.authenticated();
        QVERIFY(socket);
        // Every other script misbehaves on a channel that is already live. This one has to send
        // its update before any ready frame.
        if (script != u"early update") {
            socket->sendJson(frame("lead_distribution.ready"));
            QVERIFY(c.live());
        }
        if (script == u"early update")
            socket->sendJson(frame("lead_distribution.updated"));
        else if (script == u"second ready")
            socket->sendJson(frame("lead_distribution.ready"));
        else if (script == u"long frame") {
            json::object big = frame("lead_distribution.updated");
            std::string text = json::serialize(big);
            // The added member costs 9 characters besides its value: a comma, "pad" in quotes, a
            // colon and two quotes. The frame is 63 characters long, so the padding is 1001 - 63 -
            // 9 = 929.
            big["pad"] = std::string(1001 - text.size() - 9, 'x');
            text = json::serialize(big);
            QCOMPARE(qsizetype(text.size()), qsizetype(1001));
            socket->sendText(QString::fromStdString(text));
        } else if (script == u"other page")
            socket->sendJson(frame("lead_distribution.updated", pageId + 1));
        else if (script == u"page as text")
            socket->sendText(QStringLiteral(R"({"type":"lead_distribution.updated","page_id":"11","branch_id":3})"));
        else if (script == u"not json")
            socket->sendText(QStringLiteral("updated"));
        else if (script == u"unknown type")
            socket->sendJson(frame("lead_distribution.deleted"));
        else if (script == u"binary")
            socket->sendBinary(QByteArray("{}"));
        else if (script == u"close 1008")
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    }
    QVERIFY(c.ended());
    QCOMPARE(c.changes, 0);
    QVERIFY(!c.channel->pendingReconnect());
    // 64 s is twice the longest wait in backoffSchedule(), so a reconnect that was scheduled after
    // all would show as a second ticket request.
    c.clock->advance(64s);
    pumpEvents();
    QCOMPARE(c.tickets(), qsizetype(1));
}

void LeadDistributionRealtimeTest::ticketRefused_data()
{
    QTest::addColumn<QString>("member");
    // JSON text put in place of the named member, so a string value needs its own quotes: 4 is a
    // number and "11" in quotes is text. An empty member name leaves the data valid.
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("retried");

    for (int status : {401, 403, 404, 409})
        QTest::addRow("status %d", status) << "" << "" << status << false;
    QTest::newRow("status 500") << "" << "" << 500 << true;
    QTest::newRow("other branch") << "branch_id" << "4" << 200 << false;
    QTest::newRow("other page") << "page_id" << "12" << 200 << false;
    QTest::newRow("page as text") << "page_id" << R"("11")" << 200 << false;
    QTest::newRow("other protocol") << "protocol" << R"("zoviri.realtime.v2")" << 200 << false;
    QTest::newRow("ticket of 199") << "ticket" << QStringLiteral("\"%1\"").arg(ticket(199)) << 200 << false;
    QTest::newRow("ticket of 851") << "ticket" << QStringLiteral("\"%1\"").arg(ticket(851)) << 200 << false;
    // 199 letters and a dot make a tail of 200 characters, so the length fits and the dot is what
    // gets the ticket refused.
    QTest::newRow("ticket with a dot") << "ticket" << QStringLiteral("\"%1\"").arg(ticket(199) + u'.') << 200 << false;
    QTest::newRow("no ticket") << "ticket" << "null" << 200 << false;
}

void LeadDistributionRealtimeTest::ticketRefused()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    QFETCH(int, status);
    QFETCH(bool, retried);
    Channel c;
    json::object data = ticketData();
    if (!member.isEmpty())
        data[member.toStdString()] = json::parse(value.toStdString());
    c.answerTicket(data, status);
    c.open();
    QVERIFY(c.ended());
    // A refused ticket must stop the attempt before any upgrade is sent, whether or not a
    // reconnect follows.
    QCOMPARE(c.env.backend.webSocketUpgrades().size(), 0);
    QCOMPARE(c.channel->pendingReconnect().has_value(), retried);
}

void LeadDistributionRealtimeTest::backoffSchedule()
{
    Channel c;
    c.answerTicket({}, 500);
    c.open();
    // The wait doubles with each failure and then stays at 32 s.
    const QList<std::chrono::milliseconds> expected{2s, 4s, 8s, 16s, 32s, 32s, 32s};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY(c.ended());
        QCOMPARE(c.channel->pendingReconnect(), std::optional(expected[i]));
        // Stops 1 ms short of the wait to show that no request goes out early. In the first round,
        // 1.999 s leaves one request and the last millisecond brings the second.
        c.clock->advance(expected[i] - 1ms);
        pumpEvents();
        QCOMPARE(c.tickets(), i + 1);
        c.clock->advance(1ms);
        // Waiting for the new request makes sure the next attempt has begun before the loop asks
        // whether it has ended.
        QVERIFY(c.env.backend.waitForRequests(i + 2));
    }
}

void LeadDistributionRealtimeTest::readyResetsTheSchedule()
{
    Channel c;
    c.answerTicket({}, 500);
    c.open();
    QVERIFY(c.ended());
    c.clock->advance(2s);
    QVERIFY(c.env.backend.waitForRequests(2));
    QVERIFY(c.ended());
    QCOMPARE(c.channel->pendingReconnect(), std::optional(4000ms));

    // The good reply has to be set before the clock moves, because passing the 4 s wait starts the
    // next attempt.
    c.answerTicket(ticketData());
    c.clock->advance(4s);
    FakeSocket *socket = c.authenticated();
    QVERIFY(socket);
    socket->sendJson(frame("lead_distribution.ready"));
    QVERIFY(c.live());
    QCOMPARE(c.channel->failureCount(), 0);
    // An ordinary close after ready starts again after 2 s.
    socket->close(QWebSocketProtocol::CloseCodeNormal);
    QVERIFY(c.ended());
    // Two failures came before ready. Had they still counted, this wait would be 8 s instead of 2
    // s.
    QCOMPARE(c.channel->pendingReconnect(), std::optional(2000ms));
    c.clock->advance(2s);
    // This is only the second socket, as the two attempts with status 500 never got as far as an
    // upgrade.
    QVERIFY(c.authenticated(2));
}

void LeadDistributionRealtimeTest::limits_data()
{
    QTest::addColumn<bool>("upgradeStalls");
    QTest::newRow("the upgrade never completes") << true;
    QTest::newRow("no ready frame") << false;
}

void LeadDistributionRealtimeTest::limits()
{
    QFETCH(bool, upgradeStalls);
    Channel c;
    if (upgradeStalls)
        c.env.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::refuse(Response::stall()));
    c.open();
    if (upgradeStalls)
        QVERIFY(c.env.backend.waitForUpgrades(1));
    else
        QVERIFY(c.authenticated());
    pumpEvents();
    // The clock has not moved since open(), so the attempt must still be running at 11.999 s and
    // end at 12 s. Both rows share this limit, and both leave the first reconnect wait of 2 s.
    c.clock->advance(12s - 1ms);
    pumpEvents();
    QVERIFY(c.channel->isAttempting());
    c.clock->advance(1ms);
    QVERIFY(c.ended());
    QCOMPARE(c.channel->pendingReconnect(), std::optional(2000ms));
}

void LeadDistributionRealtimeTest::disposeCancelsTheTicketRequest()
{
    Channel c;
    // The ticket request is kept unanswered, so that dispose() falls in the middle of it.
    auto held = c.env.backend.hold("POST", ticketPath);
    c.open();
    QVERIFY(c.env.backend.waitForRequests(1));
    c.channel->dispose();
    QVERIFY(!c.channel->isAttempting());
    QVERIFY(held->waitForAbandon());
    // An answer that comes after dispose() must have no effect: no upgrade, no reconnect and no
    // timer left on the clock.
    held->respond(Response::json(json::object{{"ok", true}, {"data", ticketData()}}));
    pumpEvents(10);
    QCOMPARE(c.env.backend.webSocketUpgrades().size(), 0);
    QVERIFY(!c.channel->pendingReconnect());
    QCOMPARE(c.clock->pendingTimers(), 0);
}

void LeadDistributionRealtimeTest::framesIgnoredOnceTheOwnerLetsGo()
{
    Channel c;
    c.open();
    FakeSocket *socket = c.authenticated();
    QVERIFY(socket);
    c.keep = false;
    socket->sendJson(frame("lead_distribution.ready"));
    pumpEvents(10);
    QVERIFY(!c.channel->isLive());
    // Passes the 12 s limit for the ready frame. In limits() the same ending leaves a reconnect
    // after 2 s; with "keep" false there must be none.
    c.clock->advance(12s);
    QVERIFY(c.ended());
    QVERIFY(!c.channel->pendingReconnect());
    QVERIFY(socket->waitForDisconnected());
}

QTEST_GUILESS_MAIN(LeadDistributionRealtimeTest)
#include "lead_distribution_realtime_test.moc"
