/*
 * Keeps one websocket channel alive through a chain of steps: ticket request, handshake check,
 * socket opening, authentication, ready frame, updates. All the state of one try lives in a shared
 * Attempt, and m_attempt says which one is current; callbacks compare against it before they act.
 * Every way out of an attempt goes through end(), which tears it down and decides on a reconnect.
 * The reconnect timer leads back to start(), which refuses while an attempt is current, so two
 * never run side by side.
 */
#include "core/account/lead_distribution_realtime.h"

#include "core/models/json_readers.h"
#include "core/network/api_client.h"
#include "core/network/realtime_client.h"
#include "core/network/realtime_handshake.h"

#include <QWebSocket>
#include <boost/json/parse.hpp>

namespace vudar {

namespace json = boost::json;
using std::chrono::milliseconds;

// What a single try owns. The coroutine and m_attempt hold it strongly; the signal and timer
// callbacks hold it weakly, because it stores their connections and timers itself and a strong
// capture would keep it alive in a cycle.
struct LeadDistributionRealtime::Attempt {
    rt::CancelToken token;
    std::unique_ptr<RoomRealtimeUpgradeClient> upgrade;
    std::unique_ptr<QWebSocket> socket;
    QList<QMetaObject::Connection> connections;
    rt::ClockTimer openTimer;
    rt::ClockTimer readyTimer;
    bool ready = false;
};

// A null clock is replaced by the system clock, so m_clock can be used without a test.
LeadDistributionRealtime::LeadDistributionRealtime(LeadDistributionTarget target, std::function<bool()> keepRunning,
                                                   std::function<void()> onChange, std::shared_ptr<rt::Clock> clock,
                                                   QObject *parent)
    : QObject(parent),
      m_target(std::move(target)),
      m_keepRunning(std::move(keepRunning)),
      m_onChange(std::move(onChange)),
      m_clock(clock ? std::move(clock) : rt::Clock::system())
{
}

LeadDistributionRealtime::~LeadDistributionRealtime()
{
    dispose();
}

milliseconds LeadDistributionRealtime::backoffDelay(int step)
{
    // Clamping keeps the shift within 0 to 4: step 0 gives 2000 ms × 1, step 3 gives 16000 ms, and
    // step 4 or more gives 32000 ms.
    return milliseconds(2000) * (1 << std::clamp(step, 0, 4));
}

bool LeadDistributionRealtime::isLive() const
{
    return m_attempt && m_attempt->ready;
}

std::optional<milliseconds> LeadDistributionRealtime::pendingReconnect() const
{
    // The delay stays stored after the timer has fired or been cancelled, so the timer decides
    // whether it still counts.
    return m_reconnect.isActive() ? m_reconnectDelay : std::nullopt;
}

bool LeadDistributionRealtime::mayRun() const
{
    // An empty test function means the channel may run.
    return !m_keepRunning || m_keepRunning();
}

bool LeadDistributionRealtime::owns(const AttemptPtr &attempt) const
{
    return !m_disposed && attempt && attempt == m_attempt && mayRun();
}

void LeadDistributionRealtime::start()
{
    if (m_disposed || m_attempt || !mayRun())
        return;
    // A direct call may come while a reconnect is waiting; dropping that timer leaves this attempt
    // as the only one.
    m_reconnect.cancel();
    m_attempt = std::make_shared<Attempt>();
    connectNow(this, m_attempt);
}

void LeadDistributionRealtime::dispose()
{
    // Set before the teardown, so whatever runs during it already finds the channel disposed, and
    // start() refuses from here on.
    m_disposed = true;
    m_reconnect.cancel();
    if (m_attempt)
        end(m_attempt, false);
}

void LeadDistributionRealtime::end(AttemptPtr attempt, bool retry)
{
    // A late caller with an older attempt stops here, so it can neither close the current socket
    // nor schedule a second reconnect.
    if (!attempt || attempt != m_attempt)
        return;
    // Cleared before anything is closed: closing may emit signals, and their handlers must no
    // longer find this attempt current.
    m_attempt.reset();
    attempt->token.cancel();
    attempt->openTimer.cancel();
    attempt->readyTimer.cancel();
    for (const QMetaObject::Connection &c : std::as_const(attempt->connections))
        QObject::disconnect(c);
    attempt->connections.clear();
    if (attempt->upgrade)
        attempt->upgrade->close();
    if (attempt->socket) {
        // Deleted on the next turn: this may run inside one of the socket's own signals.
        QWebSocket *socket = attempt->socket.release();
        socket->abort();
        socket->deleteLater();
    }
    attempt->upgrade.reset();
    if (!retry || m_disposed || !mayRun())
        return;
    // The counter picks the delay and then grows up to 4. With three earlier failures the step is
    // 3, the wait 16 s and the counter becomes 4; from then on each wait is 32 s.
    const int step = std::min(m_failures, 4);
    if (m_failures < 4)
        ++m_failures;
    m_reconnectDelay = backoffDelay(step);
    QPointer<LeadDistributionRealtime> self(this);
    m_reconnect = m_clock->singleShot(*m_reconnectDelay, [self] {
        if (self)
            self->start();
    });
}

QCoro::Task<> LeadDistributionRealtime::connectNow(QPointer<LeadDistributionRealtime> self, AttemptPtr attempt)
{
    // Copied, because the channel may be destroyed while the request is awaited and the request
    // still needs the client and the sign-in.
    const LeadDistributionTarget target = self->m_target;
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/settings/assignment");
    request.query = {{QStringLiteral("surface"), QStringLiteral("erp_pages")}};
    json::object body;
    body["channel_id"] = target.pageId;
    request.body = json::value(std::move(body));
    if (target.scopeBranchId)
        request.options.headers.set("X-VUR-Branch-CRM-Scope", QByteArray::number(*target.scopeBranchId));
    request.options.expectedPrincipal = target.principal;
    request.options.expectedCredentialGeneration = target.generation;
    request.options.passiveSession = true;
    request.options.cancel = attempt->token;

    bool retry = true;
    bool failed = false;
    std::optional<json::value> answer;
    try {
        const ApiResponse response = co_await target.client->send(std::move(request));
        answer = response.data;
    } catch (const HttpException &e) {
        const std::optional<int> status = e.statusCode();
        // These four statuses end the channel. Any other one, such as 500, and a failure without a
        // status leave retry true.
        retry = !(status == 401 || status == 403 || status == 404 || status == 409);
        failed = true;
    } catch (...) {
        failed = true;
    }
    // The object may have gone during the await, so this must come before any further use of self.
    if (!self)
        co_return;
    // Has to precede the handshake, which dereferences the configuration.
    if (!target.config) {
        failed = true;
        retry = false;
    }
    if (!failed && self->owns(attempt)) {
        try {
            const RealtimeHandshake handshake =
                RealtimeHandshake::leadDistribution(*target.config, answer, target.pageBranchId, target.pageId);
            // The request may have outlived its attempt or the keep-running test; owns() above
            // lets a socket open only for the attempt that still counts.
            self->openSocket(attempt, handshake.url, handshake.protocols, handshake.authenticateText());
        } catch (const rt::FormatException &) {
            // A ticket the handshake cannot accept ends the channel, while any other exception in
            // this block is retried.
            retry = false;
            failed = true;
        } catch (...) {
            failed = true;
        }
    }
    if (failed) {
        self->end(attempt, retry);
        co_return;
    }
    // If the keep-running test turned false during the await, no socket was opened and nothing
    // failed. Without this the attempt would stay current and block every later start().
    if (attempt == self->m_attempt && !self->mayRun())
        self->end(attempt, false);
}

void LeadDistributionRealtime::openSocket(const AttemptPtr &attempt, const QUrl &url, const QStringList &protocols,
                                          const QString &hello)
{
    attempt->upgrade = std::make_unique<RoomRealtimeUpgradeClient>(stepLimit);
    attempt->socket.reset(attempt->upgrade->open(url, protocols));
    QWebSocket *socket = attempt->socket.get();
    std::weak_ptr<Attempt> weak = attempt;
    // Gives the attempt back only while it is the current one. The handlers keep the result in a
    // local variable, so the attempt outlives an end() called inside them.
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
    attempt->connections << connect(socket, &QWebSocket::binaryMessageReceived, this, [this, current] {
        // Only text frames belong to the channel.
        if (AttemptPtr a = current(); a && owns(a))
            end(a, false);
    });
    attempt->connections << connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, current] {
        if (AttemptPtr a = current())
            end(a, true);
    });
    // A drop may be reported as an error and as a disconnect. Whichever comes first ends the
    // attempt and removes the other connection, so a failure is counted once.
    attempt->connections << connect(socket, &QWebSocket::disconnected, this, [this, current, socket] {
        if (AttemptPtr a = current())
            end(a, socket->closeCode() != QWebSocketProtocol::CloseCodePolicyViolated);
    });
    // The upgrade and the open share one limit, on the channel's clock.
    attempt->openTimer = m_clock->singleShot(stepLimit, [this, current] {
        if (AttemptPtr a = current())
            end(a, true);
    });
}

void LeadDistributionRealtime::socketConnected(const AttemptPtr &attempt, const QString &hello)
{
    attempt->openTimer.cancel();
    // The keep-running test can turn false while the socket opens; the attempt is then closed
    // without a retry and without sending the authentication.
    if (!owns(attempt)) {
        end(attempt, false);
        return;
    }
    if (attempt->socket->subprotocol() != RealtimeHandshake::distributionProtocol) {
        end(attempt, false);
        return;
    }
    attempt->ready = false;
    std::weak_ptr<Attempt> weak = attempt;
    // Waiting for ready gets a full limit of its own, 12 s from here, whatever the opening took.
    attempt->readyTimer = m_clock->singleShot(stepLimit, [this, weak] {
        if (AttemptPtr a = weak.lock(); a && a == m_attempt)
            end(a, true);
    });
    attempt->socket->sendTextMessage(hello);
}

void LeadDistributionRealtime::frame(const AttemptPtr &attempt, const QString &text)
{
    if (!owns(attempt))
        return;
    // Counted in UTF-16 units and checked before parsing: 1000 units pass, 1001 end the channel.
    if (text.size() > maxFrameLength) {
        end(attempt, false);
        return;
    }
    boost::system::error_code error;
    const json::value value = json::parse(text.toStdString(), error);
    const json::object *map = error ? nullptr : value.if_object();
    // Checked on every frame, the ready frame included, so a message about another page or branch
    // never reaches the change callback.
    if (!map || !isJsonIntegerEqual(map->if_contains("page_id"), m_target.pageId)
        || !isJsonIntegerEqual(map->if_contains("branch_id"), m_target.pageBranchId)) {
        end(attempt, false);
        return;
    }
    const json::value *type = map->if_contains("type");
    const std::string_view kind = type && type->is_string() ? std::string_view(type->as_string()) : std::string_view();
    if (!attempt->ready && kind == "lead_distribution.ready") {
        attempt->ready = true;
        attempt->readyTimer.cancel();
        // Reset only on ready, not on connect, so a server that accepts sockets but never gets
        // ready keeps meeting longer waits.
        m_failures = 0;
        return;
    }
    if (attempt->ready && kind == "lead_distribution.updated") {
        if (m_onChange)
            m_onChange();
        return;
    }
    // Reached by an unknown or missing type, an update before ready, and a second ready frame;
    // none of them is retried.
    end(attempt, false);
}

} // namespace vudar
