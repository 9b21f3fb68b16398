#pragma once

// The management home: the catalogue the ERP grants the signed-in account, narrowed by role,
// connection, scope and the search text, as tiles two a row, and the entries below them. The
// catalogue is asked for again on each return to the page, each move of the access revision and
// each reconnection; a tile or card made before such a reload opens nothing.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "runtime/navigator.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vudar {

// Both are company workspace administrators, with the same owner and company role.
bool canViewChannelConnections(const AuthSessionPtr &session, const AuthSessionPtr &current);

// The visible modules as rows of two; a row remembers the catalogue it was made from.
class ManagementTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the management home")

public:
    enum Role {
        FirstModuleRole = Qt::UserRole + 1,
        FirstTitleRole,
        FirstSubtitleRole,
        FirstIconRole,
        FirstAccentRole,
        HasSecondRole,
        SecondModuleRole,
        SecondTitleRole,
        SecondSubtitleRole,
        SecondIconRole,
        SecondAccentRole,
        StampRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setModules(QList<ManagementModule> modules, quint64 stamp);
    const QList<ManagementModule> &modules() const { return m_modules; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ManagementModule> m_modules;
    quint64 m_stamp = 0;
};

class ManagementScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(vudar::ManagementTileModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(bool branchSelectorShown READ branchSelectorShown NOTIFY changed)
    Q_PROPERTY(bool configurationShown READ configurationShown NOTIFY changed)
    Q_PROPERTY(bool channelsShown READ channelsShown NOTIFY changed)
    Q_PROPERTY(bool auditShown READ auditShown NOTIFY changed)
    Q_PROPERTY(bool modulesShown READ modulesShown NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(qint64 revision READ revision NOTIFY changed)
    Q_PROPERTY(QVariant session READ sessionValue NOTIFY changed)
    // The catalogue's grants the configuration entry is given.
    Q_PROPERTY(QVariantMap configurationFlags READ configurationFlags NOTIFY changed)

public:
    enum class Body { Loading, Failed, Catalog };
    Q_ENUM(Body)

    explicit ManagementScreenState(QObject *parent = nullptr);
    ~ManagementScreenState() override;

    bool active() const { return m_active; }
    void setActive(bool active);

    Body body() const;
    QVariant error() const;
    bool offline() const { return m_offline; }
    bool searching() const { return m_searching; }
    QString query() const { return m_query; }
    ManagementTileModel *tiles() { return &m_tiles; }
    bool branchSelectorShown() const;
    bool configurationShown() const { return m_configurationShown; }
    bool channelsShown() const { return m_channelsShown; }
    bool auditShown() const { return m_auditShown; }
    bool modulesShown() const { return !m_tiles.modules().isEmpty(); }
    QString emptyMessage() const;
    QString emptyIcon() const;
    // The access revision the page was last built under; the audit card hands it back.
    qint64 revision() const { return m_watchedRevision; }
    const std::optional<ManagementAccessCatalog> &catalog() const { return m_catalog; }
    // How many catalogue requests the page made.
    int catalogRequests() const { return m_requests; }
    const AuthSessionPtr &session() const { return m_session; }
    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    QVariantMap configurationFlags() const;

    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE void reload();
    // A tile's tap, with the stamp its row was made with.
    // True when it opened.
    Q_INVOKABLE bool openModule(int module, quint64 stamp);
    Q_INVOKABLE void openAudit(qint64 revision);
    Q_INVOKABLE void openChannels();

signals:
    void activeChanged();
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void containerGone() override { m_shown = false; }
    void rebuild(rt::ProviderWatcher &w) override;
    void fetch();
    QCoro::Task<> load(quint64 serial, ErpManagementApiPtr api, AuthSessionPtr session);
    void layOut();
    bool isCurrent() const;
    bool inScope() const;
    bool onlineNow() const;
    qint64 readRevision() const;
    AuthSessionPtr settledSession() const;
    QCoro::Task<> push(rt::Route route);

    bool m_shown = false;
    bool m_active = false;

    AuthSessionPtr m_session;
    AuthSessionPtr m_current;
    qint64 m_accessRevision = 0;
    qint64 m_watchedRevision = 0;
    bool m_catalogStale = false;
    quint64 m_serial = 0;
    bool m_loading = true;
    std::optional<ManagementAccessCatalog> m_catalog;
    std::exception_ptr m_error;
    int m_requests = 0;
    std::optional<bool> m_wasOffline;
    bool m_offline = false;
    bool m_searching = false;
    QString m_query;

    ManagementTileModel m_tiles;
    bool m_configurationShown = false;
    bool m_channelsShown = false;
    bool m_auditShown = false;
};

} // namespace vudar
