/*
 * Ties the changed() signal to Subscription objects that disconnect their listener when they end.
 */
#include "runtime/notifier.h"

#include <QMetaMethod>

namespace vudar::rt {

Notifier::Notifier(QObject *parent) : QObject(parent) {}

Subscription Notifier::listen(std::function<void()> listener) const {
    auto connection = connect(this, &Notifier::changed, std::move(listener));
    // Captures the connection handle, not the notifier, so ending it late is harmless.
    return Subscription([connection] { QObject::disconnect(connection); });
}

bool Notifier::hasListeners() const {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&Notifier::changed);
    return isSignalConnected(signal);
}

} // namespace vudar::rt
