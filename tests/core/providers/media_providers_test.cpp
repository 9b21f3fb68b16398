// Media bytes against the fake backend: backend paths only, the video poster's checks (type,
// size announced and received, JPEG start) that show a bad poster as missing, and the providers.

#include "core/providers/media_providers.h"
#include "core/providers/session_providers.h"
#include "core/providers/graph_fixture.h"
#include "support/signed_in_client.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
namespace json = boost::json;

// Qt Test carries a column from poster_data to the QFETCH in poster inside a QVariant, so Response
// has to be known to the metatype system before either of them is compiled.
Q_DECLARE_METATYPE(vudar::testing::Response)

namespace {

const QString posterPath = QStringLiteral("/attachments/31?variant=poster");

// Only the first two bytes imitate a JPEG; the rest is filler, so jpeg(4) is FF D8 followed by
// "jj". The size must be at least 1, because the first byte is written without a check.
QByteArray jpeg(qsizetype size)
{
    QByteArray bytes(size, 'j');
    bytes[0] = char(0xFF);
    if (size > 1)
        bytes[1] = char(0xD8);
    return bytes;
}

// A chunked HTTP body has no length up front, so the reader can learn its size only by counting
// what arrives. This drives the received-size check apart from the announced-size one.
Response chunked(Response response)
{
    return std::move(response).withHeader("Transfer-Encoding", "chunked");
}

// Turns the outcome into text that QCOMPARE can show: the message of an ApiFailure, or a fixed
// phrase when the task succeeds. Any other exception passes through and fails the test.
QString failureOf(QCoro::Task<QByteArray> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

} // namespace

class MediaProvidersTest : public QObject {
    Q_OBJECT

private slots:
    void poster_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<qsizetype>("size"); // of the bytes given back; 0 is a missing poster
        const QByteArray type = "image/jpeg";
        // The limit is inclusive: 98304 bytes (96 * 1024) come back whole, while 98305 give an
        // empty result.
        QTest::newRow("at the limit") << Response::bytes(jpeg(98304), type) << qsizetype(98304);
        QTest::newRow("one byte over") << Response::bytes(jpeg(98305), type) << qsizetype(0);
        QTest::newRow("at the limit, not announced") << chunked(Response::bytes(jpeg(98304), type)) << qsizetype(98304);
        QTest::newRow("over, not announced") << chunked(Response::bytes(jpeg(98305), type)) << qsizetype(0);
        // 4 << 20 is 4194304 bytes, over 42 times the limit.
        QTest::newRow("far over, not announced") << chunked(Response::bytes(jpeg(4 << 20), type)) << qsizetype(0);
        // Four bytes is the smallest size accepted. The next row also starts with FF D8 but has
        // one byte fewer, and is refused.
        QTest::newRow("four bytes") << Response::bytes(jpeg(4), type) << qsizetype(4);
        QTest::newRow("three bytes") << Response::bytes(jpeg(3), type) << qsizetype(0);
        QTest::newRow("no body") << Response::bytes({}, type) << qsizetype(0);
        // The type and the content are checked separately: here the type is right and the bytes
        // are wrong, and in the next row the bytes start as a JPEG but the type is PNG.
        QTest::newRow("not a JPEG start") << Response::bytes(QByteArray("\x89PNG\r\n\x1a\n", 8), type) << qsizetype(0);
        QTest::newRow("a PNG") << Response::bytes(jpeg(1024), "image/png") << qsizetype(0);
        QTest::newRow("a large PNG") << chunked(Response::bytes(jpeg(4 << 20), "image/png")) << qsizetype(0);
        QTest::newRow("no type") << Response::bytes(jpeg(1024), "") << qsizetype(0);
        // Surrounding spaces, letter case and parameters of the type make no difference.
        QTest::newRow("type with parameters") << Response::bytes(jpeg(1024), " Image/JPEG ; q=1") << qsizetype(1024);
        // From here on the answers are failures of the request itself. They must also end as empty
        // bytes: an exception from readMediaBytes would fail the row.
        QTest::newRow("not found") << Response::bytes(jpeg(1024), type, 404) << qsizetype(0);
        QTest::newRow("a redirect") << Response::redirect("https://cdn.example/p.jpg") << qsizetype(0);
        QTest::newRow("dropped") << Response::drop() << qsizetype(0);
    }

    void poster()
    {
        QFETCH(Response, answer);
        QFETCH(qsizetype, size);
        SignedInClient env;
        // The route is registered by path alone; the query of posterPath is checked on the
        // recorded request below.
        env.backend.on("GET", SignedInClient::api(QStringLiteral("/attachments/31")), answer);
        const QByteArray bytes = waitForTask(readMediaBytes(env.client, posterPath));
        QCOMPARE(bytes.size(), size);
        // A refused poster gives empty bytes although the answer may have had a body, so the
        // content is compared only when bytes are expected.
        if (size)
            QCOMPARE(bytes, answer.body);
        const auto request = env.backend.requestsTo(SignedInClient::api(QStringLiteral("/attachments/31"))).first();
        QCOMPARE(request.header("Accept"), QByteArray("image/jpeg"));
        QCOMPARE(request.queryValue(QStringLiteral("variant")), QStringLiteral("poster"));
    }

    // A poster asked for with an expired token is refreshed and asked for again, as any request.
    void posterAfterARefresh()
    {
        // Queued answers are used in order: the first GET gets the 401, the client renews its
        // tokens, and the second GET gets the JPEG. The 64 bytes can come only from that second
        // answer.
        SignedInClient env;
        env.backend.queue("GET", SignedInClient::api(QStringLiteral("/attachments/31")),
                          Response::json(json::object{{"message", "expired"}}, 401));
        env.backend.queue("POST", SignedInClient::api(QStringLiteral("/auth/token")),
                          Response::json(json::object{{"access_token", "access-7-again"}, {"refresh_token", "refresh-7-again"},
                                                      {"expires_in", 3600}}));
        env.backend.queue("GET", SignedInClient::api(QStringLiteral("/attachments/31")), Response::bytes(jpeg(64), "image/jpeg"));
        QCOMPARE(waitForTask(readMediaBytes(env.client, posterPath)).size(), 64);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("served"); // the path the backend is asked for, or the failure
        QTest::newRow("an attachment") << "/attachments/31" << "/attachments/31";
        // This and the next row carry the poster query, but their ids are not of the exact form.
        // The PNG served in paths shows it: as posters they would come back empty.
        QTest::newRow("poster of id 0") << "/attachments/0?variant=poster" << "/attachments/0";
        QTest::newRow("poster id with a leading zero") << "/attachments/031?variant=poster" << "/attachments/031";
        QTest::newRow("another host") << "https://cdn.example/a.jpg" << "Đường dẫn ảnh không hợp lệ.";
        QTest::newRow("no scheme, another host") << "//cdn.example/a.jpg" << "Đường dẫn ảnh không hợp lệ.";
        QTest::newRow("relative") << "attachments/31" << "Đường dẫn ảnh không hợp lệ.";
    }

    // Anything but the exact poster form is read as plain bytes, whatever they are.
    void paths()
    {
        QFETCH(QString, path);
        QFETCH(QString, served);
        SignedInClient env;
        const QByteArray png("\x89PNG\r\n\x1a\n", 8);
        env.backend.on("GET", QRegularExpression(QStringLiteral("/api/v1/attachments/.*")), Response::bytes(png, "image/png"));
        // A leading slash marks the column as a path; anything else is the expected failure
        // message. Such a path has to be refused before a request leaves, hence the count of 0.
        if (!served.startsWith(u'/')) {
            QCOMPARE(failureOf(readMediaBytes(env.client, path)), served);
            QCOMPARE(env.backend.requestCount(), 0);
            return;
        }
        QCOMPARE(waitForTask(readMediaBytes(env.client, path)), png);
        QCOMPARE(env.backend.requests().first().path, SignedInClient::api(served));
    }

    // Through the providers: the signed-in client, and one request per view for live bytes.
    void providers()
    {
        GraphFixture g;
        g.answerCapabilities(json::object{});
        g.signIn({.id = QStringLiteral("7")});
        g.backend.on("GET", api(QStringLiteral("/attachments/31")), Response::bytes("abc", "image/webp"));
        QCOMPARE(waitForData(*g.container, mediaBytesProvider(QStringLiteral("/attachments/31"))), QByteArray("abc"));
        // The values are never used; their distinct addresses stand for two views asking for the
        // same path.
        int first = 0;
        int second = 0;
        QCOMPARE(waitForData(*g.container, liveMediaBytesProvider({QStringLiteral("/attachments/31"), &first})),
                 QByteArray("abc"));
        QCOMPARE(waitForData(*g.container, liveMediaBytesProvider({QStringLiteral("/attachments/31"), &second})),
                 QByteArray("abc"));
        const auto requests = g.backend.requestsTo(api(QStringLiteral("/attachments/31")));
        // One request from mediaBytesProvider and one for each of the two views. If live bytes
        // were shared by path, there would be fewer.
        QCOMPARE(requests.size(), 3);
        // sessionAnswer builds this token from the user id "7" and the default "t1", so it proves
        // the request went out with the signed-in session.
        QCOMPARE(requests.last().header("Authorization"), QByteArray("Bearer access-7-t1"));
    }
};

QTEST_GUILESS_MAIN(MediaProvidersTest)
#include "media_providers_test.moc"
