// The REST client's connect and send limits over real loopback sockets. Nothing on 127.0.0.1 ever
// answers here: the listener never takes its connections, so with its queue full a connection
// never completes, and otherwise the request's body is never read. (The receive limit, on the
// fake backend's stalled answer, is in api_client_test.cpp.)

#include "core/network/api_client.h"

#include "api_client_fixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::ClientFixture;
using vudar::testing::waitForTask;
using vudar::testing::Response;

namespace json = boost::json;

namespace {

// A listener on 127.0.0.1 that never accepts. Its connections complete in the kernel and nothing
// reads them, so a request stalls once the socket buffers are full; with `full`, its queue already
// holds the one connection it has room for, and a new connection never completes.
class SilentListener {
public:
    explicit SilentListener(bool full)
    {
        if (full)
            m_server.setListenBacklogSize(0);
        if (!m_server.listen(QHostAddress::LocalHost))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_server.pauseAccepting();
        if (full) {
            m_filler.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            if (!m_filler.waitForConnected(5000))
                throw std::runtime_error("cannot fill the listener's queue");
        }
    }

    AppConfig config() const
    {
        const QString origin = QStringLiteral("127.0.0.1:") + QString::number(m_server.serverPort());
        return AppConfig::forTesting(QUrl(QStringLiteral("http://") + origin + QStringLiteral("/api/v1")),
                                     QUrl(QStringLiteral("ws://") + origin + QStringLiteral("/api/v1/realtime")),
                                     BackendProfile::zoviri);
    }

private:
    QTcpServer m_server;
    QTcpSocket m_filler;
};

// A listener on 127.0.0.1 that takes one request and leaves its body unread for `pause` once the
// first of it has come, then reads the rest and answers 200 with an empty JSON map.
class PausingListener {
public:
    explicit PausingListener(std::chrono::milliseconds pause) : m_pause(pause)
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_peer = m_server.nextPendingConnection();
            // A small buffer, so that holding it full stops the upload.
            m_peer->setReadBufferSize(64 * 1024);
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this] { take(); });
        });
    }

    AppConfig config() const
    {
        const QString origin = QStringLiteral("127.0.0.1:") + QString::number(m_server.serverPort());
        return AppConfig::forTesting(QUrl(QStringLiteral("http://") + origin + QStringLiteral("/api/v1")),
                                     QUrl(QStringLiteral("ws://") + origin + QStringLiteral("/api/v1/realtime")),
                                     BackendProfile::zoviri);
    }

    // Whether the body was held as long as asked before it was read.
    bool paused() const { return m_resumed; }

private:
    void take()
    {
        if (m_holding)
            return;
        m_received += m_peer->readAll();
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        if (!m_resumed) {
            m_holding = true;
            QTimer::singleShot(m_pause, [this] {
                m_holding = false;
                m_resumed = true;
                m_peer->setReadBufferSize(0);
                take();
            });
            return;
        }
        qint64 length = 0;
        for (const QByteArray &line : m_received.first(headEnd).split('\n')) {
            const QByteArray field = line.trimmed().toLower();
            if (field.startsWith("content-length:"))
                length = field.sliced(15).trimmed().toLongLong();
        }
        if (m_received.size() - headEnd - 4 >= length && !m_answered) {
            m_answered = true;
            m_peer->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        }
    }

    QTcpServer m_server;
    QTcpSocket *m_peer = nullptr;
    std::chrono::milliseconds m_pause;
    QByteArray m_received;
    bool m_holding = false;
    bool m_resumed = false;
    bool m_answered = false;
};

} // namespace

class ApiClientLimitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultLimits()
    {
        const TransferLimits limits = ApiClientOptions().transfer;
        QCOMPARE(limits.connect, 15s);
        QCOMPARE(limits.send, 30s);
        QCOMPARE(limits.receive, 20s);
    }

    // Each phase is ended by its own limit: the others are far away.
    void stalledPhaseEndsAtItsLimit_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("connect") << "connect";
        QTest::newRow("send") << "send";
    }
    void stalledPhaseEndsAtItsLimit()
    {
        QFETCH(QString, phase);
        const bool connecting = phase == u"connect";
        SilentListener listener(connecting);
        ApiClientOptions options;
        options.transfer = {connecting ? 300ms : 60s, connecting ? 60s : 300ms, 60s};
        ApiClient client(listener.config(), SecureTokenStore(std::make_shared<InMemorySecureStorage>()), options);
        MultipartForm form;
        form.addFile(QStringLiteral("file"), QByteArray(24 * 1024 * 1024, 'x'), QStringLiteral("a.bin"));

        std::optional<HttpError> ended;
        try {
            waitForTask(client.post(QStringLiteral("/uploads"), form), 5s);
        } catch (const HttpException &failure) {
            ended = failure.error();
            QCOMPARE(failure.message(), QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại."));
            QCOMPARE(failure.statusCode(), std::nullopt);
        } catch (const std::runtime_error &) {
            // Still running: no limit ended it.
        }
        QVERIFY(ended && ended->timedOut);
    }

    // The receive limit starts when the last byte of the body is written: an upload that pauses
    // for longer than it, but within the send limit, gets its answer.
    void receiveLimitWaitsForTheWholeBody()
    {
        PausingListener listener(1500ms);
        ApiClientOptions options;
        options.transfer = {60s, 60s, 300ms};
        ApiClient client(listener.config(), SecureTokenStore(std::make_shared<InMemorySecureStorage>()), options);
        MultipartForm form;
        form.addFile(QStringLiteral("file"), QByteArray(24 * 1024 * 1024, 'x'), QStringLiteral("a.bin"));

        int status = 0;
        try {
            status = waitForTask(client.post(QStringLiteral("/uploads"), form), 30s).statusCode;
        } catch (const HttpException &failure) {
            QVERIFY2(!failure.error().timedOut, "a limit ended the upload");
            throw;
        }
        QCOMPARE(status, 200);
        QVERIFY(listener.paused());
    }

    // A short limit of another phase does not end a request whose answer takes longer than it.
    void limitsOfOtherPhasesLetALateAnswerThrough_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("connect") << "connect";
        QTest::newRow("send") << "send";
    }
    void limitsOfOtherPhasesLetALateAnswerThrough()
    {
        QFETCH(QString, phase);
        ClientFixture f;
        f.backend.on("POST", f.api("/uploads"), Response::json(json::object()).withDelay(1500ms));
        ApiClientOptions options;
        options.transfer = {phase == u"connect" ? 300ms : 60s, phase == u"send" ? 300ms : 60s, 60s};
        auto client = f.client(options);

        QCOMPARE(waitForTask(client->post(QStringLiteral("/uploads"), json::object{{"text", "Chào"}})).statusCode, 200);
    }
};

QTEST_GUILESS_MAIN(ApiClientLimitsTest)
#include "api_client_limits_test.moc"
