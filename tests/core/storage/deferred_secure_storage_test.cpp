// Callers that await the secure storage, over a storage that answers on a later turn of the event
// loop as a real keychain does: the session refresh and the inbox's checks of its staged copies.
// Awaited values are tested only once stored in locals (GCC 12 miscompiles an await inside a
// condition); these paths would leak their frames, or crash, if that form came back.

#include "core/network/api_client_fixture.h"
#include "core/repositories/inbox_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::ClientFixture;
using vudar::testing::failureOf;
using vudar::testing::InboxFixture;
using vudar::testing::stagingRoot;
using vudar::testing::uploadConfirmation;
using vudar::testing::waitForTask;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

const QString tokenPath = QStringLiteral("/api/v1/auth/token");
const QString messagesPath = QStringLiteral("/api/v1/conversations/42/messages");

QString writeSource(const QTemporaryDir &dir)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("hồ sơ.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(2048, 'z')) != 2048)
        throw std::runtime_error("cannot write the test file");
    return path;
}

} // namespace

class DeferredSecureStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sessionRefresh_data()
    {
        QTest::addColumn<bool>("rejected");
        QTest::newRow("refreshed and repeated") << false;
        QTest::newRow("rejected and cleared") << true;
    }
    void sessionRefresh()
    {
        QFETCH(bool, rejected);
        ClientFixture f;
        f.save({});
        f.storage->setDeferred(true);
        QCoro::Task<AuthSessionPtr> read = f.store.readSession();
        QVERIFY(!read.isReady());
        QVERIFY(waitForTask(std::move(read)));
        f.backend.on("GET", f.api("/conversations"), [](const RecordedRequest &request) {
            if (request.header("Authorization") == "Bearer acc-2")
                return Response::json(json::parse(R"({"data":[]})"));
            return Response::json(json::object(), 401);
        });
        f.backend.on("POST", tokenPath,
                     rejected ? Response::json(json::parse(R"({"code":"invalid_grant"})"), 400)
                              : Response::json(json::parse(R"({"access_token":"acc-2","refresh_token":"ref-2"})")));
        auto client = f.client();
        int expired = 0;
        auto subscription = client->sessionExpired().listen([&expired](const auto &) { ++expired; });

        const auto failure = failureOf(client->get("/conversations"));
        const AuthSessionPtr stored = f.stored();
        if (rejected) {
            QVERIFY(failure);
            QCOMPARE(failure->statusCode(), 401);
            QCOMPARE(expired, 1);
            QVERIFY(!stored);
        } else {
            QVERIFY(!failure);
            QCOMPARE(expired, 0);
            QCOMPARE(stored->accessToken(), QStringLiteral("acc-2"));
        }
    }

    // A confirmed send discards its staged copy after checking that the copy is the principal's;
    // so does a confirmed retry from the outbox.
    void stagedCopiesAreDiscarded_data()
    {
        QTest::addColumn<bool>("firstSendFails");
        QTest::newRow("confirmed at once") << false;
        QTest::newRow("confirmed by the outbox") << true;
    }
    void stagedCopiesAreDiscarded()
    {
        QFETCH(bool, firstSendFails);
        InboxFixture f;
        f.storage->setDeferred(true);
        QTemporaryDir source;
        const QString path = writeSource(source);
        if (firstSendFails)
            f.backend.queue("POST", messagesPath, Response::json(json::object{{"message", "Bảo trì"}}, 503));
        f.backend.on("POST", messagesPath, uploadConfirmation);

        const auto failure = failureOf(f.repo().sendAttachment(QStringLiteral("42"), path, {}));
        QCOMPARE(bool(failure), firstSendFails);
        if (firstSendFails) {
            QCOMPARE(QDir(stagingRoot(f)).entryList(QDir::Files).size(), 1);
            f.clock->advance(4s);
            QCOMPARE(waitForTask(f.repo().retryOutbox()), 1);
        }
        QVERIFY(QDir(stagingRoot(f)).entryList(QDir::Files).isEmpty());
        QVERIFY(QFile::exists(path));
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), firstSendFails ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(DeferredSecureStorageTest)
#include "deferred_secure_storage_test.moc"
