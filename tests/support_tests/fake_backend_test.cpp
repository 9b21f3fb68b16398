/*
 * Checks the fake HTTP and WebSocket backend that other tests rely on, over real local sockets.
 * Each test builds its own FakeBackend, scripts answers for routes, drives it with a Qt client or
 * raw bytes, and then compares what the client received with what the backend recorded. Replies go
 * through finish(), which runs the event loop, snapshots the result and deletes the reply;
 * rawExchange() serves where the exact bytes matter. A test that depends on the backend's state
 * first waits for the request or socket to arrive there.
 */
#include "support/fake_backend.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>

#include <memory>

using namespace std::chrono_literals;
using vudar::testing::FakeBackend;
using vudar::testing::BodyFraming;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
using vudar::testing::StreamedBody;
using vudar::testing::WebSocketAnswer;

// Lets Qt Test keep a Fault in a data column and fetch it again in faults(). The macro specialises
// a Qt template, so it has to stand at global scope with the full type name.
Q_DECLARE_METATYPE(vudar::testing::Fault)
Q_DECLARE_METATYPE(QWebSocketProtocol::CloseCode)

namespace {

// A copy of what a reply held, so that tests can go on comparing after the reply itself is
// deleted. The status stays 0 when no response head was received.
struct Outcome {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray location;
    bool finished = false;
};

// Takes ownership of the reply and deletes it on return, so a caller must not touch the pointer
// afterwards. A reply that is still running at the limit gives finished == false, with the other
// fields as they stood at that moment; a reply that has already finished returns without a wait.
Outcome finish(QNetworkReply *reply, std::chrono::milliseconds limit = 5s) {
    std::unique_ptr<QNetworkReply> owner(reply);
    Outcome o;
    o.finished = QTest::qWaitFor([&] { return reply->isFinished(); }, int(limit.count()));
    o.error = reply->error();
    o.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is closed, and reading from a closed device gives nothing but a Qt warning.
    if (reply->isOpen())
        o.body = reply->readAll();
    o.contentType = reply->rawHeader("Content-Type");
    o.location = reply->rawHeader("Location");
    return o;
}

// Tests that follow redirects on purpose set the policy again on the returned request, as
// redirect() does.
QNetworkRequest request(const QUrl &url) {
    QNetworkRequest r(url);
    // As the production client: a redirect is an answer, never followed.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return r;
}

// Writes raw bytes and reads until the backend closes (or the limit passes).
QByteArray rawExchange(quint16 port, const QByteArray &bytes) {
    // A plain socket sends what QNetworkAccessManager would refuse or tidy up, and shows the
    // framing that it would hide. An empty result can mean that the connection failed or that
    // nothing was answered.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(bytes);
    QByteArray received;
    (void)QTest::qWaitFor(
        [&] {
            // Reading inside the condition collects data at each turn of the event loop, which a
            // blocking waitForReadyRead() would not run. The outcome of the wait is ignored: when
            // the backend keeps the connection open, the bytes received in three seconds are
            // returned, so requests that end in a close finish much sooner.
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        3000);
    received += socket.readAll();
    return received;
}

// The view covers the body's bytes without copying them, and the parsed value keeps its own
// strings. Text that is not JSON throws here, so faults(), which expects broken JSON, uses the
// overload with an error code instead.
boost::json::value parse(const QByteArray &body) {
    return boost::json::parse(boost::json::string_view(body.constData(), size_t(body.size())));
}

} // namespace

// Qt Test runs each private slot as a test and, where a slot with the same name plus _data exists,
// once per row of it. Since the backend is a local variable, routes, recordings and connections do
// not carry over from one row to the next.
class FakeBackendTest : public QObject {
    Q_OBJECT

private slots:
    // Rows that expect 404 leave the body empty, because routing() checks the error code in the
    // JSON answer for them instead.
    void routing_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("exact path") << QByteArray("GET") << "/api/v1/items" << 200 << QByteArray("exact");
        QTest::newRow("query is not part of the path") << QByteArray("GET") << "/api/v1/items?page=2" << 200
                                                       << QByteArray("exact");
        QTest::newRow("regex matches the whole path") << QByteArray("GET") << "/api/v1/items/42" << 200
                                                      << QByteArray("item 42");
        // The pattern for an item would match the start of this path, so a 404 shows that the
        // whole path has to match.
        QTest::newRow("regex does not match a prefix") << QByteArray("GET") << "/api/v1/items/42/notes" << 404
                                                       << QByteArray();
        QTest::newRow("method must match") << QByteArray("DELETE") << "/api/v1/items" << 404 << QByteArray();
        QTest::newRow("star takes any method") << QByteArray("PATCH") << "/any" << 200 << QByteArray("any");
        // Both the regex route and the exact route fit this path. The regex handler would answer
        // "item 7", so "seven" proves that the later registration was chosen.
        QTest::newRow("newest route wins") << QByteArray("GET") << "/api/v1/items/7" << 200
                                           << QByteArray("seven");
        QTest::newRow("unknown path") << QByteArray("GET") << "/nowhere" << 404 << QByteArray();
        QTest::newRow("percent-encoded path is decoded") << QByteArray("GET") << "/t%C3%AAn" << 200
                                                         << QByteArray("decoded");
    }

    void routing() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        FakeBackend backend;
        backend.on("GET", QStringLiteral("/api/v1/items"), Response::text("exact"));
        // The handler builds its answer from the recorded path: for /api/v1/items/42 the last
        // section is 42, and the body becomes "item 42".
        backend.on("GET", QRegularExpression(QStringLiteral(R"(/api/v1/items/(\d+))")), [](const RecordedRequest &r) {
            return Response::text("item " + r.path.section(QLatin1Char('/'), -1).toUtf8());
        });
        // Has to be registered after the regex route, since the row about the newest route depends
        // on this order.
        backend.on("GET", QStringLiteral("/api/v1/items/7"), Response::text("seven"));
        backend.on("*", QStringLiteral("/any"), Response::text("any"));
        backend.on("GET", QStringLiteral("/tên"), Response::text("decoded"));

        QNetworkAccessManager nam;
        const Outcome o = finish(nam.sendCustomRequest(request(backend.url(path)), method));
        QVERIFY(o.finished);
        QCOMPARE(o.status, status);
        if (status == 404) {
            // The code in the body tells the backend's own answer for an unmatched request from a
            // 404 that a route might have been scripted to give.
            const auto json = parse(o.body);
            QCOMPARE(json.at("error").as_string(), "no_route");
        } else {
            QCOMPARE(o.body, body);
        }
    }

    void recordsMethodPathQueryHeadersAndBody() {
        FakeBackend backend;
        backend.on("POST", QStringLiteral("/api/v1/items"), Response::json(boost::json::object{{"ok", true}}, 201));

        QNetworkAccessManager nam;
        // The key b comes twice and the value of a is percent-encoded, which separates the views
        // of a query: the raw target keeps %C4%91%20x as sent, while the decoded value is "đ x".
        QNetworkRequest r = request(backend.url(QStringLiteral("/api/v1/items?b=2&a=%C4%91%20x&b=1")));
        r.setRawHeader("X-Request-Id", "id-1");
        r.setRawHeader("Authorization", "Bearer token");
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QByteArray payload = R"({"name":"Bình","n":5.0})";
        const Outcome o = finish(nam.post(r, payload));
        QCOMPARE(o.status, 201);
        QVERIFY(o.contentType.startsWith("application/json"));
        QCOMPARE(parse(o.body).at("ok").as_bool(), true);

        QCOMPARE(backend.requestCount(), 1);
        const RecordedRequest got = backend.requests().first();
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.path, QStringLiteral("/api/v1/items"));
        QCOMPARE(got.target, QByteArray("/api/v1/items?b=2&a=%C4%91%20x&b=1"));
        // The list keeps the order and both values of b, 2 and then 1; a map would lose one of
        // them.
        const QList<std::pair<QString, QString>> items{
            {QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("đ x")},
            {QStringLiteral("b"), QStringLiteral("1")}};
        QCOMPARE(got.queryItems(), items);
        QCOMPARE(got.queryValue(QStringLiteral("a")), QStringLiteral("đ x"));
        // Header names are looked up without regard to case, through the helper as well as
        // directly in the headers container. The client set X-Request-Id and Authorization in
        // mixed case.
        QCOMPARE(got.header("x-request-id"), QByteArray("id-1"));
        QCOMPARE(got.headers.value("AUTHORIZATION"), QByteArray("Bearer token"));
        QCOMPARE(got.header("content-length"), QByteArray::number(payload.size()));
        QCOMPARE(got.body, payload);
        QVERIFY(got.bodyComplete);
        // Real numbers stay real: the fake must not reshape the client's JSON.
        QVERIFY(got.json().has_value());
        QVERIFY(got.json()->at("n").is_double());

        // The path filter can be narrowed by method: the one POST is found, and a GET to the same
        // path counts as zero.
        QCOMPARE(backend.requestsTo(QStringLiteral("/api/v1/items"), "POST").size(), 1);
        QCOMPARE(backend.requestsTo(QStringLiteral("/api/v1/items"), "GET").size(), 0);
        backend.clearRequests();
        QCOMPARE(backend.requestCount(), 0);
    }

    void countsRequestsPerHeaderValue() {
        FakeBackend backend;
        backend.on("POST", QStringLiteral("/a"), Response::empty());
        backend.on("POST", QStringLiteral("/b"), Response::empty());
        QNetworkAccessManager nam;
        // An empty key leaves the header out altogether, which gives the case of a request that
        // must not be counted under any value.
        const auto post = [&](const char *path, const QByteArray &key) {
            QNetworkRequest r = request(backend.url(QString::fromLatin1(path)));
            if (!key.isEmpty())
                r.setRawHeader("Idempotency-Key", key);
            QCOMPARE(finish(nam.post(r, QByteArray("x"))).status, 204);
        };
        post("/a", "k1");
        post("/a", "k1");
        post("/a", "k2");
        post("/a", {});
        post("/b", "k1");
        // Path /a receives k1 twice, k2 once and one request without the header, which adds no
        // entry. Over all paths the post to /b raises k1 to 3. The two lookups spell the header
        // differently and must still agree with the posted name.
        const QHash<QByteArray, int> onA{{"k1", 2}, {"k2", 1}};
        QCOMPARE(backend.requestCountsByHeader("idempotency-key", QStringLiteral("/a")), onA);
        const QHash<QByteArray, int> everywhere{{"k1", 3}, {"k2", 1}};
        QCOMPARE(backend.requestCountsByHeader("Idempotency-Key"), everywhere);
    }

    void recordsMultipartBodyAsSent() {
        FakeBackend backend;
        backend.on("POST", QStringLiteral("/upload"), Response::empty(204));

        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="note")");
        field.setBody("xin chào");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="file"; filename="a.jpg")");
        file.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
        // The content holds line breaks, two dashes and a zero byte, which a careless multipart
        // parser could take for a delimiter or the end of the data. The length is passed
        // explicitly because the constructor would otherwise stop at the zero byte.
        const QByteArray image = QByteArray("\xff\xd8\xff\r\n--\r\n\x00\x01", 10) + QByteArray(70000, 'j');
        file.setBody(image);
        multi->append(field);
        multi->append(file);

        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.post(request(backend.url(QStringLiteral("/upload"))), multi);
        // The reply reads the parts while it sends, so they must live as long as it does. As a
        // child of the reply, the multipart object is deleted together with it in finish().
        multi->setParent(reply);
        const Outcome o = finish(reply);
        QCOMPARE(o.status, 204);

        const RecordedRequest got = backend.requests().first();
        QVERIFY(got.header("Content-Type").startsWith("multipart/form-data; boundary="));
        // The recorded body is compared with the length the client declared, boundaries and part
        // headers included; multipartParts() then splits that same body.
        QCOMPARE(got.header("Content-Length"), QByteArray::number(got.body.size()));
        const auto parts = got.multipartParts();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).name, QStringLiteral("note"));
        QCOMPARE(parts.at(0).body, QByteArray("xin chào"));
        QCOMPARE(parts.at(1).name, QStringLiteral("file"));
        QCOMPARE(parts.at(1).fileName, QStringLiteral("a.jpg"));
        QCOMPARE(parts.at(1).headers.value("content-type"), QByteArray("image/jpeg"));
        QCOMPARE(parts.at(1).body, image);
    }

    void queuedAnswersComeInOrderThenTheStandingOne() {
        FakeBackend backend;
        const QString path = QStringLiteral("/api/v1/refresh");
        backend.on("POST", path, Response::text("standing"));
        // The standing answer is registered first, yet the queued ones are used before it. Each
        // request takes one queued answer, whichever form it has: a fixed response or a handler.
        backend.queue("POST", path, Response::text("first", 401));
        backend.queue("POST", path, [](const RecordedRequest &r) { return Response::text("second " + r.body); });

        QNetworkAccessManager nam;
        QNetworkRequest r = request(backend.url(path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        QStringList seen;
        // The body carries the loop index. Request 0 gets the queued 401, request 1 reaches the
        // handler and returns as "second 1", and requests 2 and 3 get the standing answer.
        for (int i = 0; i < 4; ++i) {
            const Outcome o = finish(nam.post(r, QByteArray::number(i)));
            seen << QStringLiteral("%1 %2").arg(o.status).arg(QString::fromUtf8(o.body));
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("401 first"), QStringLiteral("200 second 1"),
                                    QStringLiteral("200 standing"), QStringLiteral("200 standing")}));

        // A route with only queued answers lets the request fall through once they are used up.
        backend.queue("GET", QStringLiteral("/once"), Response::text("once"));
        QCOMPARE(finish(nam.get(request(backend.url(QStringLiteral("/once"))))).status, 200);
        QCOMPARE(finish(nam.get(request(backend.url(QStringLiteral("/once"))))).status, 404);
    }

    void handlerThatThrowsAnswers500() {
        FakeBackend backend;
        // The return type has to be written out: the body only throws, so the lambda would
        // otherwise be deduced to return void and would not fit a handler.
        backend.on("GET", QStringLiteral("/boom"), [](const RecordedRequest &) -> Response {
            throw std::runtime_error("scripted failure");
        });
        QNetworkAccessManager nam;
        const Outcome o = finish(nam.get(request(backend.url(QStringLiteral("/boom")))));
        // The exception stays inside the backend and becomes an answer that carries its message,
        // so a failing handler shows up in the client's reply instead of ending the test program.
        QCOMPARE(o.status, 500);
        QVERIFY(o.body.contains("scripted failure"));
    }

    void deferredAnswerHoldsTheRequestUntilReleased() {
        FakeBackend backend;
        auto held = backend.hold("GET", QStringLiteral("/slow"));
        backend.on("GET", QStringLiteral("/fast"), Response::text("fast"));

        QNetworkAccessManager nam;
        QNetworkReply *slow = nam.get(request(backend.url(QStringLiteral("/slow"))));
        // The request travels through the event loop, so it has to be awaited before
        // held->request() is read.
        QVERIFY(held->waitForRequest());
        QVERIFY(held->isHeld());
        QCOMPARE(held->request()->path, QStringLiteral("/slow"));

        // Other requests go on while one is held.
        const Outcome fast = finish(nam.get(request(backend.url(QStringLiteral("/fast")))));
        QCOMPARE(fast.body, QByteArray("fast"));
        // The fast exchange has run the event loop from request to answer in the meantime, so an
        // answer leaking out of the held route would have had a chance to arrive.
        QVERIFY(!slow->isFinished());

        // Releases the held request. finish() then waits for the reply to arrive; from here on the
        // deferred response counts as answered and no longer as held.
        held->respond(Response::json(boost::json::object{{"done", 1}}));
        const Outcome o = finish(slow);
        QCOMPARE(o.status, 200);
        QCOMPARE(parse(o.body).at("done").as_int64(), 1);
        QVERIFY(held->isAnswered());
        QVERIFY(!held->isHeld());
    }

    void deferredAnswerSeesTheClientGiveUp() {
        FakeBackend backend;
        auto held = backend.hold("POST", QStringLiteral("/slow"));
        QNetworkAccessManager nam;
        QNetworkRequest r = request(backend.url(QStringLiteral("/slow")));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        QNetworkReply *reply = nam.post(r, QByteArray("x"));
        // Aborting earlier could stop the request before it reaches the backend, and then there
        // would be nothing to abandon.
        QVERIFY(held->waitForRequest());
        reply->abort();
        delete reply;
        // The backend learns of the abort when the connection closes, which needs the event loop.
        // The answer given after that is dropped, and isAnswered() stays false.
        QVERIFY(held->waitForAbandon());
        held->respond(Response::text("too late")); // must be harmless
        QVERIFY(!held->isAnswered());
    }

    void answerGivenBeforeTheRequestArrivesIsKept() {
        FakeBackend backend;
        auto held = backend.hold("GET", QStringLiteral("/x"));
        // No request is waiting yet, so the answer is stored and goes out when the first one
        // arrives. A test can therefore script a held route without caring which side is first.
        held->respond(Response::text("early"));
        QNetworkAccessManager nam;
        QCOMPARE(finish(nam.get(request(backend.url(QStringLiteral("/x"))))).body, QByteArray("early"));
    }

    void delayedAnswerComesAfterAQuickerOne() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/delayed"), Response::text("delayed").withDelay(80ms));
        backend.on("GET", QStringLiteral("/quick"), Response::text("quick"));

        QNetworkAccessManager nam;
        QNetworkReply *delayed = nam.get(request(backend.url(QStringLiteral("/delayed"))));
        // Makes sure that the delayed request has reached the backend before the quick one is
        // sent. Otherwise the quick answer could come first just because its request did, and the
        // order would say nothing about the delay.
        QVERIFY(backend.waitForRequests(1));
        const Outcome quick = finish(nam.get(request(backend.url(QStringLiteral("/quick")))));
        QCOMPARE(quick.body, QByteArray("quick"));
        // Holds as long as the quick round trip takes less than the 80 ms delay.
        QVERIFY(!delayed->isFinished());
        const Outcome o = finish(delayed);
        QCOMPARE(o.error, QNetworkReply::NoError);
        QCOMPARE(o.body, QByteArray("delayed"));
    }

    void stallIsEndedByTheClientTransferTimeout() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/stall"), Response::stall());
        backend.on("GET", QStringLiteral("/ok"), Response::text("ok"));

        QNetworkAccessManager nam;
        QNetworkRequest r = request(backend.url(QStringLiteral("/stall")));
        // Qt aborts the transfer after 50 ms without progress. The stalled route sends no response
        // head, which is why the status is 0 below.
        r.setTransferTimeout(50);
        const Outcome o = finish(nam.get(r));
        QVERIFY(o.finished);
        // Either code is accepted, since the choice between them for a transfer timeout is Qt's
        // and not the backend's.
        QVERIFY2(o.error == QNetworkReply::OperationCanceledError || o.error == QNetworkReply::TimeoutError,
                 QByteArray::number(o.error).constData());
        QCOMPARE(o.status, 0);
        // The timed-out request was recorded once, so the client did not send it again.
        QCOMPARE(backend.requestsTo(QStringLiteral("/stall")).size(), 1);

        // The stalled connection goes away with the client, and the backend keeps serving.
        QVERIFY(QTest::qWaitFor([&] { return backend.openConnectionCount() == 0; }, 5000));
        QCOMPARE(finish(nam.get(request(backend.url(QStringLiteral("/ok"))))).body, QByteArray("ok"));
    }

    void stallLimitCutsAForgottenStall() {
        FakeBackend backend;
        // This client sets no timeout of its own, so the backend has to end the stall. With a
        // limit of 30 ms the reply finishes long before the 5 s that finish() allows.
        backend.setStallLimit(30ms);
        backend.on("GET", QStringLiteral("/stall"), Response::stall());
        QNetworkAccessManager nam;
        const Outcome o = finish(nam.get(request(backend.url(QStringLiteral("/stall")))));
        QVERIFY(o.finished);
        QVERIFY(o.error != QNetworkReply::NoError);
    }

    // A streamed body on the wire: its framing, its length, and where a cut leaves it.
    void streamedBodyOnTheWire_data() {
        // A cutAfter of -1 stands for a body sent whole; otherwise it is the number of body bytes
        // after which the backend stops.
        QTest::addColumn<BodyFraming>("framing");
        QTest::addColumn<qint64>("cutAfter");
        QTest::newRow("declared length") << BodyFraming::ContentLength << qint64(-1);
        QTest::newRow("chunked") << BodyFraming::Chunked << qint64(-1);
        QTest::newRow("until close") << BodyFraming::CloseDelimited << qint64(-1);
        QTest::newRow("declared length, cut") << BodyFraming::ContentLength << qint64(70000);
        QTest::newRow("chunked, cut inside the second chunk") << BodyFraming::Chunked << qint64(70000);
    }

    void streamedBodyOnTheWire() {
        QFETCH(BodyFraming, framing);
        QFETCH(qint64, cutAfter);
        constexpr qint64 size = 150000;
        FakeBackend backend;
        // The body object is shared with the response and stays readable after the exchange, which
        // is how its sent, finished and cutByClient fields are checked at the end.
        const auto body = cutAfter < 0 ? StreamedBody::of(size, framing) : StreamedBody::cutShort(size, framing, cutAfter);
        backend.on("GET", QStringLiteral("/s"), Response::streamedBytes(body, "application/pdf"));
        // Read from a raw socket because a Qt reply would hand over the body already unframed. The
        // backend closes the connection after the body, which also ends the wait in rawExchange().
        const QByteArray wire = rawExchange(backend.port(), "GET /s HTTP/1.1\r\nHost: x\r\n\r\n");
        const qsizetype headEnd = wire.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        const QByteArray head = wire.left(headEnd).toLower();
        QByteArray data = wire.mid(headEnd + 4);
        bool terminated = false;
        if (framing == BodyFraming::Chunked) {
            QByteArray decoded;
            qsizetype pos = 0;
            // Each chunk is a size in hex, a line break, the data and another line break. For "4",
            // break, "abcd", break, the first break is at 1, the data starts at 3 and the next
            // chunk at 1 + 2 + 4 + 2 = 9. In a cut chunk mid() returns the bytes that exist, and
            // pos then lies past the end, so the loop stops with terminated still false.
            while (pos < data.size()) {
                const qsizetype eol = data.indexOf("\r\n", pos);
                QVERIFY(eol > pos);
                const qint64 length = data.mid(pos, eol - pos).toLongLong(nullptr, 16);
                if (length == 0) {
                    // The zero chunk must be followed by exactly one empty line, with no trailer
                    // and no further bytes.
                    terminated = data.mid(eol) == "\r\n\r\n";
                    break;
                }
                decoded += data.mid(eol + 2, length);
                pos = eol + 2 + length + 2;
            }
            data = decoded;
        }
        const qint64 expected = cutAfter < 0 ? size : cutAfter;
        QCOMPARE(data.size(), expected);
        // Every body byte is a 'v', so the count proves that no framing bytes slipped into the
        // data and that none were lost.
        QCOMPARE(data.count('v'), expected);
        // The header declares the full 150000 bytes even in the row cut at 70000. That mismatch is
        // what lets a client notice the cut.
        QCOMPARE(head.contains("content-length: " + QByteArray::number(size)), framing == BodyFraming::ContentLength);
        QCOMPARE(head.contains("transfer-encoding: chunked"), framing == BodyFraming::Chunked);
        QVERIFY(head.contains("connection: close"));
        // Without a declared length the closing zero chunk is the sign of a whole body, so it must
        // be missing when a chunked body is cut.
        QCOMPARE(terminated, framing == BodyFraming::Chunked && cutAfter < 0);
        QCOMPARE(body->sent, expected);
        QCOMPARE(body->finished, cutAfter < 0);
        // The backend ended the cut bodies itself, and that must not be reported as the client
        // going away.
        QVERIFY(!body->cutByClient);
    }

    void aStreamedBodyWaitsWhereItIsHeld() {
        FakeBackend backend;
        const auto body = StreamedBody::of(200000, BodyFraming::Chunked);
        // Set before the request is sent, since the backend reads it while streaming. It stops
        // after exactly 100000 of the 200000 bytes and goes on from there at resume().
        body->holdAfter = 100000;
        backend.on("GET", QStringLiteral("/s"), Response::streamedBytes(body, "application/pdf"));
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(request(backend.url(QStringLiteral("/s"))));
        QVERIFY(body->waitUntilHeld());
        QCOMPARE(body->sent, 100000);
        QVERIFY(!reply->isFinished());
        body->resume();
        const Outcome o = finish(reply);
        QCOMPARE(o.error, QNetworkReply::NoError);
        QCOMPARE(o.body.size(), 200000);
        QVERIFY(body->finished);
    }

    void faults_data() {
        // The column clientError says whether Qt reports the fault, and bodyComplete whether the
        // backend had read the whole request body when it struck. The first two faults strike
        // before that point, the others after it.
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("clientError");
        QTest::addColumn<bool>("bodyComplete");

        QTest::newRow("drop before body") << Fault::DropBeforeBody << true << false;
        QTest::newRow("drop mid request body") << Fault::DropMidRequestBody << true << false;
        QTest::newRow("drop after body") << Fault::DropAfterBody << true << true;
        QTest::newRow("drop mid response body") << Fault::DropMidResponseBody << true << true;
        QTest::newRow("content length too long") << Fault::ContentLengthTooLong << true << true;
        QTest::newRow("truncated chunk") << Fault::TruncatedChunk << true << true;
        QTest::newRow("garbage status line") << Fault::GarbageStatusLine << true << true;
        // The client cannot tell: it gets a shorter body that no longer parses.
        QTest::newRow("content length too short") << Fault::ContentLengthTooShort << false << true;
    }

    void faults() {
        QFETCH(Fault, fault);
        QFETCH(bool, clientError);
        QFETCH(bool, bodyComplete);

        FakeBackend backend;
        const QByteArray answer = R"({"data":{"items":[1,2,3,4,5,6,7,8]}})";
        // The same valid JSON is the basis for every fault, so a difference on the client's side
        // comes from the fault and not from the answer.
        backend.on("POST", QStringLiteral("/f"), Response::rawJson(answer).withFault(fault));
        backend.on("GET", QStringLiteral("/ok"), Response::text("ok"));

        QNetworkAccessManager nam;
        QNetworkRequest r = request(backend.url(QStringLiteral("/f")));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const Outcome o = finish(nam.post(r, QByteArray(4096, 'b')));
        QVERIFY(o.finished);
        if (clientError) {
            QVERIFY2(o.error != QNetworkReply::NoError, o.body.constData());
        } else {
            QCOMPARE(o.error, QNetworkReply::NoError);
            QVERIFY(!o.body.isEmpty());
            // The row with the short length looks like a success to Qt. What gives it away is a
            // body that is not empty, differs from the answer and fails to parse, which is the
            // situation client code has to handle.
            QVERIFY(o.body != answer);
            boost::system::error_code ec;
            boost::json::parse(boost::json::string_view(o.body.constData(), size_t(o.body.size())), ec);
            QVERIFY(ec);
        }
        // Qt may resend a request whose connection closed without an answer; each attempt is recorded.
        QVERIFY(backend.requestCount() >= 1);
        for (const auto &got : backend.requests()) {
            // Checked for each recorded attempt, because a resend has to meet the same fault at
            // the same point as the first one.
            QCOMPARE(got.bodyComplete, bodyComplete);
            if (bodyComplete)
                QCOMPARE(got.body, QByteArray(4096, 'b'));
        }
        // The faulty connections must be gone, and an ordinary request must still succeed; a fault
        // may spoil its own connection but not the server.
        QVERIFY(QTest::qWaitFor([&] { return backend.openConnectionCount() == 0; }, 5000));
        QCOMPARE(finish(nam.get(request(backend.url(QStringLiteral("/ok"))))).body, QByteArray("ok"));
    }

    void jsonContentTypeWithoutJson() {
        FakeBackend backend;
        // The text is sent as given and is not checked, although the content type says JSON. This
        // imitates a proxy that answers with a page of its own.
        backend.on("GET", QStringLiteral("/x"), Response::rawJson("<html>proxy error</html>"));
        QNetworkAccessManager nam;
        const Outcome o = finish(nam.get(request(backend.url(QStringLiteral("/x")))));
        QCOMPARE(o.status, 200);
        QVERIFY(o.contentType.startsWith("application/json"));
        QCOMPARE(o.body, QByteArray("<html>proxy error</html>"));
    }

    void redirect_data() {
        // The column followed gives the expected effect of the client's policy; the backend sends
        // the same kind of answer in each case.
        QTest::addColumn<int>("status");
        QTest::addColumn<QNetworkRequest::RedirectPolicy>("policy");
        QTest::addColumn<bool>("followed");

        QTest::newRow("301 manual") << 301 << QNetworkRequest::ManualRedirectPolicy << false;
        QTest::newRow("302 manual") << 302 << QNetworkRequest::ManualRedirectPolicy << false;
        // The answer is a usable redirect: a client that follows lands on the target.
        QTest::newRow("302 followed") << 302 << QNetworkRequest::NoLessSafeRedirectPolicy << true;
    }

    void redirect() {
        QFETCH(int, status);
        QFETCH(QNetworkRequest::RedirectPolicy, policy);
        QFETCH(bool, followed);

        FakeBackend backend;
        backend.on("GET", QStringLiteral("/old"), Response::redirect(backend.url(QStringLiteral("/new")).toEncoded(), status));
        backend.on("GET", QStringLiteral("/new"), Response::text("new"));

        QNetworkAccessManager nam;
        QNetworkRequest r = request(backend.url(QStringLiteral("/old")));
        // Replaces the manual policy that request() has set. When Qt follows, the same reply ends
        // with the body of the target instead of the redirect.
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
        const Outcome o = finish(nam.get(r));
        QVERIFY(o.finished);
        // Counting the requests at the target shows directly whether the redirect was followed,
        // whatever the reply says.
        QCOMPARE(backend.requestsTo(QStringLiteral("/new")).size(), followed ? 1 : 0);
        if (followed) {
            QCOMPARE(o.body, QByteArray("new"));
        } else {
            QCOMPARE(o.status, status);
            QCOMPARE(o.location, backend.url(QStringLiteral("/new")).toEncoded());
        }
    }

    void keepAliveServesParallelRequestsOnFewConnections() {
        FakeBackend backend;
        backend.on("GET", QRegularExpression(QStringLiteral("/item/\\d+")), [](const RecordedRequest &r) {
            // The short delay keeps requests open at the same time. Answering with the path lets
            // the loop below see whether a response was matched to the wrong request.
            return Response::text(r.path.toUtf8()).withDelay(20ms);
        });

        QNetworkAccessManager nam;
        constexpr int kRequests = 18;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < kRequests; ++i)
            replies << nam.get(request(backend.url(QStringLiteral("/item/%1").arg(i))));
        // All requests are started before the first wait, so they compete for connections. Waiting
        // in the order of sending is fine, since a reply that finished earlier returns at once.
        for (int i = 0; i < kRequests; ++i) {
            const Outcome o = finish(replies.at(i));
            QCOMPARE(o.error, QNetworkReply::NoError);
            QCOMPARE(o.body, QStringLiteral("/item/%1").arg(i).toUtf8());
        }
        QSet<int> connections;
        for (const auto &r : backend.requests())
            connections.insert(r.connectionId);
        // Qt opens at most 6 connections to one host and reuses them; closing after each answer would need 18.
        QVERIFY2(backend.connectionCount() <= 6, QByteArray::number(backend.connectionCount()).constData());
        // connectionCount() gives what the backend saw opened, while the set holds the connections
        // that carried requests. Both must stay within the limit, and together they have to serve
        // all 18 requests.
        QVERIFY(connections.size() <= 6);
        QCOMPARE(backend.requestCount(), kRequests);
    }

    void malformedRequestsGetAnErrorAndTheServerGoesOn_data() {
        // Each row is sent on a connection of its own, and just the start of the status line is
        // compared, so the reason phrase is left open.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("statusLine");

        QTest::newRow("not http") << QByteArray("hello there\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("bad method") << QByteArray("G(T / HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("relative target") << QByteArray("GET x HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("http/2 preface") << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << QByteArray("HTTP/1.1 505");
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("bare line feed") << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("bad content length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n")
                                            << QByteArray("HTTP/1.1 400");
        // Two lengths that differ leave it unclear where the body ends: after "a" or after "ab".
        // The request is rejected rather than one of them being picked.
        QTest::newRow("conflicting content lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << QByteArray("HTTP/1.1 400");
        // By the length the body would be one byte, by the chunks it would be empty. As the two
        // framings disagree, the request is rejected.
        QTest::newRow("length and chunked")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
            << QByteArray("HTTP/1.1 400");
        QTest::newRow("unknown coding") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n")
                                        << QByteArray("HTTP/1.1 501");
        QTest::newRow("bad chunk size") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n")
                                        << QByteArray("HTTP/1.1 400");
        QTest::newRow("unknown expectation") << QByteArray("POST / HTTP/1.1\r\nExpect: magic\r\nContent-Length: 1\r\n\r\n")
                                             << QByteArray("HTTP/1.1 417");
        // No body follows, so the 413 has to come from the announced length alone; a backend that
        // waited for the data would give no answer here.
        QTest::newRow("huge body announced") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n")
                                             << QByteArray("HTTP/1.1 413");
        // The header line runs on for 71680 bytes and has no end. The backend must give up on
        // size, because the empty line that closes a head does not come.
        QTest::newRow("endless head") << QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(70 * 1024, 'a')
                                      << QByteArray("HTTP/1.1 431");
    }

    void malformedRequestsGetAnErrorAndTheServerGoesOn() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, statusLine);

        FakeBackend backend;
        // Takes any method on "/", so the rows that use this path cannot fail for lack of a route.
        // The error has to come from reading the request.
        backend.on("*", QStringLiteral("/"), Response::text("root"));
        const QByteArray answer = rawExchange(backend.port(), bytes);
        QVERIFY2(answer.startsWith(statusLine), answer.left(80).constData());
        // A request that cannot be read is not recorded as one; it is listed once under the
        // protocol errors. Tests that count requests are thus not disturbed by broken input.
        QCOMPARE(backend.requestCount(), 0);
        QCOMPARE(backend.protocolErrors().size(), 1);

        QNetworkAccessManager nam;
        QCOMPARE(finish(nam.get(request(backend.url(QStringLiteral("/"))))).body, QByteArray("root"));
    }

    void rawRequestFraming_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("bodies");

        // The chunks of 4 and 3 bytes join to "abcdefg". The extension x=y after the size and the
        // trailer after the last chunk must not end up in the body.
        QTest::newRow("chunked body with extension and trailer")
            << QByteArray("POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                          "4;x=y\r\nabcd\r\n3\r\nefg\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << QList<QByteArray>{"abcdefg"};
        // The second request starts right after the three bytes of "one", so the backend has to
        // stop at the declared length and keep the rest. The close header on the last request lets
        // rawExchange() return early.
        QTest::newRow("two pipelined requests")
            << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\none"
                          "POST /echo HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\ntwo")
            << QList<QByteArray>{"one", "two"};
        // An empty line before each request line is skipped. The last request needs no close
        // header, because HTTP/1.0 closes after the answer by default.
        QTest::newRow("stray line breaks between requests")
            << QByteArray("\r\nGET /echo HTTP/1.1\r\n\r\n\r\nGET /echo HTTP/1.0\r\n\r\n")
            << QList<QByteArray>{"", ""};
    }

    void rawRequestFraming() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, bodies);

        FakeBackend backend;
        backend.on("*", QStringLiteral("/echo"), [](const RecordedRequest &r) { return Response::text("got:" + r.body); });
        const QByteArray answer = rawExchange(backend.port(), bytes);
        // Comparing the count first also keeps the index into the recorded requests in range
        // below.
        QCOMPARE(backend.requestCount(), bodies.size());
        qsizetype from = 0;
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            QCOMPARE(backend.requests().at(i).body, bodies.at(i));
            // Each search starts where the last match was found. With the bodies "one" and "two",
            // "got:two" therefore has to come after "got:one", as pipelined answers must keep the
            // order of their requests.
            from = answer.indexOf("got:" + bodies.at(i), from);
            QVERIFY2(from >= 0, answer.constData());
        }
        QVERIFY(backend.protocolErrors().isEmpty());
    }

    void expectContinueIsAnswered() {
        FakeBackend backend;
        backend.on("PUT", QStringLiteral("/file"), Response::empty(204));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, backend.port());
        QVERIFY(socket.waitForConnected(2000));
        // Sends the head alone. The client then waits for leave to send the body, as the Expect
        // header promises.
        socket.write("PUT /file HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
        QByteArray got;
        // The condition adds new data to what was read before, so an answer that arrives in
        // several pieces is still recognised.
        QVERIFY(QTest::qWaitFor([&] { return (got += socket.readAll()).contains("\r\n\r\n"); }, 3000));
        QVERIFY(got.startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
        // The interim answer comes before the request counts as received; it is recorded once its
        // five body bytes are in.
        QCOMPARE(backend.requestCount(), 0);
        socket.write("hello");
        QVERIFY(QTest::qWaitFor([&] { return (got += socket.readAll()).contains("204"); }, 3000));
        QCOMPARE(backend.requests().first().body, QByteArray("hello"));
    }

    void endsConnectionsItHolds() {
        QNetworkAccessManager nam;
        QNetworkReply *heldReply = nullptr;
        QNetworkReply *stalledReply = nullptr;
        // Declared outside the block, as are the client and the replies, so that all of them
        // outlive the backend and can be checked after its destruction.
        std::shared_ptr<vudar::testing::DeferredResponse> held;
        {
            FakeBackend backend;
            held = backend.hold("GET", QStringLiteral("/held"));
            backend.on("GET", QStringLiteral("/stall"), Response::stall());
            heldReply = nam.get(request(backend.url(QStringLiteral("/held"))));
            stalledReply = nam.get(request(backend.url(QStringLiteral("/stall"))));
            // Both requests must have reached the backend before it is destroyed. Otherwise the
            // replies could fail just because nobody was listening any more.
            QVERIFY(held->waitForRequest());
            QVERIFY(backend.waitForRequests(2));
        }
        // Destroying the backend marks a held request as abandoned, so a test that still owns the
        // deferred response can tell that no client is waiting.
        QVERIFY(held->isAbandoned());
        // Neither reply was answered, and both have to end with an error rather than hang until
        // the limit in finish().
        for (QNetworkReply *reply : {heldReply, stalledReply}) {
            const Outcome o = finish(reply);
            QVERIFY(o.finished);
            QVERIFY(o.error != QNetworkReply::NoError);
        }
    }

    void webSocketNegotiatesASubprotocol_data() {
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("chosen");

        // Both sides know both names but order them differently. The server's list puts zoviri.b
        // first, and that order decides.
        QTest::newRow("server preference")
            << QStringList{"zoviri.b", "zoviri.a"} << QStringList{"zoviri.a", "zoviri.b"} << "zoviri.b";
        QTest::newRow("the one in common") << QStringList{"zoviri.a"} << QStringList{"x", "zoviri.a"} << "zoviri.a";
        // Without a common name the upgrade still succeeds, with an empty subprotocol. The test
        // expects an accepted connection in each row, this one included.
        QTest::newRow("nothing in common") << QStringList{"zoviri.a"} << QStringList{"x"} << "";
        QTest::newRow("server supports none") << QStringList{} << QStringList{"zoviri.a"} << "";
        QTest::newRow("client offers none") << QStringList{"zoviri.a"} << QStringList{} << "";
    }

    void webSocketNegotiatesASubprotocol() {
        QFETCH(QStringList, supported);
        QFETCH(QStringList, offered);
        QFETCH(QString, chosen);

        FakeBackend backend;
        backend.onWebSocket(QStringLiteral("/ws"), WebSocketAnswer::accept(supported));

        QWebSocket client;
        QWebSocketHandshakeOptions options;
        options.setSubprotocols(offered);
        client.open(QNetworkRequest(backend.wsUrl(QStringLiteral("/ws"))), options);
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000));
        QCOMPARE(client.subprotocol(), chosen);
        // The client's connected state does not say that the backend has already registered its
        // socket, so that side is awaited separately before lastWebSocket() is used.
        QVERIFY(backend.waitForWebSockets(1));
        QCOMPARE(backend.lastWebSocket()->subprotocol(), chosen);
        const auto upgrade = backend.webSocketUpgrades().first();
        // The offers are recorded in the client's order, including names that the server does not
        // support.
        QCOMPARE(upgrade.offeredSubprotocols, offered);
        QCOMPARE(upgrade.acceptedSubprotocol, chosen);
        QVERIFY(upgrade.accepted);
    }

    void webSocketFramesBothWays() {
        FakeBackend backend;
        backend.onWebSocket(QStringLiteral("/api/v1/realtime"), WebSocketAnswer::accept({QStringLiteral("zoviri.v1")}));

        QWebSocket client;
        QStringList received;
        connect(&client, &QWebSocket::textMessageReceived, this, [&](const QString &t) { received << t; });
        // The query is not part of the route: the path alone selects it, and the cursor is read
        // from the recorded upgrade request afterwards.
        QNetworkRequest r(backend.wsUrl(QStringLiteral("/api/v1/realtime?cursor=12")));
        r.setRawHeader("Authorization", "Bearer t");
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({QStringLiteral("zoviri.v1")});
        client.open(r, options);
        QVERIFY(backend.waitForWebSockets(1));
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000));
        auto *socket = backend.lastWebSocket();
        QCOMPARE(socket->path(), QStringLiteral("/api/v1/realtime"));
        QCOMPARE(socket->upgrade().request.queryValue(QStringLiteral("cursor")), QStringLiteral("12"));
        QCOMPARE(socket->upgrade().request.header("authorization"), QByteArray("Bearer t"));
        QCOMPARE(backend.requestCount(), 0); // upgrades are not REST requests

        client.sendTextMessage(QStringLiteral(R"({"type":"authenticate","ticket":"t1"})"));
        client.sendBinaryMessage(QByteArray("\x01\x02", 2));
        // Texts and binary messages are kept in separate lists, so each list is awaited by itself
        // and the index 0 refers to the first text.
        QVERIFY(socket->waitForTexts(1));
        QCOMPARE(socket->textJson(0)->at("ticket").as_string(), "t1");
        QVERIFY(QTest::qWaitFor([&] { return socket->binaries().size() == 1; }, 5000));

        socket->sendJson(boost::json::object{{"type", "ready"}, {"cursor", 0}});
        socket->sendText(QStringLiteral(R"({"type":"pong"})"));
        QVERIFY(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
        // Comparing the exact text works because a Boost.JSON object keeps its keys in the order
        // of insertion, so type is written before cursor.
        QCOMPARE(received.at(0), QStringLiteral(R"({"type":"ready","cursor":0})"));

        client.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("bye"));
        // The close code and reason are read after the disconnect, when the client's close frame
        // has been processed.
        QVERIFY(socket->waitForDisconnected());
        QCOMPARE(socket->clientCloseCode(), QWebSocketProtocol::CloseCodeNormal);
        QCOMPARE(socket->clientCloseReason(), QStringLiteral("bye"));
    }

    void webSocketServerEndsTheConnection_data() {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QWebSocketProtocol::CloseCode>("code");
        QTest::addColumn<QString>("reason");

        QTest::newRow("close with code") << false << QWebSocketProtocol::CloseCodePolicyViolated << "ticket expired";
        QTest::newRow("going away") << false << QWebSocketProtocol::CloseCodeGoingAway << "";
        // The drop row does not use code and reason; they merely fill the columns.
        QTest::newRow("drop without close frame") << true << QWebSocketProtocol::CloseCodeNormal << "";
    }

    void webSocketServerEndsTheConnection() {
        QFETCH(bool, drop);
        QFETCH(QWebSocketProtocol::CloseCode, code);
        QFETCH(QString, reason);

        FakeBackend backend;
        backend.onWebSocket(QStringLiteral("/ws"));
        QWebSocket client;
        // Created before open(), so that a disconnect cannot slip by unnoticed at any point of the
        // test.
        QSignalSpy disconnected(&client, &QWebSocket::disconnected);
        client.open(backend.wsUrl(QStringLiteral("/ws")));
        QVERIFY(backend.waitForWebSockets(1));
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000));

        if (drop)
            backend.lastWebSocket()->drop();
        else
            backend.lastWebSocket()->close(code, reason);
        // wait() reacts to a signal emitted after the call; the count covers a disconnect that had
        // already been noticed before it.
        QVERIFY(disconnected.wait(5000) || disconnected.size() == 1);
        if (drop) {
            // Without a close frame Qt keeps its default close code; the lost connection shows as the error.
            QCOMPARE(client.error(), QAbstractSocket::RemoteHostClosedError);
        } else {
            QCOMPARE(client.closeCode(), code);
            QCOMPARE(client.closeReason(), reason);
        }
        // The backend keeps the socket object after the connection has ended, so lastWebSocket()
        // still refers to the same one here.
        QVERIFY(backend.lastWebSocket()->waitForDisconnected());
    }

    void webSocketUpgradeRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");

        QTest::newRow("refused 403") << "/ws" << 403;
        QTest::newRow("refused 503") << "/ws" << 503;
        // An upgrade to an unknown path is recorded as refused with 404, in the same way as a
        // scripted refusal.
        QTest::newRow("no such route") << "/elsewhere" << 404;
    }

    void webSocketUpgradeRefused() {
        QFETCH(QString, path);
        QFETCH(int, status);

        FakeBackend backend;
        backend.onWebSocket(QStringLiteral("/ws"), WebSocketAnswer::refuse(status));
        QWebSocket client;
        // In QWebSocket the name error stands for both a getter and a signal, so the overload has
        // to be picked by its argument.
        QSignalSpy errors(&client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        client.open(backend.wsUrl(path));
        QVERIFY(QTest::qWaitFor([&] { return errors.size() > 0; }, 5000));
        QVERIFY(client.state() != QAbstractSocket::ConnectedState);
        // A refused upgrade leaves a record with its status but creates no socket, so waiting for
        // sockets cannot succeed by mistake.
        QVERIFY(backend.webSockets().isEmpty());
        QCOMPARE(backend.webSocketUpgrades().size(), 1);
        QCOMPARE(backend.webSocketUpgrades().first().refusedStatus, status);
        QVERIFY(!backend.webSocketUpgrades().first().accepted);
    }

    void malformedUpgradeIsRefusedAndTheServerGoesOn() {
        FakeBackend backend;
        backend.onWebSocket(QStringLiteral("/ws"));
        // The shared head lacks the key and the version, which the two requests below add
        // differently. Its Connection header is a list, in which Upgrade has to be found beside
        // keep-alive.
        const QByteArray head = "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n";
        // Has the supported version but no key, which makes the handshake malformed: 400.
        QByteArray answer = rawExchange(backend.port(), head + "Sec-WebSocket-Version: 13\r\n\r\n");
        QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.left(80).constData());
        // Now the key is present and the version is the problem. It gets 426 instead of 400, which
        // tells a client to try another version.
        answer = rawExchange(backend.port(), head + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                    "Sec-WebSocket-Version: 8\r\n\r\n");
        QVERIFY2(answer.startsWith("HTTP/1.1 426"), answer.left(80).constData());
        QVERIFY(backend.webSockets().isEmpty());
        QCOMPARE(backend.protocolErrors().size(), 2);

        QWebSocket client;
        client.open(backend.wsUrl(QStringLiteral("/ws")));
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000));
    }

    void webSocketQueuedRefusalThenAccept() {
        FakeBackend backend;
        backend.onWebSocket(QStringLiteral("/ws"));
        // The queued refusal is used up by the first upgrade, and the second falls back to the
        // standing acceptance. Response::drop() ends the connection without an HTTP answer, so the
        // client sees a network failure and not a status.
        backend.queueWebSocket(QStringLiteral("/ws"), WebSocketAnswer::refuse(Response::drop()));

        QWebSocket first;
        QSignalSpy firstErrors(&first, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        first.open(backend.wsUrl(QStringLiteral("/ws")));
        QVERIFY(QTest::qWaitFor([&] { return firstErrors.size() > 0; }, 5000));

        QWebSocket second;
        second.open(backend.wsUrl(QStringLiteral("/ws")));
        QVERIFY(QTest::qWaitFor([&] { return second.state() == QAbstractSocket::ConnectedState; }, 5000));
        // Both attempts are recorded as upgrades, while only the accepted one has become a socket.
        QCOMPARE(backend.webSocketUpgrades().size(), 2);
        QCOMPARE(backend.webSockets().size(), 1);
    }

    void webSocketsAndRestShareThePort() {
        FakeBackend backend;
        backend.onWebSocket(QStringLiteral("/ws"));
        // The same path has a WebSocket route and a REST route. The upgrade request and the plain
        // GET must each find their own, and the open socket must survive the GET.
        backend.on("GET", QStringLiteral("/ws"), Response::text("plain"));

        QWebSocket client;
        client.open(backend.wsUrl(QStringLiteral("/ws")));
        QVERIFY(backend.waitForWebSockets(1));
        QNetworkAccessManager nam;
        QCOMPARE(finish(nam.get(request(backend.url(QStringLiteral("/ws"))))).body, QByteArray("plain"));
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000));
        backend.lastWebSocket()->sendText(QStringLiteral("still here"));
        // Attaching the spy after sending is in time, because the client's signal needs the event
        // loop, and that does not run again before wait().
        QSignalSpy texts(&client, &QWebSocket::textMessageReceived);
        QVERIFY(texts.wait(5000));
    }
};

// Provides a QCoreApplication, whose event loop the sockets and timers need, without requiring a
// display.
QTEST_GUILESS_MAIN(FakeBackendTest)
#include "fake_backend_test.moc"
