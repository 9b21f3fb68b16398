// A chunked answer is whole only when its last chunk arrived: a loopback server that ends the
// connection inside a chunk, right after the bytes it sends, answers many requests at once.

#include "core/network/api_client_fixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::ClientFixture;
using vudar::testing::waitForTask;

namespace {

// Answers every request with a chunked head and `whole` chunks of `chunk` bytes, then the first
// `partial` bytes of one more chunk (with 0, the first digit of its size line), and closes
// (`closeLater` ms after the write); with `partial` < 0 it ends with the last chunk instead.
class CuttingServer : public QObject {
public:
    CuttingServer(int chunk, int whole, int partial, int closeLater)
        : m_chunk(chunk), m_whole(whole), m_partial(partial), m_closeLater(closeLater)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_head[socket] += socket->readAll();
                    if (!m_head[socket].contains("\r\n\r\n"))
                        return;
                    m_head.remove(socket);
                    answer(socket);
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_server.serverPort())); }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray size = QByteArray::number(m_chunk, 16) + "\r\n";
        for (int i = 0; i < m_whole; ++i)
            out += size + QByteArray(m_chunk, 'x') + "\r\n";
        if (m_partial < 0) {
            out += "0\r\n\r\n";
            socket->write(out);
            return;
        }
        // A cut at a chunk's end leaves out the next size line, or sends only its first digit.
        if (m_partial > 0)
            out += size + QByteArray(m_partial, 'x');
        else if (m_partial == 0)
            out += size.left(1);
        socket->write(out);
        if (m_closeLater)
            QTimer::singleShot(m_closeLater, socket, [socket] { socket->disconnectFromHost(); });
        else
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_head;
    int m_chunk;
    int m_whole;
    int m_partial;
    int m_closeLater;
};

} // namespace

class ChunkedAnswerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutInsideAChunkIsNoAnswer_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("whole");
        QTest::addColumn<int>("partial");
        QTest::addColumn<int>("closeLater");
        QTest::addColumn<bool>("sink");
        QTest::newRow("inside the first chunk") << 4096 << 0 << 1000 << 0 << false;
        QTest::newRow("inside a later chunk") << 4096 << 6 << 2048 << 0 << false;
        QTest::newRow("after a chunk's data, before its line end") << 4096 << 2 << 4096 << 0 << false;
        QTest::newRow("inside a large chunk") << (1 << 20) << 1 << 300000 << 0 << false;
        QTest::newRow("inside the size line after whole chunks") << 4096 << 3 << 0 << 0 << false;
        QTest::newRow("closed after the client read it all") << 4096 << 3 << 1000 << 200 << false;
        QTest::newRow("closed after the client read it all, into a sink") << 4096 << 3 << 1000 << 200 << true;
        QTest::newRow("inside the first chunk, into a sink") << 4096 << 0 << 1000 << 0 << true;
        // The same server with its last chunk: every answer is whole.
        QTest::newRow("ended by the last chunk") << 4096 << 6 << -1 << 0 << false;
    }

    void cutInsideAChunkIsNoAnswer()
    {
        QFETCH(int, chunk);
        QFETCH(int, whole);
        QFETCH(int, partial);
        QFETCH(int, closeLater);
        QFETCH(bool, sink);
        CuttingServer server(chunk, whole, partial, closeLater);
        ClientFixture f;
        f.save({});
        const AppConfig config = AppConfig::forTesting(server.url(), QUrl(QStringLiteral("ws://127.0.0.1:1/api/v1/realtime")),
                                                       BackendProfile::zoviri);
        ApiClient client(config, f.store, {});
        RequestOptions options;
        options.responseType = ResponseType::bytes;
        if (sink)
            options.bodySink = [](QByteArrayView) { return true; };
        // Many at once, as under load: none may come back as a whole body.
        constexpr int runs = 48;
        int done = 0;
        int accepted = 0;
        std::vector<QCoro::Task<>> calls;
        for (int i = 0; i < runs; ++i)
            calls.push_back([](ApiClient *c, RequestOptions o, int *d, int *a) -> QCoro::Task<> {
                try {
                    co_await c->get(QStringLiteral("/files/1"), {}, std::move(o));
                    ++*a;
                } catch (const ApiFailure &) {
                }
                ++*d;
            }(&client, options, &done, &accepted));
        QVERIFY(QTest::qWaitFor([&] { return done == runs; }, 60000));
        QCOMPARE(accepted, partial < 0 ? runs : 0);
    }
};

QTEST_GUILESS_MAIN(ChunkedAnswerTest)
#include "chunked_answer_test.moc"
