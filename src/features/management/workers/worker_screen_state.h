#pragma once

// What every worker screen's state shares: the session it was opened with, taken from its page
// until the state starts.

#include "core/models/auth_session.h"
#include "shared/widgets/screen_state.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vudar {

class WorkerScreenState : public ScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY inputsChanged)

public:
    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value) { setSession(value.value<AuthSessionPtr>()); }
    void setSession(AuthSessionPtr session)
    {
        if (watching())
            return;
        m_session = std::move(session);
        emit inputsChanged();
    }

signals:
    void inputsChanged();

protected:
    using ScreenState::ScreenState;

    AuthSessionPtr m_session;
};

} // namespace vudar
