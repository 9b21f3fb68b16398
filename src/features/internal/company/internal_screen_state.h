#pragma once

#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar::internal {

// Whether the signed-in session enters the company room, and the key its room is made for: a
// change of principal, credential generation, device or role makes a fresh room.
class InternalScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showRoom READ showRoom NOTIFY changed)
    Q_PROPERTY(QString roomKey READ roomKey NOTIFY changed)
    Q_PROPERTY(QString lockText READ lockText NOTIFY changed)

public:
    explicit InternalScreenState(QObject *parent = nullptr) : ScreenState(parent) {}
    bool showRoom() const { return m_showRoom; }
    QString roomKey() const { return m_roomKey; }
    QString lockText() const { return m_lockText; }

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;

    bool m_showRoom = false;
    QString m_roomKey;
    QString m_lockText;
};

} // namespace vudar::internal
