#pragma once

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/realtime_event.h"
#include "core/network/realtime_handshake.h"
#include "core/network/realtime_personal_zalo.h"
#include "core/storage/secure_token_store.h"
#include "runtime/broadcast.h"
#include "runtime/clock.h"
#include "runtime/serial_queue.h"
#include "runtime/shared.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace vudar {

class ApiClient;
class LocalDatabase;

// The owner of a realtime connection. Equal scopes are the same owner.
struct RealtimeScope {
    RealtimeAudience audience = RealtimeAudience::crm;
    QString deviceId;
    QString loginGeneration;
    QString principal;
    UserRole role = UserRole::employee;

    bool operator==(const RealtimeScope &) const = default;

    // The scope of a signed-in session. Throws rt::FormatException without a stable principal.
    static RealtimeScope of(const AuthSession &session, RealtimeAudience audience);
    // The session belongs to this owner: principal, credential generation, device and role.
    bool matches(const AuthSession &session) const;
};

// The HTTP client that upgrades room sockets. The upgrade is always a GET, a redirect is never
// followed (QWebSocket treats any answer but 101 as a failure), the connect is bounded, and close()
// cuts the connection at once.
class RoomRealtimeUpgradeClient {
public:
    explicit RoomRealtimeUpgradeClient(std::chrono::milliseconds connectTimeout);
    RoomRealtimeUpgradeClient(const RoomRealtimeUpgradeClient &) = delete;
    RoomRealtimeUpgradeClient &operator=(const RoomRealtimeUpgradeClient &) = delete;
    ~RoomRealtimeUpgradeClient();

    // Starts the upgrade and hands over the socket (no parent; the caller deletes it). A second
    // request throws rt::StateError("Request already sent"); one after close() as well.
    QWebSocket *open(const QUrl &url, const QStringList &protocols);
    // Force-closes the socket it opened, if it still exists.
    void close();

private:
    std::chrono::milliseconds m_connectTimeout;
    QPointer<QWebSocket> m_socket;
    bool m_sent = false;
};

struct RealtimeClientOptions {
    std::chrono::milliseconds connectTimeout{12000};
    std::chrono::milliseconds storageTimeout{6000};
    std::chrono::milliseconds closeTimeout{2000};
    // Reconnect timers run on this clock (the system clock when empty).
    std::shared_ptr<rt::Clock> clock;
    // The random part of a reconnect delay, 0 to 749 ms (secure random when empty).
    std::function<std::chrono::milliseconds()> jitter;
    // Checks the room ticket answer; RealtimeHandshake::internalRoom when empty. Only tests replace
    // it: their loopback server can never be the company host that the production check pins.
    std::function<RealtimeHandshake(const AppConfig &, const std::optional<boost::json::value> &)> roomHandshake;
};

// The signed-in user's realtime websocket. It resumes the feed from the cursor kept in the local
// database, publishes each event once and in order, reconnects with back-off, and publishes a
// "ready" with "resync_required" whenever an event may have been missed.
//
// A generation counter cuts old work: a new scope, disconnect() and close() raise it, and every
// step re-checks it (and that its connection is still the current one) after each wait. There is
// at most one pending connect and one connection; events go through one serial queue. UI thread
// only. Tokens and tickets never reach a log.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxFrameLength = 1048576;
    static constexpr qsizetype maxBufferedFrames = 2048;
    static constexpr qsizetype maxBufferedLength = 2097152;
    static inline const QString subprotocolMissingMessage = QStringLiteral("Internal room subprotocol was not negotiated.");

    RealtimeClient(AppConfig config, std::shared_ptr<ApiClient> apiClient, SecureTokenStore store,
                   std::shared_ptr<LocalDatabase> database, RealtimeClientOptions options = {},
                   QObject *parent = nullptr);
    ~RealtimeClient() override;

    rt::Broadcast<RealtimeEvent> &events() { return m_events; }

    // Starts or keeps the socket of this scope; a different scope drops the old one first. The
    // task completes when the attempt has ended (connected and ready, or given up); it never throws.
    QCoro::Task<> connect(RealtimeScope scope);
    // Stops the socket; a later connect() may start again.
    QCoro::Task<> disconnect();
    // Final stop (once): nothing reconnects after it, and the event stream ends.
    QCoro::Task<> close();

    // Adds or removes a screen that wants personal Zalo change events (company profile only).
    void setPersonalZaloSubscription(const void *subscriber, bool subscribed);

    // A current inbox connection (not a room one) that is ready and not dropped.
    bool hasLiveInboxConnection() const;

    // Consecutive reconnect attempts so far.
    int attempts() const { return m_attempts; }

    // min(2^n, 60) s plus the jitter, n the attempt count clamped to 0..6.
    static std::chrono::milliseconds backoffDelay(int attempts, std::chrono::milliseconds jitter);

private:
    struct Connection;
    struct Frame;
    using ConnectionPtr = std::shared_ptr<Connection>;

    bool isOpen() const { return !m_closed && !m_stopping; }
    bool isCurrent(const ConnectionPtr &connection) const;

    static QCoro::Task<> connectAttempt(QPointer<RealtimeClient> self, quint64 generation, RealtimeScope scope);
    static QCoro::Task<> forgetConnectWhenDone(QPointer<RealtimeClient> self, rt::Shared<> pending);
    static QCoro::Task<> disconnectNow(QPointer<RealtimeClient> self);
    static QCoro::Task<> closeNow(QPointer<RealtimeClient> self);
    static QCoro::Task<> closeSocket(QPointer<QWebSocket> socket, std::chrono::milliseconds limit);
    static QCoro::Task<> processBatch(QPointer<RealtimeClient> self, ConnectionPtr connection);

    ConnectionPtr openConnection(const RealtimeHandshake &handshake, bool room, quint64 generation,
                                 const RealtimeScope &scope);
    // The client is not closed and its scope, whatever else changed, is still that connection's principal.
    bool servesPrincipalOf(const ConnectionPtr &connection) const;
    void handleFrame(const ConnectionPtr &connection, const QString &text);
    void handleRevision(const ConnectionPtr &connection, const boost::json::object &frame);
    // `memory` is the block the frame was parsed into.
    void handleReady(const ConnectionPtr &connection, const boost::json::object &frame,
                     std::shared_ptr<RealtimeFrame> memory);
    void bufferFrame(const ConnectionPtr &connection, Frame frame, qsizetype length);
    // Adds the frame to the connection's next batch, which goes to the serial queue on the next
    // turn of the event loop, when the frames of the same socket read have joined it.
    void queueEvent(const ConnectionPtr &connection, Frame frame);
    void syncPersonalZalo(const ConnectionPtr &connection);
    void loseConnection(ConnectionPtr connection);
    // By value: callers pass m_connection itself, which this resets.
    QCoro::Task<> dropConnection(ConnectionPtr connection);
    void scheduleReconnect(quint64 generation);
    void cancelReconnect();
    QCoro::Task<AuthSessionPtr> readSession();

    AppConfig m_config;
    std::shared_ptr<ApiClient> m_api;
    SecureTokenStore m_store;
    std::shared_ptr<LocalDatabase> m_database;
    RealtimeClientOptions m_options;

    rt::Broadcast<RealtimeEvent> m_events;
    ConnectionPtr m_connection;
    std::optional<RealtimeScope> m_scope;
    rt::Shared<> m_pendingConnect;
    rt::Shared<> m_closing;
    rt::SerialQueue m_processing;
    rt::ClockTimer m_reconnectTimer;
    bool m_closed = false;
    bool m_stopping = false;
    quint64 m_generation = 0;
    int m_attempts = 0;
    PersonalZaloSubscription m_personalZalo;
};

} // namespace vudar
