#pragma once

#include "runtime/broadcast.h"
#include "runtime/provider.h"

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace vudar {

// Whether a network is available as the platform tells it: true or false, or none while it is not
// known (no facility, or one that cannot tell). UI thread only.
class ConnectivityMonitor {
public:
    virtual ~ConnectivityMonitor() = default;
    virtual std::optional<bool> current() const = 0;
    // Each change of current().
    rt::Broadcast<std::optional<bool>> &changes() { return m_changes; }

protected:
    void report(std::optional<bool> value);

private:
    rt::Broadcast<std::optional<bool>> m_changes;
};

// The reachability that QNetworkInformation reports, as connectivity: Disconnected is no network;
// Local, Site and Online are a network; Unknown is not known.
std::optional<bool> connectivityOf(QNetworkInformation::Reachability reachability);

// The system's network state through QNetworkInformation: its default backend, else "glib". With
// neither, or with a backend that cannot tell reachability, the state stays unknown.
class SystemConnectivityMonitor : public QObject, public ConnectivityMonitor {
public:
    SystemConnectivityMonitor();
    std::optional<bool> current() const override;

private:
    QPointer<QNetworkInformation> m_information;
};

// Follows one server instead of the network: connected while a TCP connection to its host and
// port can be opened, probed every `interval`. For a server on this machine, which a machine
// without any network still reaches.
class ServerReachabilityMonitor : public QObject, public ConnectivityMonitor {
public:
    explicit ServerReachabilityMonitor(QUrl server, std::chrono::milliseconds interval = std::chrono::seconds(3));
    std::optional<bool> current() const override { return m_reachable; }

private:
    void probe();
    void settle(bool reachable);

    QUrl m_server;
    QTimer m_timer;
    QPointer<QTcpSocket> m_socket;
    std::optional<bool> m_reachable;
};

namespace build {
std::shared_ptr<ConnectivityMonitor> connectivityMonitor(rt::Ref &ref);
void connectivity(rt::Ref &ref, rt::StreamSink<bool> sink);
} // namespace build

// Where connectivity comes from; a test seam.
inline const rt::Provider<std::shared_ptr<ConnectivityMonitor>> connectivityMonitorProvider{build::connectivityMonitor};

// True while a network is available. It has no value (it is loading) while that is not known,
// which never counts as offline.
inline const rt::StreamProvider<bool> connectivityProvider{build::connectivity};

// Connectivity is known, and it is lost.
inline bool knownOffline(const rt::AsyncValue<bool> &connectivity)
{
    return connectivity.hasData() && !connectivity.value();
}

} // namespace vudar
