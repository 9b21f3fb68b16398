#pragma once

// The state of the firm's two Zalo channels as the ERP last checked them, for a company workspace
// administrator. It only reads: the catalogue first, then the status, under one cancel token.

#include "core/management/erp_management_api.h"
#include "core/management/management_catalog_provider.h"
#include "core/models/auth_session.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vudar {

// The text of a status word, compared exactly: "Connected" is no word.
QString managementChannelStatusLabel(const QString &status);

namespace build {
QCoro::Task<ManagementChannelConnections> managementChannelStatus(rt::Ref ref, ManagementSessionKey key);
}

// Read again when the signed-in session or the access revision moves; never retried by itself.
// Fails with "Kết nối kênh không khả dụng." (403) when the user or the catalogue does not allow it.
inline const auto managementChannelStatusProvider
    = rt::FutureProvider<ManagementChannelConnections>::family<ManagementSessionKey>(build::managementChannelStatus)
          .autoDispose();

class ManagementChannelConnectionsState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSession NOTIFY inputsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool refreshShown READ refreshShown NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString checkedLine READ checkedLine NOTIFY changed)
    Q_PROPERTY(QString officialAccountLines READ officialAccountLines NOTIFY changed)
    Q_PROPERTY(QString personalLine READ personalLine NOTIFY changed)

public:
    enum class Body { SessionChanged, Offline, Loading, Denied, Failed, Status };
    Q_ENUM(Body)

    explicit ManagementChannelConnectionsState(QObject *parent = nullptr) : ScreenState(parent) {}

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSession(const QVariant &session);
    Body body() const { return m_body; }
    bool refreshShown() const { return m_refreshShown; }
    QVariant error() const { return m_error; }
    QString checkedLine() const { return m_checked; }
    QString officialAccountLines() const { return m_oa; }
    QString personalLine() const { return m_personal; }

    // Asks for the catalogue and the status again (the refresh button and the retry).
    Q_INVOKABLE void refresh();

signals:
    void inputsChanged();
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;

    AuthSessionPtr m_session;
    bool m_closed = false;
    Body m_body = Body::Loading;
    bool m_refreshShown = false;
    QVariant m_error;
    QString m_checked;
    QString m_oa;
    QString m_personal;
};

} // namespace vudar
