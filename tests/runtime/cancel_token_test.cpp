#include "runtime/cancel_token.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <optional>

using vudar::rt::CancelledException;
using vudar::rt::CancelToken;
using vudar::rt::Subscription;

namespace {

class FakeRequest : public QObject {
    Q_OBJECT
public:
    void abort() { ++aborts; }
    int aborts = 0;
};

} // namespace

class CancelTokenTest : public QObject {
    Q_OBJECT
private slots:
    void copiesShareOneFlag() {
        CancelToken token;
        const CancelToken copy = token;
        QVERIFY(!copy.isCancelled());
        copy.throwIfCancelled();
        token.cancel();
        QVERIFY(copy.isCancelled());
        QVERIFY(copy == token);
        QVERIFY(!(copy == CancelToken()));
        QVERIFY_THROWS_EXCEPTION(CancelledException, copy.throwIfCancelled());
        try {
            token.throwIfCancelled();
        } catch (const vudar::rt::Exception &e) { // a runtime failure like the others
            QCOMPARE(e.message(), QStringLiteral("Cancelled"));
        }
    }

    void callbacksRunOnceInOrder() {
        CancelToken token;
        QStringList calls;
        auto a = token.onCancel([&] { calls << "a"; });
        auto b = token.onCancel([&] { calls << "b"; });
        auto dropped = token.onCancel([&] { calls << "dropped"; });
        dropped.cancel();
        token.cancel();
        token.cancel();
        QCOMPARE(calls, (QStringList{"a", "b"}));
    }

    void registeringAfterCancelRunsAtOnce() {
        CancelToken token;
        token.cancel();
        int calls = 0;
        auto sub = token.onCancel([&] { ++calls; });
        QCOMPARE(calls, 1);
        QVERIFY(!sub.active());
    }

    void callbackMayRegisterMoreOrDropTheToken() {
        std::optional<CancelToken> token(std::in_place);
        QStringList calls;
        Subscription inner;
        auto outer = token->onCancel([&] {
            calls << "outer";
            inner = token->onCancel([&] { calls << "inner"; }); // already cancelled: runs now
            token.reset();
        });
        auto last = token->onCancel([&] { calls << "last"; });
        token->cancel();
        QCOMPARE(calls, (QStringList{"outer", "inner", "last"}));
    }

    void attachAbortsTheTarget() {
        CancelToken token;
        FakeRequest request;
        token.attach(&request);
        token.attach(static_cast<FakeRequest *>(nullptr));
        QCOMPARE(request.aborts, 0);
        token.cancel();
        QCOMPARE(request.aborts, 1);
        FakeRequest late;
        token.attach(&late);
        QCOMPARE(late.aborts, 1);
    }

    void aDestroyedTargetIsLetGo() {
        CancelToken token;
        for (int i = 0; i < 100; ++i) {
            FakeRequest gone;
            token.attach(&gone);
        }
        FakeRequest kept;
        token.attach(&kept);
        token.cancel();
        QCOMPARE(kept.aborts, 1);
    }

    void attachAbortsANetworkReply() {
        // A server that accepts and never answers.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/stall").arg(server.serverPort())));
        QNetworkReply *reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        CancelToken token;
        token.attach(reply);
        QVERIFY(server.waitForNewConnection(5000));
        QVERIFY(!reply->isFinished());
        token.cancel();
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        delete reply;
    }
};

QTEST_GUILESS_MAIN(CancelTokenTest)
#include "cancel_token_test.moc"
