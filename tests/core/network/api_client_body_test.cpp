// Answer bodies on the wire: answers cut short, the body size limit, and bodies streamed to a sink.

#include "core/network/api_client.h"

#include "api_client_fixture.h"

#include <QtTest>
#include <boost/json/object.hpp>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::ClientFixture;
using vudar::testing::waitForTask;
using vudar::testing::BodyFraming;
using vudar::testing::Response;
using vudar::testing::StreamedBody;

namespace {

const QString filePath = QStringLiteral("/files/1");
const QString connectionFailure = QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại.");

// The HTTP client's error a request ended with; none when it succeeded.
std::optional<HttpError> errorOf(QCoro::Task<ApiResponse> task)
{
    try {
        waitForTask(std::move(task), 60s);
    } catch (const HttpException &failure) {
        return failure.error();
    }
    return std::nullopt;
}

RequestOptions bytesRequest()
{
    RequestOptions options;
    options.responseType = ResponseType::bytes;
    return options;
}

// A signed-in client whose file request is answered with `body`.
struct StreamedAnswer {
    explicit StreamedAnswer(std::shared_ptr<StreamedBody> streamed) : body(std::move(streamed))
    {
        f.save({});
        f.backend.on("GET", f.api(filePath), Response::streamedBytes(body, "application/octet-stream"));
        client = f.client();
    }

    ClientFixture f;
    std::shared_ptr<StreamedBody> body;
    std::unique_ptr<ApiClient> client;
};

// A bytes request for a streamed answer no longer than `limit`; with `streamed`, its body goes to
// a sink that counts it there.
RequestOptions limitedRequest(qint64 limit, qint64 *streamed)
{
    RequestOptions options = bytesRequest();
    options.maxBodyBytes = limit;
    if (streamed)
        options.bodySink = [streamed](QByteArrayView piece) {
            *streamed += piece.size();
            return true;
        };
    return options;
}

} // namespace

class ApiClientBodyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whatever the request expects, an answer that stops mid-body is no answer: not half a body
    // delivered as a success, nor a decoding failure that blames the server's data.
    void truncatedAnswerIsATransportFailure_data()
    {
        QTest::addColumn<BodyFraming>("framing");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<ResponseType>("type");
        QTest::addColumn<bool>("sink");
        struct Way {
            const char *name;
            BodyFraming framing;
            bool reset;
        };
        const Way ways[] = {{"dropped mid-body", BodyFraming::ContentLength, true},
                            {"Content-Length longer than what arrives", BodyFraming::ContentLength, false},
                            {"truncated chunk", BodyFraming::Chunked, false}};
        for (const Way &way : ways) {
            QTest::addRow("%s, bytes", way.name) << way.framing << way.reset << ResponseType::bytes << false;
            QTest::addRow("%s, bytes into a sink", way.name) << way.framing << way.reset << ResponseType::bytes << true;
            QTest::addRow("%s, text", way.name) << way.framing << way.reset << ResponseType::text << false;
            QTest::addRow("%s, JSON", way.name) << way.framing << way.reset << ResponseType::json << false;
        }
    }

    void truncatedAnswerIsATransportFailure()
    {
        QFETCH(BodyFraming, framing);
        QFETCH(bool, reset);
        QFETCH(ResponseType, type);
        QFETCH(bool, sink);
        // Cut well past what the sockets hold, so the client has read most of the body by then.
        constexpr qint64 cutAfter = (64 << 20) + 1000;
        StreamedAnswer answer(StreamedBody::cutShort(128 << 20, framing, cutAfter, reset));

        RequestOptions options;
        options.responseType = type;
        qint64 streamed = 0;
        if (sink)
            options.bodySink = [&streamed](QByteArrayView piece) {
                streamed += piece.size();
                return true;
            };
        const std::optional<HttpError> error = errorOf(answer.client->get(filePath, {}, options));
        QVERIFY(error);
        QVERIFY(!error->hasAnswer());
        QVERIFY(!error->failure);
        QVERIFY(!error->tooLarge);
        QVERIFY(error->networkError != QNetworkReply::NoError);
        const ApiFailure failure = ApiFailure::fromTransport(*error);
        QCOMPARE(failure.message(), connectionFailure);
        QVERIFY(!failure.statusCode());
        QVERIFY(streamed <= cutAfter);
        QCOMPARE(answer.body->sent, cutAfter);
    }

    // The limit holds for declared and undeclared lengths alike; a body of exactly the limit passes.
    void bodyLimit_data()
    {
        QTest::addColumn<BodyFraming>("framing");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sink");
        QTest::addColumn<bool>("passes");
        constexpr qint64 limit = 1 << 20;
        const std::pair<const char *, BodyFraming> framings[] = {{"declared", BodyFraming::ContentLength},
                                                                 {"chunked", BodyFraming::Chunked},
                                                                 {"until close", BodyFraming::CloseDelimited}};
        for (const auto &[name, framing] : framings) {
            QTest::addRow("%s, exactly the limit", name) << framing << limit << false << true;
            QTest::addRow("%s, one byte over", name) << framing << limit + 1 << false << false;
            QTest::addRow("%s, exactly the limit into a sink", name) << framing << limit << true << true;
            QTest::addRow("%s, one byte over into a sink", name) << framing << limit + 1 << true << false;
        }
    }

    void bodyLimit()
    {
        QFETCH(BodyFraming, framing);
        QFETCH(qint64, size);
        QFETCH(bool, sink);
        QFETCH(bool, passes);
        StreamedAnswer answer(StreamedBody::of(size, framing));
        qint64 streamed = 0;
        const RequestOptions options = limitedRequest(1 << 20, sink ? &streamed : nullptr);
        try {
            const ApiResponse response = waitForTask(answer.client->get(filePath, {}, options), 60s);
            QVERIFY(passes);
            QCOMPARE(response.bytes.size(), sink ? 0 : size);
            QCOMPARE(streamed, sink ? size : 0);
        } catch (const HttpException &failure) {
            QVERIFY2(!passes, qPrintable(failure.message()));
            QVERIFY(failure.error().tooLarge);
            QVERIFY(!failure.error().hasAnswer());
            QVERIFY(streamed <= *options.maxBodyBytes);
        }
    }

    // A large body is cut off soon after the limit: the server sees the client go long before
    // the end, and nothing near the whole body is ever taken in.
    void aLargeBodyIsCutOffSoonAfterTheLimit_data()
    {
        QTest::addColumn<BodyFraming>("framing");
        QTest::newRow("declared") << BodyFraming::ContentLength;
        QTest::newRow("chunked") << BodyFraming::Chunked;
        QTest::newRow("until close") << BodyFraming::CloseDelimited;
    }

    void aLargeBodyIsCutOffSoonAfterTheLimit()
    {
        QFETCH(BodyFraming, framing);
        constexpr qint64 limit = 8 << 20;
        constexpr qint64 size = 256 << 20;
        StreamedAnswer answer(StreamedBody::of(size, framing));
        const auto &body = answer.body;
        qint64 streamed = 0;
        const std::optional<HttpError> error = errorOf(answer.client->get(filePath, {}, limitedRequest(limit, &streamed)));
        QVERIFY(error);
        QVERIFY(error->tooLarge);
        QVERIFY(streamed <= limit);
        QVERIFY(QTest::qWaitFor([&] { return body->cutByClient; }, 10000));
        // What the sockets between the two ends hold is all that goes past the limit; a declared
        // length over it is refused before the body is read at all.
        const qint64 reached = framing == BodyFraming::ContentLength ? 0 : limit;
        QVERIFY2(body->sent < reached + (40 << 20), qPrintable(QString::number(body->sent)));
    }

    // The sink takes the accepted body in order and may stop it; an error answer keeps its body
    // for the failure's message and never reaches the sink.
    void bodySink()
    {
        ClientFixture f;
        f.save({});
        QByteArray whole;
        for (int i = 0; i < 40000; ++i)
            whole += QByteArray::number(i) + ',';
        f.backend.queue("GET", f.api(filePath), Response::bytes(whole, "text/csv"));
        f.backend.queue("GET", f.api(filePath), Response::json(boost::json::object{{"message", "Tệp đã bị xóa."}}, 404));
        const auto large = StreamedBody::of(64 << 20, BodyFraming::Chunked);
        f.backend.queue("GET", f.api(filePath), Response::streamedBytes(large, "video/mp4"));
        auto client = f.client();

        QByteArray streamed;
        int pieces = 0;
        bool refuse = false;
        RequestOptions options = bytesRequest();
        options.bodySink = [&](QByteArrayView piece) {
            streamed += piece;
            ++pieces;
            return !refuse;
        };
        const ApiResponse response = waitForTask(client->get(filePath, {}, options));
        QCOMPARE(response.statusCode, 200);
        QVERIFY(response.bytes.isEmpty());
        QCOMPARE(streamed, whole);
        QVERIFY(pieces >= 1);

        streamed.clear();
        const std::optional<HttpError> missing = errorOf(client->get(filePath, {}, options));
        QVERIFY(missing);
        QCOMPARE(ApiFailure::fromTransport(*missing).message(), QStringLiteral("Tệp đã bị xóa."));
        QCOMPARE(missing->status, 404);
        QVERIFY(streamed.isEmpty());

        refuse = true;
        const std::optional<HttpError> refused = errorOf(client->get(filePath, {}, options));
        QVERIFY(refused);
        QVERIFY(!refused->hasAnswer());
        QVERIFY(!refused->tooLarge);
        QVERIFY(QTest::qWaitFor([&] { return large->cutByClient; }, 10000));
        QVERIFY(large->sent < large->size);
    }
};

QTEST_GUILESS_MAIN(ApiClientBodyTest)
#include "api_client_body_test.moc"
