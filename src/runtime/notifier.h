#pragma once

#include "runtime/broadcast.h"

#include <QObject>

#include <functional>

namespace vudar::rt {

// A change notifier: changed() for QML bindings and Qt code inside a module, listen() for typed
// code across modules. Listeners run synchronously, in the order they subscribed.
class Notifier : public QObject {
    Q_OBJECT
public:
    explicit Notifier(QObject *parent = nullptr);

    // Dropping the subscription, or destroying the notifier, ends it.
    [[nodiscard]] Subscription listen(std::function<void()> listener) const;
    // Anyone connected to changed(), QML bindings included.
    bool hasListeners() const;

    void notifyListeners() { emit changed(); }

signals:
    void changed();
};

} // namespace vudar::rt
