/*
 * Reports connectivity from one of two monitors and turns it into a stream of true and false. A
 * monitor keeps or queries its state for current() and passes changes through report();
 * build::connectivity reads the state first and then follows the changes.
 * ServerReachabilityMonitor gets its state from repeated connection attempts, with one socket
 * pending at a time.
 */
#include "core/providers/connectivity.h"

#ifdef VUDAR_LOOPBACK_PROFILE
#include "core/providers/startup_providers.h"

#include <QHostAddress>
#endif

namespace vudar {

// Sends the value on without comparing it, so a caller that wants only real changes filters them
// first, as settle() does.
void ConnectivityMonitor::report(std::optional<bool> value)
{
    m_changes.add(value);
}

std::optional<bool> connectivityOf(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return std::nullopt;
}

SystemConnectivityMonitor::SystemConnectivityMonitor()
{
    // instance() stays null until a backend is loaded, so one that is already loaded is reused.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        QNetworkInformation::loadBackendByName(u"glib");
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    // Set only once reachability is known to be supported; until then current() answers "not
    // known".
    m_information = information;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { report(connectivityOf(reachability)); });
}

std::optional<bool> SystemConnectivityMonitor::current() const
{
    if (!m_information)
        return std::nullopt;
    return connectivityOf(m_information->reachability());
}

ServerReachabilityMonitor::ServerReachabilityMonitor(QUrl server, std::chrono::milliseconds interval)
    : m_server(std::move(server))
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &ServerReachabilityMonitor::probe);
    m_timer.start();
    // The timer first fires after a whole interval, so the first probe is started by hand.
    probe();
}

void ServerReachabilityMonitor::probe()
{
    if (QTcpSocket *stale = m_socket.data()) {
        // No answer within a whole interval counts as unreachable.
        stale->disconnect(this);
        // The signals were disconnected above, so aborting cannot run the handlers and settle this
        // probe twice.
        stale->abort();
        stale->deleteLater();
        settle(false);
    }
    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    // An opened connection is the whole answer, so it is dropped without sending anything. The
    // socket is still emitting here, hence deleteLater() and not delete.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        socket->abort();
        socket->deleteLater();
        settle(true);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        socket->deleteLater();
        settle(false);
    });
    const int port = m_server.port(m_server.scheme() == u"https" ? 443 : 80);
    socket->connectToHost(m_server.host(), quint16(port));
}

void ServerReachabilityMonitor::settle(bool reachable)
{
    // Cleared even when the result is unchanged, or the next probe would take this finished socket
    // for an unanswered one.
    m_socket.clear();
    // m_reachable starts empty, which equals neither true nor false, so the first result is
    // reported even when it is false.
    if (m_reachable == reachable)
        return;
    m_reachable = reachable;
    report(reachable);
}

std::shared_ptr<ConnectivityMonitor> build::connectivityMonitor([[maybe_unused]] rt::Ref &ref)
{
#ifdef VUDAR_LOOPBACK_PROFILE
    // Only in a build with the loopback profile (the VUDAR_LOOPBACK_PROFILE build option, which
    // no release build has): its fake server stands in for the network, since a demo machine may
    // have none and the application should then work as it would online.
    const QUrl api = ref.read(appConfigProvider).apiBaseUri();
    // QHostAddress parses addresses, not names, so "localhost" needs its own comparison.
    const QHostAddress host(api.host());
    if (api.host() == u"localhost" || host.isLoopback())
        return std::make_shared<ServerReachabilityMonitor>(api);
#endif
    return std::make_shared<SystemConnectivityMonitor>();
}

void build::connectivity(rt::Ref &ref, rt::StreamSink<bool> sink)
{
    const std::shared_ptr<ConnectivityMonitor> monitor = ref.watch(connectivityMonitorProvider);
    // An unknown state adds nothing, which leaves the stream loading.
    if (const std::optional<bool> now = monitor->current())
        sink.add(*now);
    ref.onDispose(monitor->changes().listen([ref, sink](const std::optional<bool> &next) {
        if (next)
            sink.add(*next);
        else
            ref.invalidateSelf(); // back to "not known": loading again, never "offline"
    }));
}

} // namespace vudar
