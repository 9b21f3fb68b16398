/*
 * Builds the answers to a websocket upgrade and lets a test drive one accepted socket. FakeSocket
 * takes over the QWebSocket and records incoming frames in its signal handlers, while the wait
 * methods run the event loop until those records or the connection state change. Text sends all
 * pass through sendText, which, like sendBinary, does nothing once the socket is not connected.
 */
#include "support/fake_websocket.h"

#include <QTest>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace vudar::testing {

WebSocketAnswer WebSocketAnswer::accept(QStringList subprotocols) {
    WebSocketAnswer a;
    a.subprotocols = std::move(subprotocols);
    return a;
}

// Callable only on a temporary or a moved answer, as in accept().withOnOpen(script), so the answer
// is moved along and not copied.
WebSocketAnswer WebSocketAnswer::withOnOpen(std::function<void(FakeSocket *)> script) && {
    onOpen = std::move(script);
    return std::move(*this);
}

WebSocketAnswer WebSocketAnswer::refuse(Response response) {
    WebSocketAnswer a;
    a.refusal = std::move(response);
    return a;
}

WebSocketAnswer WebSocketAnswer::refuse(int status) {
    return refuse(Response::text(reasonPhrase(status), status));
}

FakeSocket::FakeSocket(WebSocketUpgrade upgrade, QWebSocket *socket, QObject *parent)
    : QObject(parent), m_upgrade(std::move(upgrade)), m_socket(socket) {
    // Ties the socket's lifetime to this object; m_socket is a QPointer, so it turns null if the
    // socket is deleted earlier.
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        // Stored before the signal, so a slot already finds the frame in texts().
        m_texts.append(text);
        Q_EMIT textReceived(text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &data) { m_binaries.append(data); });
    connect(socket, &QWebSocket::disconnected, this, [this] {
        if (!m_connected)
            return;
        m_connected = false;
        if (m_socket) {
            // Read before disconnected() is emitted, so its slots see the client's code and
            // reason.
            m_clientCloseCode = m_socket->closeCode();
            m_clientCloseReason = m_socket->closeReason();
        }
        Q_EMIT disconnected();
    });
}

FakeSocket::~FakeSocket() {
    if (m_socket) {
        // abort() can emit disconnected, which must not reach the handler of an object being
        // destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool FakeSocket::isConnected() const {
    return m_connected && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void FakeSocket::sendText(const QString &text) {
    if (isConnected())
        m_socket->sendTextMessage(text);
}

void FakeSocket::sendJson(const boost::json::value &value) {
    sendText(QString::fromStdString(boost::json::serialize(value)));
}

void FakeSocket::sendBinary(const QByteArray &data) {
    if (isConnected())
        m_socket->sendBinaryMessage(data);
}

void FakeSocket::sendReady(qint64 cursor) {
    sendJson(boost::json::object{{"type", "ready"}, {"cursor", cursor}});
}

void FakeSocket::sendFrames(const QList<boost::json::value> &frames) {
    for (const auto &frame : frames)
        sendJson(frame);
}

void FakeSocket::close(QWebSocketProtocol::CloseCode code, const QString &reason) {
    if (isConnected())
        m_socket->close(code, reason);
}

void FakeSocket::drop() {
    if (m_socket)
        m_socket->abort();
}

std::optional<boost::json::value> FakeSocket::textJson(qsizetype i) const {
    if (i < 0 || i >= m_texts.size())
        return std::nullopt;
    const std::string text = m_texts.at(i).toStdString();
    boost::system::error_code ec;
    auto value = boost::json::parse(text, ec);
    if (ec)
        return std::nullopt;
    return value;
}

bool FakeSocket::waitForTexts(qsizetype count, std::chrono::milliseconds timeout) {
    // Counts all texts since the connection began, not just new ones.
    return QTest::qWaitFor([&] { return m_texts.size() >= count; }, int(timeout.count()));
}

bool FakeSocket::waitForDisconnected(std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([&] { return !m_connected; }, int(timeout.count()));
}

} // namespace vudar::testing
