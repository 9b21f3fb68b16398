// The REST client's answer gate against the fake backend: it sees an answer's status and headers
// before its body, then the body as it grows, and a refusal ends the exchange as a transport
// failure with no answer.

#include "core/network/api_client.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>

using namespace vudar;
using vudar::testing::waitForTask;
using vudar::testing::Response;
using vudar::testing::SignedInClient;

namespace {

// A copy of what one gate call saw, kept so the checks can run after the request is over. The type
// stays empty when the answer has no content type.
struct Seen {
    int status = 0;
    QByteArray type;
    qint64 received = 0;
};

} // namespace

class AnswerGateTest : public QObject {
    Q_OBJECT

private slots:
    void seesHeadersFirstThenTheBody()
    {
        SignedInClient env;
        env.backend.on("GET", SignedInClient::api(QStringLiteral("/files/1")),
                       Response::bytes(QByteArray(256 * 1024, 'x'), "application/pdf").withHeader("Transfer-Encoding", "chunked"));
        QList<Seen> seen;
        RequestOptions options;
        options.responseType = ResponseType::bytes;
        // Captures the list by reference, which holds because waitForTask returns only after the
        // request has ended and the list is declared before it.
        options.admitAnswer = [&seen](const AnswerProgress &answer) {
            seen.append({answer.status, answer.header("content-type").value_or(QByteArray()), answer.received});
            return true;
        };
        const ApiResponse response = waitForTask(env.client->get(QStringLiteral("/files/1"), {}, std::move(options)));
        QCOMPARE(response.bytes.size(), 256 * 1024);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().status, 200);
        QCOMPARE(seen.first().type, QByteArray("application/pdf"));
        // Nothing of the body had been counted at the first call, so the gate can refuse on status
        // and headers alone.
        QCOMPARE(seen.first().received, 0);
        // Starts at 1 because each entry is compared with the one before it. Equal counts are
        // allowed; only a falling count fails.
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i].received >= seen[i - 1].received);
    }

    void refusalIsATransportFailure_data()
    {
        QTest::addColumn<qint64>("limit");
        // With -1 the gate refuses its very first call. With 1024 the call at 0 bytes passes, and
        // the refusal comes once more than 1024 of the 1048576 bytes have arrived.
        QTest::newRow("at the headers") << qint64(-1);
        QTest::newRow("while the body arrives") << qint64(1024);
    }

    void refusalIsATransportFailure()
    {
        QFETCH(qint64, limit);
        SignedInClient env;
        env.backend.on("GET", SignedInClient::api(QStringLiteral("/files/1")),
                       Response::bytes(QByteArray(1 << 20, 'x'), "application/pdf").withHeader("Transfer-Encoding", "chunked"));
        RequestOptions options;
        options.responseType = ResponseType::bytes;
        options.admitAnswer = [limit](const AnswerProgress &answer) { return limit >= 0 && answer.received <= limit; };
        // Stays empty if the request succeeds, so a refusal that was ignored fails at the QVERIFY
        // below, which also guards the accesses after it.
        std::optional<HttpException> failure;
        try {
            waitForTask(env.client->get(QStringLiteral("/files/1"), {}, std::move(options)));
        } catch (const HttpException &e) {
            failure = e;
        }
        QVERIFY(failure);
        // The backend did send a status and headers, but after a refusal the error must not
        // present them as an answer.
        QVERIFY(!failure->error().hasAnswer());
        QCOMPARE(failure->error().networkError, QNetworkReply::OperationCanceledError);
    }
};

QTEST_GUILESS_MAIN(AnswerGateTest)
#include "answer_gate_test.moc"
