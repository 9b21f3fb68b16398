/*
 * Holds a WebSocket to one branch room and turns its accepted frames into a rising counter on a
 * hint stream. An attempt runs from a ticket request through handshake, dial and hello text to the
 * server's ready frame, after which update frames count. Its state sits in one shared Attempt, and
 * callbacks act only while theirs is still the current one. Failures meet in `end`, which tears
 * the attempt down and may schedule `start` again after a growing delay. The builders at the
 * bottom derive the grant and tie one such connection to a provider's lifetime.
 */
#include "core/internal/branch_room_realtime.h"

#include "core/models/json_readers.h"
#include "core/network/api_client.h"
#include "core/network/realtime_client.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"

#include <QRegularExpression>
#include <QWebSocket>
#include <boost/json/parse.hpp>

namespace vudar {

namespace json = boost::json;
using std::chrono::milliseconds;

// One try at a connection. Its pointer doubles as its identity: once `m_attempt` holds another or
// none, late callbacks of this one are ignored.
struct BranchRoomRealtime::Attempt {
    // Given to the ticket request and cancelled in `end`, so that a request under way does not
    // outlive its attempt.
    rt::CancelToken token;
    BranchRoomLink link;
    // Cut before the socket is closed, so closing does not call back into the handlers.
    QList<QMetaObject::Connection> connections;
    rt::ClockTimer openTimer;
    rt::ClockTimer readyTimer;
    // Means that the hello text is being or has been sent, not that the server accepted it;
    // acceptance is `ready`.
    bool authenticated = false;
    bool ready = false;
    // The highest accepted revision, as its text (compared by length, then by digits).
    std::optional<QString> lastRevision;
};

namespace {

const QString ticketPath = QStringLiteral("/internal/realtime/ticket");

bool isFinalRefusal(std::optional<int> status)
{
    // These statuses end the retries. Others, such as 503, and a failure without any status leave
    // a retry open.
    return status == 401 || status == 403 || status == 404 || status == 405 || status == 409 || status == 422;
}

// Both valid revision texts: no leading zeros, so the longer is the greater.
bool revisionGreater(const QString &a, const QString &b)
{
    // "100" beats "99" by length, where a plain text comparison would put "99" first. Working on
    // text also covers 20-digit values that a qint64 cannot hold.
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

} // namespace

BranchRoomLink dialBranchRoom(const RealtimeHandshake &handshake, milliseconds connectTimeout)
{
    auto upgrade = std::make_shared<RoomRealtimeUpgradeClient>(connectTimeout);
    QWebSocket *socket = nullptr;
    try {
        socket = upgrade->open(handshake.url, handshake.protocols);
    } catch (...) {
        // No link exists yet to carry the close function, so a failed open has to be closed here
        // before the error goes on.
        upgrade->close();
        throw;
    }
    // The lambda shares ownership of the upgrade client and keeps it alive as long as the link
    // holds the function.
    return BranchRoomLink{socket, [upgrade] { upgrade->close(); }};
}

// Only stores its parts; nothing connects until `start` is called. A null clock is replaced by the
// system clock.
BranchRoomRealtime::BranchRoomRealtime(std::shared_ptr<ApiClient> client, AppConfig config, BranchRealtimeGrant grant,
                                       std::function<bool()> isCurrent, BranchRoomDial dial, std::shared_ptr<rt::Clock> clock,
                                       QObject *parent)
    : QObject(parent),
      m_client(std::move(client)),
      m_config(std::move(config)),
      m_grant(std::move(grant)),
      m_isCurrent(std::move(isCurrent)),
      m_dial(std::move(dial)),
      m_clock(clock ? std::move(clock) : rt::Clock::system())
{
}

BranchRoomRealtime::~BranchRoomRealtime()
{
    dispose();
}

milliseconds BranchRoomRealtime::backoffDelay(int attempts)
{
    // Gives 5, 10 and 20 seconds for 0, 1 and 2 attempts, then 30, as 40 is cut to the ceiling.
    // The clamp keeps the shift small however far the count rises.
    return std::min(milliseconds(5000) * (1 << std::clamp(attempts, 0, 3)), milliseconds(30000));
}

bool BranchRoomRealtime::isDeviceId(const QString &id)
{
    // Accepts the lower-case form of a version 4 UUID; upper-case letters are refused.
    static const QRegularExpression pattern(
        QStringLiteral("^[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"));
    return pattern.match(id).hasMatch();
}

bool BranchRoomRealtime::isRevision(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(0|[1-9][0-9]{0,19})$"));
    static const QString greatest = QStringLiteral("18446744073709551615");
    // The pattern alone would admit 20-digit values above the unsigned 64-bit maximum, such as
    // 18446744073709551616, so the limit is compared as well.
    return pattern.match(text).hasMatch() && !revisionGreater(text, greatest);
}

std::optional<milliseconds> BranchRoomRealtime::pendingRetry() const
{
    // The stored delay is not cleared when the timer fires, so the timer decides whether it still
    // means anything.
    return m_retry.isActive() ? m_retryDelay : std::nullopt;
}

bool BranchRoomRealtime::owns(const AttemptPtr &attempt) const
{
    // Stricter than comparing pointers: the grant must still hold too. `m_isCurrent` comes last,
    // so it is not called for a disposed object or an outdated attempt.
    return !m_disposed && attempt && attempt == m_attempt && m_isCurrent && m_isCurrent();
}

void BranchRoomRealtime::start()
{
    if (m_disposed || m_attempt)
        return;
    // These refusals are silent and schedule no retry; a later `start` has to come from outside.
    if (!m_isCurrent || !m_isCurrent() || !m_client || m_client->config().profile() != BackendProfile::company)
        return;
    if (!isDeviceId(m_grant.deviceId))
        return;
    // A direct call may arrive while a retry is waiting; this attempt takes its place.
    m_retry.cancel();
    m_attempt = std::make_shared<Attempt>();
    // The returned task is not kept: the coroutine runs on by itself and holds the attempt through
    // its own shared pointer.
    connectNow(this, m_attempt);
}

void BranchRoomRealtime::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so a `start` reached from within it returns at once.
    m_disposed = true;
    m_retry.cancel();
    if (m_attempt)
        end(m_attempt, false);
    m_hints.close();
}

// Takes the pointer by value because `dispose` passes `m_attempt` itself; by reference, the reset
// below would empty the argument while it is still needed.
void BranchRoomRealtime::end(AttemptPtr attempt, bool retry)
{
    // Makes repeated calls harmless: a socket error followed by a disconnect ends the attempt only
    // once.
    if (!attempt || attempt != m_attempt)
        return;
    // Must be asked before the reset, as `owns` compares with `m_attempt`.
    retry = retry && owns(attempt);
    m_attempt.reset();
    attempt->token.cancel();
    attempt->openTimer.cancel();
    attempt->readyTimer.cancel();
    for (const QMetaObject::Connection &c : std::as_const(attempt->connections))
        QObject::disconnect(c);
    attempt->connections.clear();
    if (attempt->link.closeUpgrade)
        attempt->link.closeUpgrade();
    if (QWebSocket *socket = std::exchange(attempt->link.socket, nullptr)) {
        // Deleted on the next turn: this may run inside one of the socket's own signals.
        socket->close();
        socket->deleteLater();
    }
    if (!retry)
        return;
    // The delay uses the count before it is raised, so the first failure waits 5 seconds. The
    // count returns to 0 on a ready frame, not on a mere connection.
    m_retryDelay = backoffDelay(m_attempts);
    ++m_attempts;
    QPointer<BranchRoomRealtime> self(this);
    m_retry = m_clock->singleShot(*m_retryDelay, [self] {
        if (self)
            self->start();
    });
}

// Works through a QPointer because the object may be destroyed while the ticket request is
// pending. Grant and client are copied beforehand, so the request itself does not depend on it.
QCoro::Task<> BranchRoomRealtime::connectNow(QPointer<BranchRoomRealtime> self, AttemptPtr attempt)
{
    const BranchRealtimeGrant grant = self->m_grant;
    const std::shared_ptr<ApiClient> client = self->m_client;
    ApiRequest request;
    request.method = "POST";
    request.path = ticketPath;
    request.body = json::value(json::object());
    request.options = branchRoomOptions(grant.principal, grant.credentialGeneration, grant.branchId);
    request.options.headers.set("X-VUR-Device", grant.deviceId.toUtf8());
    // A refusal passes through as it is: no session refresh, no retry.
    request.options.passiveSession = true;
    request.options.cancel = attempt->token;

    bool failed = false;
    bool retry = true;
    std::optional<json::value> body;
    try {
        const ApiResponse response = co_await client->send(std::move(request));
        // Another status that raised no exception leaves `body` empty, and the handshake is given
        // that.
        if (response.statusCode == 200)
            body = response.data;
    } catch (const HttpException &e) {
        failed = true;
        // With `retry` true from the start, exceptions of other kinds lead to a new attempt.
        retry = !isFinalRefusal(e.error().status);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // The grant may have changed during the wait. Ending without retry frees the attempt, and does
    // nothing if it was already replaced.
    if (!self->owns(attempt)) {
        self->end(attempt, false);
        co_return;
    }
    if (!failed) {
        try {
            const RealtimeHandshake handshake = RealtimeHandshake::branchRoom(self->m_config, body, grant.branchId, grant.userId);
            self->openSocket(attempt, handshake);
        } catch (const rt::FormatException &) {
            // A ticket answer of the wrong form stops the retries, while a failed dial or a
            // missing socket below is tried again.
            failed = true;
            retry = false;
        } catch (...) {
            failed = true;
        }
    }
    if (failed)
        self->end(attempt, retry);
}

void BranchRoomRealtime::openSocket(const AttemptPtr &attempt, const RealtimeHandshake &handshake)
{
    // Stored before the socket is tested, so that `end` can close the upgrade even when no socket
    // came back.
    attempt->link = m_dial(handshake, stepLimit);
    QWebSocket *socket = attempt->link.socket;
    if (!socket)
        throw rt::StateError(QStringLiteral("no socket"));
    const QString hello = handshake.authenticateText();
    // Weak, because the attempt owns timers whose callbacks would otherwise own the attempt, and
    // neither would be freed.
    std::weak_ptr<Attempt> weak = attempt;
    auto current = [this, weak]() -> AttemptPtr {
        AttemptPtr a = weak.lock();
        return a && a == m_attempt ? a : nullptr;
    };
    attempt->connections << connect(socket, &QWebSocket::connected, this, [this, current, hello] {
        if (AttemptPtr a = current())
            socketConnected(a, hello);
    });
    attempt->connections << connect(socket, &QWebSocket::textMessageReceived, this, [this, current](const QString &text) {
        if (AttemptPtr a = current())
            frame(a, text);
    });
    attempt->connections << connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, current] {
        if (AttemptPtr a = current())
            end(a, true);
    });
    attempt->connections << connect(socket, &QWebSocket::disconnected, this, [this, current] {
        if (AttemptPtr a = current())
            end(a, true);
    });
    // Limits the time until `connected`; the wait for the ready frame has its own timer.
    attempt->openTimer = m_clock->singleShot(stepLimit, [this, current] {
        if (AttemptPtr a = current())
            end(a, true);
    });
}

void BranchRoomRealtime::socketConnected(const AttemptPtr &attempt, const QString &hello)
{
    attempt->openTimer.cancel();
    if (!owns(attempt)) {
        end(attempt, false);
        return;
    }
    // The server must have agreed to the internal protocol before the hello text is sent;
    // otherwise the attempt ends and is retried.
    if (attempt->link.socket->subprotocol() != RealtimeHandshake::internalProtocol) {
        end(attempt, true);
        return;
    }
    std::weak_ptr<Attempt> weak = attempt;
    // Started before the hello goes out, so a server that never answers it cannot hold the attempt
    // open.
    attempt->readyTimer = m_clock->singleShot(stepLimit, [this, weak] {
        if (AttemptPtr a = weak.lock(); a && a == m_attempt)
            end(a, true);
    });
    attempt->authenticated = true;
    attempt->link.socket->sendTextMessage(hello);
}

void BranchRoomRealtime::frame(const AttemptPtr &attempt, const QString &text)
{
    // Whatever breaks a rule is ignored and leaves the socket open.
    if (!owns(attempt) || !attempt->authenticated || text.size() > maxFrameLength)
        return;
    boost::system::error_code error;
    const json::value value = json::parse(text.toStdString(), error);
    const json::object *map = error ? nullptr : value.if_object();
    // Each frame must name the granted branch, the ready frame included.
    if (!map || !isJsonIntegerEqual(map->if_contains("branch_internal_branch_id"), m_grant.branchId))
        return;
    const json::value *type = map->if_contains("type");
    const std::string_view kind = type && type->is_string() ? std::string_view(type->get_string()) : std::string_view();
    // Exactly two members, branch and type, make a ready frame; an extra one disqualifies it. A
    // second ready frame falls through and is dropped by the size test below.
    if (!attempt->ready && map->size() == 2 && kind == "internal.room.ready") {
        attempt->ready = true;
        // Resetting only here lets the delay keep growing when a server accepts connections but
        // drops them before they are ready.
        m_attempts = 0;
        attempt->readyTimer.cancel();
        // Updates may have passed while no socket was ready, so readiness itself counts as a hint.
        hint();
        return;
    }
    if (!attempt->ready || map->size() != 3 || kind != "internal.room.updated")
        return;
    const json::value *revisionValue = map->if_contains("revision");
    if (!revisionValue || !revisionValue->is_string())
        return;
    const QString revision = QString::fromUtf8(revisionValue->get_string().data(), qsizetype(revisionValue->get_string().size()));
    // Only a strictly greater revision counts: after "99", "100" passes and a repeated "100" is
    // dropped. The memory belongs to the attempt, so a new connection accepts any valid first
    // revision.
    if (!isRevision(revision) || (attempt->lastRevision && !revisionGreater(revision, *attempt->lastRevision)))
        return;
    attempt->lastRevision = revision;
    hint();
}

void BranchRoomRealtime::hint()
{
    // The stream carries this count rather than the revision, so each hint differs from the one
    // before, even across reconnections.
    ++m_hintCount;
    m_hints.add(m_hintCount);
}

std::optional<BranchRealtimeGrant> build::branchRealtimeGrant(rt::Ref &ref, BranchRoomScope scope)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    const std::optional<BranchRoomScope> resolved = ref.watch(branchRoomScopeProvider(BranchScopeRequest::of(scope)));
    const std::optional<MobileCapabilities> capabilities = ref.watch(verifiedCapabilitiesProvider);
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    if (!session || resolved != scope || !capabilities || !capabilities->branchInternalRealtime || offline)
        return std::nullopt;
    const AppUser &user = session->user();
    // The fields are filled by position and must follow the declaration order. A missing
    // capability role becomes empty text, while a missing company role falls back to the user's
    // own role name.
    return BranchRealtimeGrant{scope.branchId,
                               scope.generation,
                               session->deviceId(),
                               capabilities->roleCode.value_or(QString()),
                               scope.principal,
                               user.companyRoleCode.value_or(user.role.name()),
                               scope.actorId};
}

void build::branchRoomHints(rt::Ref &ref, BranchRoomHintsKey key, rt::StreamSink<qint64> sink)
{
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    const BranchRoomDial dial = ref.watch(branchRoomDialProvider);
    // Read rather than watched, so a change of clock does not rebuild the connection.
    const std::shared_ptr<rt::Clock> clock = ref.read(branchRoomClockProvider);
    // Current while this build lasts and the grant read afresh is still the one it was made for.
    const rt::Ref self = ref;
    const BranchRoomScope scope = key.scope;
    const BranchRealtimeGrant grant = key.grant;
    auto isCurrent = [self, scope, grant] {
        // `mounted` is tested first because the container must not be used after disposal. Any
        // difference in the grant, such as a new role or device, makes the connection outdated.
        return self.mounted() && self.container().read(branchRealtimeGrantProvider(scope)) == grant;
    };
    auto owner = std::make_shared<BranchRoomRealtime>(client, config, key.grant, std::move(isCurrent), dial, clock);
    sink.follow(owner->hints());
    // The lambda also keeps the connection alive: after this function returns, it holds the shared
    // pointer until the provider is disposed.
    ref.onDispose([owner] { owner->dispose(); });
    // On the next turn: the grant it checks is read afresh, which a build in progress must not do.
    QMetaObject::invokeMethod(owner.get(), &BranchRoomRealtime::start, Qt::QueuedConnection);
}

} // namespace vudar
