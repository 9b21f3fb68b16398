// An in-process HTTP/1.1 and websocket backend on 127.0.0.1 that tests script.
//
// Built on its own small HTTP/1.1 parser over QTcpServer rather than QHttpServer: the faults need the raw
// socket (close before, during or after the request body; stall; send broken framing), deferred answers must
// hold one keep-alive connection without the server reading on, and websocket upgrades are answered per
// route (refused with any status, or handed to QWebSocketServer on the same port with a chosen sub-protocol).
#pragma once

#include "support/fake_http.h"
#include "support/fake_websocket.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vudar::testing {

namespace detail {
class HttpConnection;
}

class FakeBackend : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Response(const RecordedRequest &)>;
    using PathPattern = std::variant<QString, QRegularExpression>;

    // Starts listening at once on a free port of 127.0.0.1; throws std::runtime_error when it cannot.
    explicit FakeBackend(QObject *parent = nullptr);
    // The same on a given port of 127.0.0.1 (0 picks a free one), for a server that clients find by a known address.
    FakeBackend(quint16 port, QObject *parent);
    ~FakeBackend() override;

    quint16 port() const;
    // http://127.0.0.1:PORT
    QUrl baseUrl() const;
    // baseUrl() with this path (and query, when it has one).
    QUrl url(const QString &pathAndQuery) const;
    // ws://127.0.0.1:PORT/path
    QUrl wsUrl(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Routes. A method of "*" matches any method; a string path matches exactly (decoded, without query),
    // a regular expression must match the whole path. The newest matching route answers. A route first
    // serves its queued answers in order, then its standing one; a route with neither lets older routes,
    // then the fallback (404) answer.
    void on(QByteArray method, PathPattern path, Handler handler);
    void on(QByteArray method, PathPattern path, Response response);
    void queue(QByteArray method, PathPattern path, Handler handler);
    void queue(QByteArray method, PathPattern path, Response response);
    // Queues an answer that the test gives later through the returned handle.
    std::shared_ptr<DeferredResponse> hold(QByteArray method, PathPattern path);
    void setFallback(Handler handler);
    void clearRoutes();

    // The record of HTTP requests (websocket upgrades are recorded apart).
    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path, QByteArrayView method = {}) const;
    qsizetype requestCount() const { return m_requests.size(); }
    // The recorded requests per value of one header (those without it left out), on one path when
    // given: how often each idempotency key was posted, say, however the answers de-duplicated them.
    QHash<QByteArray, int> requestCountsByHeader(QByteArrayView name, const QString &path = {}) const;
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void clearRequests();

    // TCP connections accepted so far.
    int connectionCount() const { return m_connectionsAccepted; }
    // Connections currently open (HTTP ones; upgraded sockets are counted by webSockets()).
    int openConnectionCount() const;
    // What the backend refused as malformed, one line each.
    QStringList protocolErrors() const { return m_protocolErrors; }
    // A stalled connection is cut after this long, so nothing outlives a test run (default 60 s).
    void setStallLimit(std::chrono::milliseconds limit) { m_stallLimit = limit; }
    std::chrono::milliseconds stallLimit() const { return m_stallLimit; }

    // Websocket routes, chosen like HTTP routes. An upgrade request to a path without one is refused with 404.
    void onWebSocket(PathPattern path, WebSocketAnswer answer = WebSocketAnswer::accept());
    void queueWebSocket(PathPattern path, WebSocketAnswer answer);
    QList<WebSocketUpgrade> webSocketUpgrades() const { return m_upgrades; }
    bool waitForUpgrades(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Accepted sockets in accept order; they stay listed after they disconnect.
    QList<FakeSocket *> webSockets() const;
    bool waitForWebSockets(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The newest accepted socket, or null.
    FakeSocket *lastWebSocket() const;

Q_SIGNALS:
    void requestReceived(const vudar::testing::RecordedRequest &request);
    void webSocketConnected(vudar::testing::FakeSocket *socket);

private:
    friend class detail::HttpConnection;

    struct Entry {
        Handler handler;
        std::optional<Response> response;
    };
    struct Route {
        QByteArray method;
        PathPattern path;
        std::deque<Entry> queued;
        std::optional<Entry> standing;
    };
    struct WsRoute {
        PathPattern path;
        std::deque<WebSocketAnswer> queued;
        std::optional<WebSocketAnswer> standing;
    };

    Route &route(const QByteArray &method, const PathPattern &path);
    WsRoute &wsRoute(const PathPattern &path);
    // Takes the entry that answers this request head (method and path known, body not yet read).
    Entry takeEntry(const RecordedRequest &head);
    WebSocketAnswer takeWebSocketAnswer(const RecordedRequest &head);
    int record(RecordedRequest request);
    void recordUpgrade(WebSocketUpgrade upgrade);
    void noteUpgradeOutcome(int upgradeIndex, const QString &protocol, bool accepted, int refusedStatus);
    void protocolError(QString what);
    void acceptConnections();
    void adoptWebSocket(int upgradeIndex, QWebSocket *socket, const std::function<void(FakeSocket *)> &onOpen = {});

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<WsRoute> m_wsRoutes;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    QList<WebSocketUpgrade> m_upgrades;
    QList<QPointer<detail::HttpConnection>> m_connections;
    QList<QPointer<FakeSocket>> m_sockets;
    QStringList m_protocolErrors;
    int m_connectionsAccepted = 0;
    int m_nextIndex = 0;
    std::chrono::milliseconds m_stallLimit = std::chrono::seconds(60);
};

} // namespace vudar::testing
