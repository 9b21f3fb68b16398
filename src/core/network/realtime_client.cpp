/*
 * Keeps one WebSocket to the realtime feed for a login scope and turns its text frames into events
 * published through m_events. A connect attempt reads the session, gets a ticket over HTTP, opens
 * the socket and waits for the server's ready frame. Inbox frames that come before ready are
 * buffered and sorted; from then on events go through a queued batch that is written to the
 * database first and published afterwards. A room connection skips cursor, buffer and batches and
 * publishes only its ready and revision events. Raising m_generation outdates running attempts and
 * connections, so code that resumes after a wait must check it, and must first check that the
 * client still exists. A lost connection is dropped and, if it was still current, followed by a
 * delayed reconnect.
 */
#include "core/network/realtime_client.h"

#include "core/network/api_client.h"
#include "core/storage/local_database.h"
#include "core/utils/json_text.h"
#include "runtime/errors.h"
#include "runtime/timeout.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <vector>

namespace vudar {

namespace json = boost::json;
using std::chrono::milliseconds;

namespace {

// A frame of at most maxFrameLength UTF-16 units is at most three UTF-8 bytes per unit; the socket
// refuses anything larger before it is buffered whole.
constexpr quint64 maxMessageBytes = quint64(RealtimeClient::maxFrameLength) * 3;

const json::value *present(const json::object &map, std::string_view key)
{
    // JSON null counts as absent, so a frame with "id": null still falls back to "event_id" in
    // positiveFrameId.
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

// The numeric id that orders events and advances the cursor: "id", else "event_id".
std::optional<qint64> positiveId(const QString &id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    // Text that is not a whole number or does not fit 64 bits fails the conversion; zero and
    // negative numbers are refused as well, so "0" and "-4" give no value.
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> positiveFrameId(const json::object &frame)
{
    // The fallback applies only when "id" is missing or null. An "id" that is present but not a
    // positive number gives no order, even beside a usable "event_id": {"id":"abc","event_id":7}
    // yields nothing.
    const json::value *id = present(frame, "id");
    if (!id)
        id = present(frame, "event_id");
    return id ? positiveId(jsonTextForm(*id)) : std::nullopt;
}

bool isValidCursor(const json::value *cursor)
{
    // Boost.JSON parses an integer as int64 when it fits and as uint64 above that, so both forms
    // are checked against the same upper limit. A fraction, a text, null or a missing member is
    // not a cursor; 0 is.
    if (!cursor)
        return false;
    if (cursor->is_int64())
        return cursor->get_int64() >= 0 && cursor->get_int64() <= RealtimeHandshake::maxCursor;
    if (cursor->is_uint64())
        return cursor->get_uint64() <= quint64(RealtimeHandshake::maxCursor);
    return false;
}

bool isSameLogin(const AuthSessionPtr &first, const AuthSessionPtr &second)
{
    // The first session is used unchecked and must not be null; the second may be, and then counts
    // as a different login. The role is compared too, so a changed role ends an attempt just as a
    // new login does.
    return second && first->principalNamespace() == second->principalNamespace() &&
           first->credentialGeneration() == second->credentialGeneration() &&
           first->deviceId() == second->deviceId() && first->user().role == second->user().role;
}

bool roomAllowed(const AppConfig &config, const AuthSession &session)
{
    // Compiled once and anchored at both ends. Only a lower-case version 4 UUID matches: the third
    // group starts with 4 and the fourth with 8, 9, a or b.
    static const QRegularExpression deviceV4(
        QRegularExpression::anchoredPattern(
            QStringLiteral("[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}")));
    return config.profile() == BackendProfile::company && session.backendProfile() == BackendProfile::company &&
           session.user().workspaceId == u"1" && deviceV4.match(session.deviceId()).hasMatch();
}

milliseconds secureJitter()
{
    // The upper bound is exclusive: 0 to 749 ms.
    return milliseconds(QRandomGenerator::system()->bounded(750));
}

} // namespace

// --- Scope --------------------------------------------------------------------------------------

RealtimeScope RealtimeScope::of(const AuthSession &session, RealtimeAudience audience)
{
    // The fields follow the member order of the aggregate. They are copies, so a later change of
    // session shows up as a mismatch in matches().
    return RealtimeScope{audience, session.deviceId(), session.credentialGeneration(), session.principalNamespace(),
                         session.user().role};
}

bool RealtimeScope::matches(const AuthSession &session) const
{
    // The audience is left out of the comparison because a session does not have one.
    return session.principalNamespace() == principal && session.credentialGeneration() == loginGeneration &&
           session.deviceId() == deviceId && session.user().role == role;
}

// --- Room upgrade client ------------------------------------------------------------------------

RoomRealtimeUpgradeClient::RoomRealtimeUpgradeClient(milliseconds connectTimeout) : m_connectTimeout(connectTimeout) {}

RoomRealtimeUpgradeClient::~RoomRealtimeUpgradeClient() = default;

QWebSocket *RoomRealtimeUpgradeClient::open(const QUrl &url, const QStringList &protocols)
{
    // One use per object. close() sets the same flag, so open() after close() throws too.
    if (m_sent)
        throw rt::StateError(QStringLiteral("Request already sent"));
    m_sent = true;
    // The socket has no parent. Whoever receives it must delete it; in RealtimeClient that is
    // closeSocket or the destructor.
    auto *socket = new QWebSocket();
    m_socket = socket;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QWebSocketHandshakeOptions options;
    options.setSubprotocols(protocols);
    // The upgrade must not hang on a silent peer, whoever waits for it.
    auto *limit = new QTimer(socket);
    limit->setSingleShot(true);
    // The timer is a child of the socket and goes with it, so the captured pointer is valid
    // whenever this runs. The state check spares a socket that connected just as the limit ran
    // out.
    QObject::connect(limit, &QTimer::timeout, socket, [socket] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            socket->abort();
    });
    QObject::connect(socket, &QWebSocket::connected, limit, &QTimer::stop);
    limit->start(m_connectTimeout);
    socket->open(request, options);
    return socket;
}

void RoomRealtimeUpgradeClient::close()
{
    // Marks the object as used even if nothing was opened, which rules out a later open().
    m_sent = true;
    if (m_socket)
        m_socket->abort();
}

// --- Connection ---------------------------------------------------------------------------------

// An event frame made into its event on arrival, while its tree is still in the cache: a batch
// of a busy feed holds thousands, and going back to their trees later costs a miss each.
struct RealtimeClient::Frame {
    // None when the frame could not be read as an event: it ends its batch.
    std::optional<RealtimeEvent> event;
    // The number that orders frames that arrive before ready; read only for those.
    std::optional<qint64> order;

    static Frame of(json::object frame, QString type, std::shared_ptr<RealtimeFrame> memory, bool ordered = false)
    {
        // The order is read first because fromJson takes the frame over in the next step. When it
        // was not asked for it stays empty, which saves the lookup for frames that arrive after
        // ready.
        Frame decoded{std::nullopt, ordered ? positiveFrameId(frame) : std::nullopt};
        try {
            // Any exception leaves the event empty instead of escaping into the socket's signal
            // handler; processBatch later treats the empty event as the malformed end of its
            // batch.
            decoded.event = RealtimeEvent::fromJson(std::move(frame), std::move(type), std::move(memory));
        } catch (...) {
        }
        return decoded;
    }
};

// State of one socket from opening to drop. The connect attempt and queued batches share
// ownership, so it can outlive its place in m_connection; holders must ask isCurrent before they
// act on it.
struct RealtimeClient::Connection {
    // Becomes null by itself once the socket is deleted, hence the null checks before use.
    QPointer<QWebSocket> socket;
    quint64 generation = 0;
    RealtimeAudience audience = RealtimeAudience::crm;
    // The principal of the scope it was opened for.
    QString principal;
    // Set for room connections only.
    std::unique_ptr<RoomRealtimeUpgradeClient> upgrade;
    // The two points the attempt waits for: the socket is connected, then the server is ready.
    // dropConnection completes both, so an attempt does not sit out its time limit on a dead
    // connection.
    rt::Completer<> opened;
    rt::Completer<bool> readySignal;
    QList<QMetaObject::Connection> listeners;
    // True from the start when the handshake needs no message, otherwise once that message is
    // about to be sent. It does not mean the server accepted it; that is what ready stands for.
    bool authenticated = false;
    bool ready = false;
    // Goes from false to true once and makes a second dropConnection do nothing.
    bool dropped = false;
    // What this socket was last told, not what the subscribers want. It starts false, so a new
    // connection subscribes again after its ready.
    bool personalZaloSubscribed = false;
    // The last revision published on this connection, used to skip repeats.
    std::optional<QString> revision;
    // Counted in UTF-16 units of the frame texts, not in bytes.
    qsizetype bufferedSize = 0;
    std::vector<Frame> buffer;
    // Event frames after ready that wait for the next batch, and whether that batch is queued.
    std::vector<Frame> batch;
    // True from the first queued frame until processBatch takes the batch, so one call at a time
    // is posted.
    bool batchQueued = false;
    // Kept from frame to frame: the text's UTF-8 and the parser with its scratch space.
    std::string text;
    json::parser parser;
    // A feed carries a handful of event types, mostly one after another: the text of the last one
    // is shared with the next frame of the same type rather than made again.
    std::string lastTypeUtf8;
    QString lastType;

    // A missing or null type gives an empty string, and a type that is not a string gives its text
    // form; neither touches the cached type.
    QString typeOf(const json::object &frame) {
        const json::value *type = present(frame, "type");
        if (!type)
            return QString();
        if (!type->is_string())
            return jsonTextForm(*type);
        const std::string_view utf8 = type->get_string();
        // The comparison is made on the raw UTF-8, so a run such as a, a, a, b converts only
        // twice. Both cached strings start empty, so an empty type matches from the beginning.
        if (utf8 != lastTypeUtf8) {
            lastTypeUtf8.assign(utf8);
            lastType = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
        return lastType;
    }
};

RealtimeClient::RealtimeClient(AppConfig config, std::shared_ptr<ApiClient> apiClient, SecureTokenStore store,
                               std::shared_ptr<LocalDatabase> database, RealtimeClientOptions options, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_api(std::move(apiClient)), m_store(std::move(store)),
      m_database(std::move(database)), m_options(std::move(options))
{
    // Options left unset get defaults here, so the rest of the class calls clock, jitter and
    // roomHandshake without checking them.
    if (!m_options.clock)
        m_options.clock = rt::Clock::system();
    if (!m_options.jitter)
        m_options.jitter = secureJitter;
    if (!m_options.roomHandshake)
        m_options.roomHandshake = [](const AppConfig &config, const std::optional<json::value> &body) {
            return RealtimeHandshake::internalRoom(config, body);
        };
}

RealtimeClient::~RealtimeClient()
{
    m_closed = true;
    // Code that still holds the connection now finds it outdated through isCurrent.
    ++m_generation;
    m_reconnectTimer.cancel();
    if (auto connection = std::exchange(m_connection, {})) {
        connection->dropped = true;
        // The listeners go before the abort: a signal emitted by the abort would otherwise call
        // back into a client that is being destroyed.
        for (const auto &listener : connection->listeners)
            QObject::disconnect(listener);
        if (connection->socket) {
            connection->socket->abort();
            connection->socket->deleteLater();
        }
        // The attempt waiting for this connection to open or become ready ends now rather than at
        // its time limit; from a later turn, when it finds the client gone.
        if (auto *app = QCoreApplication::instance()) {
            // The lambda holds the connection itself and nothing of the client, so it can run
            // after the client is gone.
            QMetaObject::invokeMethod(
                app,
                [connection] {
                    connection->readySignal.complete(false);
                    connection->opened.completeError(rt::StateError(QStringLiteral("Realtime client destroyed")));
                },
                Qt::QueuedConnection);
        }
    }
    m_events.close();
}

bool RealtimeClient::isCurrent(const ConnectionPtr &connection) const
{
    // The generation is compared as well because connect() raises it before it drops the old
    // connection; during that drop the connection is already outdated although m_connection still
    // points to it.
    return connection && m_connection == connection && connection->generation == m_generation;
}

bool RealtimeClient::hasLiveInboxConnection() const
{
    return m_connection && m_connection->generation == m_generation && m_connection->ready && !m_connection->dropped &&
           m_connection->audience != RealtimeAudience::room;
}

milliseconds RealtimeClient::backoffDelay(int attempts, milliseconds jitter)
{
    // The delay doubles from one second and is capped: 0 attempts give 1 s, 3 give 8 s, and 6 or
    // more would give 64 s but are held to 60 s. Jitter is added after the cap, so the result can
    // exceed a minute. The clamp also keeps the shift in range.
    const int n = std::clamp(attempts, 0, 6);
    return milliseconds(std::min(1 << n, 60) * 1000) + jitter;
}

QCoro::Task<AuthSessionPtr> RealtimeClient::readSession()
{
    // A store that takes too long raises a timeout, which connectAttempt handles like any other
    // failure by scheduling a reconnect.
    return rt::withTimeout(m_store.readSession(), m_options.storageTimeout);
}

// --- Connect ------------------------------------------------------------------------------------

QCoro::Task<> RealtimeClient::connect(RealtimeScope scope)
{
    if (!isOpen())
        return rt::Shared<>::fromValue().get();
    // A different scope replaces all that belongs to the old one. The generation is raised before
    // the old connection is dropped: the attempt which that drop may resume finds itself outdated
    // and does not schedule a reconnect for the old scope.
    if (!m_scope || *m_scope != scope) {
        m_scope = scope;
        ++m_generation;
        cancelReconnect();
        m_pendingConnect = {};
        m_attempts = 0;
        if (m_connection)
            dropConnection(m_connection);
    }
    // Callers that ask for the same scope while an attempt is running share that attempt.
    if (!m_pendingConnect.isNull())
        return m_pendingConnect.get();
    // A connection for this scope exists already, whether or not it is ready yet.
    if (m_connection)
        return rt::Shared<>::fromValue().get();
    const rt::Shared<> pending(connectAttempt(QPointer<RealtimeClient>(this), m_generation, *m_scope));
    m_pendingConnect = pending;
    forgetConnectWhenDone(QPointer<RealtimeClient>(this), pending);
    return pending.get();
}

QCoro::Task<> RealtimeClient::forgetConnectWhenDone(QPointer<RealtimeClient> self, rt::Shared<> pending)
{
    co_await pending.settled();
    // By the time the attempt settles, a scope change or disconnect() may have put a newer attempt
    // here, which must stay.
    if (self && self->m_pendingConnect == pending)
        self->m_pendingConnect = {};
}

QCoro::Task<> RealtimeClient::connectAttempt(QPointer<RealtimeClient> self, quint64 generation, RealtimeScope scope)
{
    // The session is read three times: before the ticket, after it, and before authenticating. A
    // changed login or generation ends the attempt without a retry, since it no longer serves the
    // current scope. Failures and a missing ready end in scheduleReconnect.
    const bool room = scope.audience == RealtimeAudience::room;
    ConnectionPtr connection;
    try {
        const AuthSessionPtr session = co_await self->readSession();
        if (!self || !session || self->m_generation != generation || self->m_closed || !scope.matches(*session))
            co_return;
        if (room && !roomAllowed(self->m_config, *session))
            co_return;

        // Stays 0 for a room, whose events are not recorded and so have no position to resume
        // from.
        qint64 cursor = 0;
        if (!room) {
            // A copy of its own keeps the database alive if the client is destroyed during the
            // wait; the API client below is held for the same reason.
            std::shared_ptr<LocalDatabase> database = self->m_database;
            cursor = co_await rt::withTimeout(database->readEventCursor(), self->m_options.storageTimeout);
            if (!self)
                co_return;
        }

        RequestOptions options;
        options.expectedPrincipal = session->principalNamespace();
        options.expectedCredentialGeneration = session->credentialGeneration();
        std::shared_ptr<ApiClient> api = self->m_api;
        ApiResponse answer;
        if (room) {
            options.passiveSession = true;
            options.headers.set("X-VUR-Device", session->deviceId().toUtf8());
            answer = co_await api->post(QStringLiteral("/internal/realtime/ticket"), {}, options);
        } else {
            json::object body{{"presence_session_id", session->deviceId().toStdString()}};
            answer = co_await api->post(QStringLiteral("/realtime/ticket"), json::value(std::move(body)), options);
        }
        if (!self)
            co_return;

        // The login may have changed while the ticket was on its way. The ticket was issued for
        // the earlier session and must not open a socket for another one.
        const AuthSessionPtr again = co_await self->readSession();
        if (!self || self->m_generation != generation || self->m_closed || !isSameLogin(session, again))
            co_return;

        // A room handshake gets the response body only for status 200 and nothing otherwise,
        // leaving that case to roomHandshake. The inbox handshake also carries the stored cursor.
        const RealtimeHandshake handshake =
            room ? self->m_options.roomHandshake(self->m_config, answer.statusCode == 200
                                                                     ? std::optional<json::value>(answer.data)
                                                                     : std::nullopt)
                 : RealtimeHandshake::fromTicket(self->m_config, ApiClient::unwrap(answer.data), cursor);

        // From here on the connection is installed as m_connection, so each later failure has to
        // drop it; that is why both catch blocks test it.
        connection = self->openConnection(handshake, room, generation, scope);
        // Throws when the time limit passes or when the socket fails or is dropped first.
        co_await rt::withTimeout(connection->opened.shared().get(), self->m_options.connectTimeout);
        if (!self)
            co_return;
        if (!self->isOpen() || !self->isCurrent(connection)) {
            self->dropConnection(connection);
            co_return;
        }

        if (handshake.authenticateMessage) {
            // The room credentials go out only after the server has selected the expected
            // subprotocol; any other answer counts as a failed attempt.
            if (room && (!connection->socket || connection->socket->subprotocol() != RealtimeHandshake::internalProtocol))
                throw rt::StateError(subprotocolMissingMessage);
            const AuthSessionPtr third = co_await self->readSession();
            if (!self)
                co_return;
            if (!isSameLogin(session, third) || !self->isOpen() || !self->isCurrent(connection)) {
                self->dropConnection(connection);
                co_return;
            }
            // Set before sending, because a ready frame is accepted only on an authenticated
            // connection.
            connection->authenticated = true;
            connection->socket->sendTextMessage(handshake.authenticateText());
        }

        bool ready = false;
        // A timeout is turned into "not ready", so it takes the same drop and reconnect path as a
        // connection lost while waiting.
        try {
            ready = co_await rt::withTimeout(connection->readySignal.shared().get(), self->m_options.connectTimeout);
        } catch (const rt::TimeoutException &) {
            ready = false;
        }
        if (!self)
            co_return;
        // If loseConnection got here first, both calls do nothing: the connection is already
        // dropped and the reconnect timer is already running.
        if (!ready || !self->isOpen() || !self->isCurrent(connection)) {
            self->dropConnection(connection);
            self->scheduleReconnect(generation);
        }
    } catch (const HttpException &error) {
        if (!self)
            co_return;
        if (connection)
            self->dropConnection(connection);
        const std::optional<int> status = error.error().status;
        // For a room these three statuses end the attempt with no retry; other statuses, and all
        // HTTP errors of an inbox connection, are tried again after the backoff.
        if (room && status && (*status == 403 || *status == 404 || *status == 405))
            co_return;
        self->scheduleReconnect(generation);
    } catch (...) {
        if (!self)
            co_return;
        if (connection)
            self->dropConnection(connection);
        self->scheduleReconnect(generation);
    }
}

RealtimeClient::ConnectionPtr RealtimeClient::openConnection(const RealtimeHandshake &handshake, bool room,
                                                             quint64 generation, const RealtimeScope &scope)
{
    auto connection = std::make_shared<Connection>();
    connection->generation = generation;
    connection->audience = scope.audience;
    connection->principal = scope.principal;
    // Without an authentication message there is nothing to send, so ready may be accepted at
    // once.
    connection->authenticated = !handshake.authenticateMessage;

    QWebSocket *socket = nullptr;
    if (room) {
        connection->upgrade = std::make_unique<RoomRealtimeUpgradeClient>(m_options.connectTimeout);
        socket = connection->upgrade->open(handshake.url, handshake.protocols);
    } else {
        socket = new QWebSocket();
    }
    connection->socket = socket;
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    // Drops a predecessor before the new connection takes its place, so there is one current
    // connection at a time.
    if (m_connection)
        dropConnection(m_connection);
    m_connection = connection;

    // The listeners hold the connection weakly, so the socket's signal handlers do not keep it
    // alive after it was dropped.
    const std::weak_ptr<Connection> weak = connection;
    // Shared by close, error and binary messages, since the feed is text only. It fails the wait
    // for opening first, which matters if the socket never connected; if more than one of these
    // signals arrives, the later ones find the listeners gone or the connection already dropped.
    auto lose = [this, weak] {
        if (ConnectionPtr c = weak.lock()) {
            c->opened.completeError(rt::StateError(QStringLiteral("Realtime socket closed")));
            loseConnection(c);
        }
    };
    connection->listeners = {
        QObject::connect(socket, &QWebSocket::connected, this,
                         [weak] {
                             if (ConnectionPtr c = weak.lock())
                                 c->opened.complete();
                         }),
        QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                         [this, weak](const QString &text) {
                             if (ConnectionPtr c = weak.lock())
                                 handleFrame(c, text);
                         }),
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, lose),
        QObject::connect(socket, &QWebSocket::disconnected, this, lose),
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, lose),
    };

    // The inbox socket is opened after its listeners are attached, so they see its signals from
    // the start. The room socket was already opened by the upgrade client above.
    if (!room) {
        QWebSocketHandshakeOptions options;
        options.setSubprotocols(handshake.protocols);
        socket->open(QNetworkRequest(handshake.url), options);
    }
    return connection;
}

// --- Frames -------------------------------------------------------------------------------------

void RealtimeClient::handleFrame(const ConnectionPtr &connection, const QString &text)
{
    if (!isOpen() || !isCurrent(connection))
        return;
    // The socket's byte limit allows three bytes per unit, so a plain ASCII frame can pass it with
    // up to three times maxFrameLength characters. This check catches those.
    if (text.size() > maxFrameLength) {
        loseConnection(connection);
        return;
    }
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace is an upper bound, so the real length is taken from the end pointer; the rest
    // of the buffer holds leftovers and must not reach the parser.
    connection->text.resize(std::size_t(encoder.requiredSpace(text.size())));
    const char *end = encoder.appendToBuffer(connection->text.data(), text);
    const std::size_t length = std::size_t(end - connection->text.data());
    // The tree goes into a block of its own that the event keeps, not an allocation per member
    // and text. Declared before the tree, so it goes after it.
    auto memory = std::make_shared<RealtimeFrame>();
    // Points the parser at this frame's own block. It has to happen before each parse, otherwise
    // the tree would be built in the memory of the previous frame.
    connection->parser.reset(memory->storage());
    boost::system::error_code error;
    connection->parser.write(connection->text.data(), length, error);
    // A rare large frame does not keep its buffer for the connection's life.
    if (connection->text.capacity() > 65536)
        std::string().swap(connection->text);
    if (error) {
        // Nothing of the half-made tree is kept past its block.
        connection->parser.reset();
        loseConnection(connection);
        return;
    }
    json::value value = connection->parser.release();
    if (!value.is_object()) {
        loseConnection(connection);
        return;
    }
    json::object frame = std::move(value.get_object());
    // Read while the frame is whole: the calls below move it away.
    QString type = connection->typeOf(frame);

    if (type == u"pong")
        return;
    if (connection->audience == RealtimeAudience::room) {
        if (type == u"internal.room.ready") {
            // A room's ready counts once, after authentication, and only if "type" is its single
            // member. Anything else is ignored here, whereas a bad ready on an inbox connection
            // loses that connection.
            if (connection->ready || !connection->authenticated || frame.size() != 1)
                return;
            // The state is set before the signal, which can resume the waiting attempt. That is
            // also why the connection is tested again before the event is published.
            connection->ready = true;
            m_attempts = 0;
            connection->readySignal.complete(true);
            if (isCurrent(connection))
                m_events.add(RealtimeEvent(QString(), QStringLiteral("internal.room.ready"), {}));
        } else if (type == u"internal.room.updated") {
            handleRevision(connection, frame);
        }
        return;
    }
    // On a plain crm connection the same type is not special and continues below as an ordinary
    // event.
    if (type == u"internal.room.updated" && connection->audience == RealtimeAudience::crmAndRoom) {
        handleRevision(connection, frame);
        return;
    }
    if (type == PersonalZaloSubscription::changedType) {
        // Published directly as a fixed event, without mark or cursor, and only while this
        // connection is ready and the frame matches its subscription.
        if (connection->ready && PersonalZaloSubscription::isChangeFor(connection->personalZaloSubscribed, frame))
            m_events.add(PersonalZaloSubscription::changeEvent());
        return;
    }
    if (type == u"ready") {
        handleReady(connection, frame, std::move(memory));
        return;
    }
    // Before ready the frame also gets its order number, which the sort in handleReady needs;
    // after ready arrival order is kept.
    if (!connection->ready)
        bufferFrame(connection, Frame::of(std::move(frame), std::move(type), std::move(memory), true), text.size());
    else
        queueEvent(connection, Frame::of(std::move(frame), std::move(type), std::move(memory)));
}

void RealtimeClient::handleRevision(const ConnectionPtr &connection, const json::object &frame)
{
    // Decimal text without sign or leading zero, up to 20 digits: "0" and "42" pass, "042" and
    // "-1" do not. It is kept as text since 20 digits can exceed 64 bits.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(0|[1-9][0-9]{0,19})")));
    if (!connection->ready)
        return;
    const json::value *revision = frame.if_contains("revision");
    if (!revision || !revision->is_string())
        return;
    const QString text = jsonTextForm(*revision);
    // Only an exact repeat is skipped. The comparison is for equality, so a lower revision than
    // the last one is published too.
    if (!pattern.match(text).hasMatch() || connection->revision == text)
        return;
    connection->revision = text;
    // The event is built anew with just the revision; other members of the frame are not passed
    // on.
    m_events.add(RealtimeEvent(QString(), QStringLiteral("internal.room.updated"),
                               json::object{{"revision", text.toStdString()}}));
}

void RealtimeClient::bufferFrame(const ConnectionPtr &connection, Frame frame, qsizetype length)
{
    connection->bufferedSize += length;
    // Exceeding either limit loses the whole connection instead of leaving out a frame, which
    // would make a silent gap. Nothing buffered has been recorded yet, so these frames have not
    // moved the stored cursor.
    if (qsizetype(connection->buffer.size()) >= maxBufferedFrames || connection->bufferedSize > maxBufferedLength) {
        loseConnection(connection);
        return;
    }
    connection->buffer.push_back(std::move(frame));
}

void RealtimeClient::handleReady(const ConnectionPtr &connection, const json::object &frame,
                                 std::shared_ptr<RealtimeFrame> memory)
{
    // A second ready, one before authentication or one without a valid cursor breaks the protocol
    // and loses the connection. The cursor is only checked here, not stored.
    if (connection->ready || !connection->authenticated || !isValidCursor(frame.if_contains("cursor"))) {
        loseConnection(connection);
        return;
    }
    connection->ready = true;
    m_attempts = 0;
    connection->readySignal.complete(true);
    // Can lose the connection if sending fails, and completing the signal above can resume the
    // attempt; hence the check that follows.
    syncPersonalZalo(connection);
    if (!isCurrent(connection))
        return;

    std::vector<Frame> buffered = std::exchange(connection->buffer, {});
    connection->bufferedSize = 0;
    // Numbered events in numeric order first; the server's arrival order says nothing before ready.
    std::stable_sort(buffered.begin(), buffered.end(), [](const Frame &a, const Frame &b) {
        // Frames without a number go last, and the stable sort keeps them in arrival order: 7,
        // none, 3, none becomes 3, 7, none, none.
        if (a.order && b.order)
            return *a.order < *b.order;
        return a.order.has_value() && !b.order.has_value();
    });
    for (Frame &item : buffered)
        queueEvent(connection, std::move(item));
    // Queued behind the buffered events, so listeners see ready after the backlog.
    queueEvent(connection, Frame::of(frame, QStringLiteral("ready"), std::move(memory)));
}

void RealtimeClient::queueEvent(const ConnectionPtr &connection, Frame frame)
{
    connection->batch.push_back(std::move(frame));
    // exchange returns the old flag: the first frame posts the call, and frames that follow before
    // it runs just join the batch.
    if (std::exchange(connection->batchQueued, true))
        return;
    // From the next turn: the frames of one socket read are handled in one turn, and they share
    // one write of marks and cursor.
    const std::weak_ptr<Connection> weak = connection;
    QMetaObject::invokeMethod(
        this,
        [this, weak] {
            // Holds the connection strongly from here, so it lasts until its batch is done. If it
            // was dropped meanwhile, its batch has been emptied.
            if (ConnectionPtr c = weak.lock())
                m_processing.run([self = QPointer<RealtimeClient>(this), c] { return processBatch(self, c); });
        },
        Qt::QueuedConnection);
}

QCoro::Task<> RealtimeClient::processBatch(QPointer<RealtimeClient> self, ConnectionPtr connection)
{
    // Frames that arrive from now on go to the next batch.
    std::vector<Frame> frames = std::exchange(connection->batch, {});
    connection->batchQueued = false;
    // Nothing has been written yet, so an outdated batch can be discarded without marking any of
    // its events as seen.
    if (!self || !self->isOpen() || !self->isCurrent(connection))
        co_return;

    // A malformed frame ends the batch: the events before it go on, and then the resync.
    const auto malformed = std::find_if(frames.begin(), frames.end(), [](const Frame &frame) { return !frame.event; });
    // Must be read before the erase, which invalidates the iterator.
    bool failed = malformed != frames.end();
    frames.erase(malformed, frames.end());
    std::vector<EventRecord> records;
    records.reserve(frames.size());
    for (const Frame &frame : frames) {
        // An event without an id cannot be marked and is left out of the write. An id that is not
        // a positive number is recorded without a number.
        if (const QString &id = frame.event->id(); !id.isEmpty())
            records.push_back(EventRecord{id, positiveId(id)});
    }

    // The marks and the cursor in one transaction before any of them is published: a listener
    // never sees an event whose cursor is not stored yet, and a failed write leaves the events
    // from the failure on to be replayed. They are, or may be, stored once the write has started.
    const bool recording = !records.empty();
    RecordedEvents recorded;
    if (recording) {
        try {
            std::shared_ptr<LocalDatabase> database = self->m_database;
            // If this throws, `recorded.fresh` stays empty, so publishing below stops at the first
            // event that has an id; events without one that stand before it still go out.
            recorded = co_await rt::withTimeout(database->recordEvents(std::move(records)), self->m_options.storageTimeout);
        } catch (...) {
            // What landed is unknown: none of the batch's recorded events is published.
            failed = true;
        }
        if (!self)
            co_return;
        if (recorded.failure)
            failed = true;
    }

    std::size_t next = 0; // the next recorded event's place in `recorded.fresh`
    for (const Frame &frame : frames) {
        const RealtimeEvent &event = *frame.event;
        // Asked again for each event because a listener called for the previous one may have
        // disconnected or changed the scope.
        const bool current = self->isOpen() && self->isCurrent(connection);
        if (!event.id().isEmpty()) {
            // Nothing past the failure: the replay brings it.
            if (next == recorded.fresh.size())
                break;
            // False means the event is not new, so it is not published again. With a, b, c sent
            // and fresh holding true, false, a is published, b is skipped and c ends the loop.
            if (!recorded.fresh[next++])
                continue;
            // A connection that ended while the event was being recorded still delivers it: its
            // mark and cursor are stored, so no later connection would. Not to the listeners of
            // another principal, though.
            if (!current && !self->servesPrincipalOf(connection))
                continue;
        } else if (!current) {
            // Events without an id leave no mark behind, so those of an ended connection are
            // simply left out.
            continue;
        }
        self->m_events.add(event);
        // A listener may destroy the client while it handles the event.
        if (!self)
            co_return;
    }

    if (!failed)
        co_return;
    // The resync goes out before the connection is lost, so listeners hear of the gap before the
    // reconnect begins.
    if (self->isOpen() && self->isCurrent(connection)) {
        self->m_events.add(RealtimeEvent::resync());
        if (self)
            self->loseConnection(connection);
    } else if (recording && self->servesPrincipalOf(connection)) {
        // A write that ran out of time may still land, and the replay would then skip the events.
        self->m_events.add(RealtimeEvent::resync());
    }
}

bool RealtimeClient::servesPrincipalOf(const ConnectionPtr &connection) const
{
    // Only the principal is compared: a new login generation or audience of the same principal
    // still receives events that were already recorded.
    return !m_closed && m_scope && m_scope->principal == connection->principal;
}

// --- Personal Zalo ------------------------------------------------------------------------------

void RealtimeClient::setPersonalZaloSubscription(const void *subscriber, bool subscribed)
{
    if (m_closed || m_config.profile() != BackendProfile::company)
        return;
    m_personalZalo.set(subscriber, subscribed);
    // Takes effect at once on a ready connection; otherwise handleReady sends the wanted state
    // later.
    if (m_connection)
        syncPersonalZalo(m_connection);
}

void RealtimeClient::syncPersonalZalo(const ConnectionPtr &connection)
{
    if (!isOpen() || !isCurrent(connection) || connection->audience == RealtimeAudience::room || !connection->ready)
        return;
    // Compares what this socket was told with what is wanted now; no frame means there is nothing
    // to send.
    const std::optional<QString> frame = m_personalZalo.frameFrom(connection->personalZaloSubscribed);
    if (!frame)
        return;
    // Noted before the send is known to work. If it fails, the connection is lost together with
    // this flag, and the next one starts again from unsubscribed.
    connection->personalZaloSubscribed = m_personalZalo.wanted();
    QWebSocket *socket = connection->socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState || socket->sendTextMessage(*frame) <= 0)
        loseConnection(connection);
}

// --- Losing, dropping, reconnecting -------------------------------------------------------------

void RealtimeClient::loseConnection(ConnectionPtr connection)
{
    if (isOpen() && isCurrent(connection)) {
        // Copied first, because dropping can resume an attempt or other waiting code. If that code
        // changes the generation, scheduleReconnect sees the mismatch and does nothing; if it
        // destroys the client, the pointer check stops here.
        const quint64 generation = connection->generation;
        const QPointer<RealtimeClient> self(this);
        dropConnection(connection);
        if (self)
            scheduleReconnect(generation);
    } else {
        // An outdated connection is cleaned up without a reconnect, since the client has already
        // moved on.
        dropConnection(connection);
    }
}

QCoro::Task<> RealtimeClient::dropConnection(ConnectionPtr connection)
{
    if (!connection || connection->dropped)
        return rt::Shared<>::fromValue().get();
    // Set before anything else, so a call that comes back in through the completions below returns
    // at once.
    connection->dropped = true;
    if (m_connection == connection)
        m_connection.reset();
    connection->buffer.clear();
    connection->bufferedSize = 0;
    connection->batch.clear();
    // Removed before the socket is closed, so an intended close is not reported as a loss.
    for (const auto &listener : std::exchange(connection->listeners, {}))
        QObject::disconnect(listener);
    // The coroutine starts running here and has its own pointer to the socket. Callers may ignore
    // the returned task; only disconnectNow waits for it.
    QCoro::Task<> closing = closeSocket(connection->socket, m_options.closeTimeout);
    if (connection->upgrade)
        connection->upgrade->close();
    // Last: these resume the waiting attempt, which must find the connection already gone.
    connection->readySignal.complete(false);
    connection->opened.completeError(rt::StateError(QStringLiteral("Realtime connection dropped")));
    return closing;
}

QCoro::Task<> RealtimeClient::closeSocket(QPointer<QWebSocket> socket, milliseconds limit)
{
    if (!socket)
        co_return;
    // Only a connected socket gets a closing handshake; one still connecting goes straight to the
    // abort below.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        rt::Completer<> closed;
        const auto onDisconnected = QObject::connect(socket, &QWebSocket::disconnected, [closed] { closed.complete(); });
        // The socket may be deleted by others during the wait, and this ends the wait then.
        const auto onDestroyed = QObject::connect(socket, &QObject::destroyed, [closed] { closed.complete(); });
        socket->close();
        try {
            // A peer that does not answer within the limit is not an error: the abort below ends
            // the socket either way.
            co_await rt::withTimeout(closed.shared().get(), limit);
        } catch (...) {
        }
        QObject::disconnect(onDisconnected);
        QObject::disconnect(onDestroyed);
    }
    if (socket) {
        // Deletion is deferred because this may run inside one of the socket's own signal
        // handlers.
        socket->abort();
        socket->deleteLater();
    }
}

void RealtimeClient::scheduleReconnect(quint64 generation)
{
    // Does nothing if the generation has moved on, a connection exists or a timer is already
    // running, so several failures of one connection lead to one reconnect.
    if (!isOpen() || generation != m_generation || m_connection || m_reconnectTimer.isActive())
        return;
    // Uses the count before it is raised: the first retry waits 1 s plus jitter, the next 2 s. A
    // ready frame sets the count back to zero.
    const milliseconds delay = backoffDelay(m_attempts, m_options.jitter());
    ++m_attempts;
    m_reconnectTimer = m_options.clock->singleShot(delay, [self = QPointer<RealtimeClient>(this)] {
        if (!self)
            return;
        // Cleared before connecting, so that an attempt which fails can schedule the next one.
        // Passing the unchanged scope keeps the attempt count.
        self->m_reconnectTimer = {};
        if (self->m_scope)
            self->connect(*self->m_scope);
    });
}

void RealtimeClient::cancelReconnect()
{
    m_reconnectTimer.cancel();
}

// --- Stopping -----------------------------------------------------------------------------------

QCoro::Task<> RealtimeClient::disconnect()
{
    return disconnectNow(QPointer<RealtimeClient>(this));
}

QCoro::Task<> RealtimeClient::disconnectNow(QPointer<RealtimeClient> self)
{
    // Raised first, so a running attempt finds itself outdated at its next check and does not
    // reconnect.
    ++self->m_generation;
    self->m_stopping = true;
    self->cancelReconnect();
    self->m_pendingConnect = {};
    // Taken out of m_connection before the wait; closing can last up to the close timeout, and the
    // client may be gone afterwards.
    if (ConnectionPtr connection = std::exchange(self->m_connection, {})) {
        try {
            co_await self->dropConnection(connection);
        } catch (...) {
        }
    }
    if (self) {
        self->m_attempts = 0;
        self->m_stopping = false;
    }
}

QCoro::Task<> RealtimeClient::close()
{
    // Repeated calls share the first call's task, so the shutdown runs once and all callers wait
    // for the same end.
    if (m_closing.isNull())
        m_closing = rt::Shared<>(closeNow(QPointer<RealtimeClient>(this)));
    return m_closing.get();
}

QCoro::Task<> RealtimeClient::closeNow(QPointer<RealtimeClient> self)
{
    // Set before the wait, so servesPrincipalOf refuses late events and new subscriptions are
    // ignored while the socket closes. The event stream is closed last.
    self->m_closed = true;
    self->m_personalZalo.clear();
    co_await self->disconnect();
    if (self)
        self->m_events.close();
}

} // namespace vudar
