// The exchange itself: a write is never sent twice by the HTTP stack.

#include "core/network/api_client.h"

#include "api_client_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <boost/json/object.hpp>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::ClientFixture;
using vudar::testing::failureOf;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
using vudar::testing::waitForTask;

namespace json = boost::json;

namespace {

const QString connectionFailure = QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại.");

enum class Body { none, json, form, streamedFile };

} // namespace

Q_DECLARE_METATYPE(Body)

class ApiClientTransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The connection of a kept-alive exchange closes once the request's body was read, before any
    // answer. The HTTP stack sends a request again on its own then; a write must not be, whatever
    // its body or key: the server sees it once, and the caller hears that its outcome is unknown.
    // A read is still sent again, which shows the close is one the stack resends after.
    void aWriteIsNeverSentTwice_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<Body>("body");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<bool>("resent");

        QTest::newRow("POST JSON") << QByteArray("POST") << Body::json << false << false;
        QTest::newRow("POST JSON with an idempotency key") << QByteArray("POST") << Body::json << true << false;
        QTest::newRow("POST without a body") << QByteArray("POST") << Body::none << false << false;
        QTest::newRow("PUT JSON") << QByteArray("PUT") << Body::json << false << false;
        QTest::newRow("PATCH JSON") << QByteArray("PATCH") << Body::json << false << false;
        QTest::newRow("DELETE without a body") << QByteArray("DELETE") << Body::none << false << false;
        QTest::newRow("POST form") << QByteArray("POST") << Body::form << false << false;
        QTest::newRow("POST form with a file from disk") << QByteArray("POST") << Body::streamedFile << true << false;
        QTest::newRow("GET") << QByteArray("GET") << Body::none << false << true;
    }

    void aWriteIsNeverSentTwice()
    {
        QFETCH(QByteArray, method);
        QFETCH(Body, body);
        QFETCH(bool, keyed);
        QFETCH(bool, resent);

        ClientFixture f;
        f.save({});
        const QString path = f.api(QStringLiteral("/records"));
        f.backend.on("GET", f.api(QStringLiteral("/warm")), Response::json(json::object{{"ok", true}}));
        int attempts = 0;
        f.backend.on(method, path, [&attempts](const RecordedRequest &) {
            // Were it sent again, the second attempt would be stored and answered.
            return attempts++ == 0 ? Response::drop(Fault::DropAfterBody) : Response::json(json::object{{"id", 7}});
        });
        auto client = f.client();
        // The write then goes out on a connection kept alive from an earlier exchange.
        waitForTask(client->get(QStringLiteral("/warm")));

        QTemporaryDir folder;
        ApiRequest request;
        request.method = method;
        request.path = QStringLiteral("/records");
        if (body == Body::json) {
            request.body = json::value(json::object{{"request_type", "leave"}});
        } else if (body == Body::form || body == Body::streamedFile) {
            MultipartForm form;
            form.addField(QStringLiteral("note"), QStringLiteral("ca sáng"));
            if (body == Body::form) {
                form.addFile(QStringLiteral("photo"), QByteArray(200 * 1024, 'p'), QStringLiteral("a.jpg"), "image/jpeg");
            } else {
                QFile file(folder.filePath(QStringLiteral("a.jpg")));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(300 * 1024, 'q'));
                file.close();
                form.addStreamedFile(QStringLiteral("photo"), file.fileName(), file.size(), QStringLiteral("a.jpg"), "image/jpeg");
            }
            request.body = form;
        }
        if (keyed)
            request.options.headers.set("Idempotency-Key", "5f0c6a52-0000-4000-8000-000000000001");

        const std::optional<ApiFailure> failure = failureOf(client->send(std::move(request)));
        QList<RecordedRequest> sent;
        for (const RecordedRequest &got : f.backend.requests()) {
            if (got.path == path)
                sent.append(got);
        }
        if (resent) {
            QVERIFY(!failure);
            QCOMPARE(sent.size(), 2);
            return;
        }
        QVERIFY(failure);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.front().bodyComplete);
        QVERIFY(failure->outcomeUnknown());
        QCOMPARE(failure->message(), connectionFailure);
        QCOMPARE(failure->statusCode(), std::nullopt);
    }

    // A write refused before it leaves, or answered with an error, is of known outcome.
    void aWriteThatNeverLeftOrWasAnsweredIsKnown()
    {
        ClientFixture f;
        f.save({});
        f.backend.on("POST", f.api(QStringLiteral("/refused")), Response::json(json::object{{"message", "Sai"}}, 422));
        auto client = f.client();

        const std::optional<ApiFailure> refused = failureOf(client->post(QStringLiteral("/refused"), json::value(json::object())));
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), 422);
        QVERIFY(!refused->outcomeUnknown());

        ApiClient elsewhere(AppConfig::forTesting(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1")),
                                                  QUrl(QStringLiteral("ws://127.0.0.1:1/api/v1/realtime")), BackendProfile::zoviri),
                            f.store);
        const std::optional<ApiFailure> unreachable = failureOf(elsewhere.post(QStringLiteral("/records"), json::value(json::object())));
        QVERIFY(unreachable);
        QVERIFY(!unreachable->outcomeUnknown());
    }
};

QTEST_GUILESS_MAIN(ApiClientTransportTest)
#include "api_client_transport_test.moc"
