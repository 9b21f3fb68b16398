// The websocket side of the fake backend: upgrade answers, the record of upgrades and one accepted socket.
#pragma once

#include "support/fake_http.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketProtocol>

#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <optional>

namespace vudar::testing {

class FakeSocket;

// What the backend does with an upgrade request on a websocket route.
struct WebSocketAnswer {
    // Sub-protocols the server supports, in its order of preference; it picks the first that the client offers,
    // and none when the client offers none of them.
    QStringList subprotocols;
    // When set, the upgrade is answered with this HTTP response (any status, delay or fault) instead of 101.
    std::optional<Response> refusal;
    // Run as soon as the socket is accepted, before anything the client sends is read: frames that the
    // server pushes first (a ready before the client could authenticate), or an immediate close.
    std::function<void(FakeSocket *)> onOpen;

    static WebSocketAnswer accept(QStringList subprotocols = {});
    WebSocketAnswer withOnOpen(std::function<void(FakeSocket *)> script) &&;
    static WebSocketAnswer refuse(Response response);
    static WebSocketAnswer refuse(int status);
};

// One upgrade request as it arrived, and what became of it.
struct WebSocketUpgrade {
    RecordedRequest request;
    // From Sec-WebSocket-Protocol, in the client's order.
    QStringList offeredSubprotocols;
    // The one the server chose; empty when none.
    QString acceptedSubprotocol;
    // 0 when the upgrade was accepted, else the status it was refused with (0 as well for a refusal by a fault).
    int refusedStatus = 0;
    bool accepted = false;
};

// One accepted websocket, scripted by the test. Owned by the backend.
class FakeSocket : public QObject {
    Q_OBJECT
public:
    FakeSocket(WebSocketUpgrade upgrade, QWebSocket *socket, QObject *parent);
    ~FakeSocket() override;

    const WebSocketUpgrade &upgrade() const { return m_upgrade; }
    QString path() const { return m_upgrade.request.path; }
    QString subprotocol() const { return m_upgrade.acceptedSubprotocol; }

    bool isConnected() const;
    void sendText(const QString &text);
    void sendJson(const boost::json::value &value);
    void sendBinary(const QByteArray &data);
    // {"type":"ready","cursor":cursor}
    void sendReady(qint64 cursor = 0);
    // Each value as one text frame, in order.
    void sendFrames(const QList<boost::json::value> &frames);
    // Close handshake with this code and reason.
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal, const QString &reason = {});
    // Cut the TCP connection without a close frame.
    void drop();

    // Frames received from the client, in order.
    QStringList texts() const { return m_texts; }
    QList<QByteArray> binaries() const { return m_binaries; }
    // The i-th text frame as JSON, or nothing when it is not JSON.
    std::optional<boost::json::value> textJson(qsizetype i) const;
    bool waitForTexts(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitForDisconnected(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The close code and reason the client sent; meaningful once disconnected.
    QWebSocketProtocol::CloseCode clientCloseCode() const { return m_clientCloseCode; }
    QString clientCloseReason() const { return m_clientCloseReason; }

Q_SIGNALS:
    void textReceived(const QString &text);
    void disconnected();

private:
    WebSocketUpgrade m_upgrade;
    QPointer<QWebSocket> m_socket;
    QStringList m_texts;
    QList<QByteArray> m_binaries;
    QWebSocketProtocol::CloseCode m_clientCloseCode = QWebSocketProtocol::CloseCodeNormal;
    QString m_clientCloseReason;
    bool m_connected = true;
};

} // namespace vudar::testing
