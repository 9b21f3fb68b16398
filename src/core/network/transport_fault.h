#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vudar {

// A test's way to make the transport fail as nothing in the client expects (a reader's type error,
// say), once an answer arrived and before it is read: every screen's write must still end. Called
// with the method and the path of each accepted answer; what it throws reaches the caller as it is.
using TransportFault = std::function<void(const QByteArray &method, const QString &path)>;
void setTransportFaultForTesting(TransportFault fault);

} // namespace vudar
