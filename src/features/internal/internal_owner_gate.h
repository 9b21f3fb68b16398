#pragma once

#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar::internal {

// Whether a task sheet (or a target's view) may still show its content: the session it was
// opened for is still the signed-in owner and the right still holds. Once an owner change or a
// lost company-room right has been seen, it stays locked for the sheet's life; a branch room's
// right only hides the sheet while it is withheld.
class InternalOwnerGateState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The session the sheet was opened for (an AuthSessionPtr).
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // What a task sheet was opened with: a branch transport names the right the gate watches.
    Q_PROPERTY(QObject *context READ context WRITE setContext NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)

public:
    explicit InternalOwnerGateState(QObject *parent = nullptr) : ScreenState(parent) {}

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    QObject *context() const { return m_context; }
    void setContext(QObject *context);

    bool shown() const { return m_shown; }
    bool locked() const { return m_locked; }

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;

    AuthSessionPtr m_session;
    QPointer<QObject> m_context;
    // A branch room's right, held by the context's transport; none for the company room.
    const rt::Provider<bool> *m_scope = nullptr;
    bool m_locked = false;
    bool m_shown = false;
};

} // namespace vudar::internal
