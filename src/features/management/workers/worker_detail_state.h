#pragma once

// "Hồ sơ lao động": one worker record, shown only online and while the signed-in session is the
// detail's worker scope, with its identity-card sides, the status change, the edit form and the
// record sections the ERP offers. Every action re-checks scope, access and connectivity first.

#include "core/management/erp_management_api.h"
#include "core/management/management_documents.h"
#include "core/models/auth_session.h"
#include "runtime/navigator.h"
#include "features/management/workers/worker_screen_state.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <exception>
#include <optional>

namespace vudar {

struct ManagementFileUploadOptions;

// What the detail shows of a worker record.
struct WorkerDetailView {
    QString name;
    bool canChangeStatus = false;
    bool canEdit = false;
    std::optional<ManagementOfficerIdentity> identity;
    // Label and value, the empty ones left out.
    QList<std::pair<QString, QString>> fields;
    // Key, and whether the detail read serves it.
    QList<std::pair<QString, bool>> sections;
};
WorkerDetailView workerDetailView(const boost::json::object &record);

class ManagementWorkerDetailState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 workerId READ workerId WRITE setWorkerId NOTIFY changed)
    Q_PROPERTY(bool created READ created WRITE setCreated NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool refreshShown READ refreshShown NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool statusShown READ statusShown NOTIFY changed)
    Q_PROPERTY(bool statusBusy READ statusBusy NOTIFY changed)
    Q_PROPERTY(bool editShown READ editShown NOTIFY changed)
    Q_PROPERTY(QVariantList identityRows READ identityRows NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    enum class Body { SessionChanged, Offline, Loading, Failed, Record };
    Q_ENUM(Body)

    explicit ManagementWorkerDetailState(QObject *parent = nullptr);
    ~ManagementWorkerDetailState() override;

    qint64 workerId() const { return m_workerId; }
    void setWorkerId(qint64 id);
    bool created() const { return m_created; }
    void setCreated(bool created);

    Body body() const;
    bool locked() const;
    QVariant error() const;
    bool refreshShown() const { return !m_sessionChanged && inScope() && !m_offline; }
    QString name() const { return m_view.name; }
    bool statusShown() const { return m_view.canChangeStatus; }
    bool statusBusy() const { return m_statusBusy; }
    bool editShown() const { return m_view.canEdit; }
    QVariantList identityRows() const;
    QVariantList fields() const;
    QVariantList sections() const;
    const std::optional<boost::json::object> &record() const { return m_record; }
    int loads() const { return m_loads; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openStatus();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void openSide(int row);
    Q_INVOKABLE void uploadSide(int row);
    Q_INVOKABLE void openSection(int row);

    QCoro::Task<> changeStatus();

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void containerGone() override { m_shown = false; }
    void rebuild(rt::ProviderWatcher &w) override;
    void startLoad();
    QCoro::Task<boost::json::object> fetch(ErpManagementApiPtr api, AuthSessionPtr session, qint64 workerId);
    QCoro::Task<> load(quint64 serial);
    void show(boost::json::object record);
    bool inScope() const;
    bool onlineNow() const;
    // Mounted, in scope, online and the access still the one the record was loaded under.
    bool canUse() const;
    // The same across a plain return to the window: no explicit invalidation since `invalidations`.
    bool canUseSince(qint64 invalidations) const;
    bool isCurrent() const;
    qint64 readRevision() const;
    qint64 readInvalidations() const;
    QCoro::Task<QVariant> push(rt::Route route);
    QCoro::Task<> pushThenReload(rt::Route route, QVariant reloadOn);
    QCoro::Task<> uploadThenReload(ManagementFileUploadOptions options);
    void showSnackBar(const QString &text);
    QList<ManagementIdentitySide> shownSides() const;

    bool m_shown = false;
    AuthSessionPtr m_lastSession;
    qint64 m_workerId = 0;
    bool m_created = false;
    bool m_sessionChanged = false;
    bool m_offline = false;
    bool m_reloadNeeded = false;
    bool m_statusBusy = false;
    qint64 m_accessRevision = 0;

    quint64 m_serial = 0;
    bool m_loading = false;
    int m_loads = 0;
    std::exception_ptr m_error;
    std::optional<boost::json::object> m_record;
    WorkerDetailView m_view;
};

} // namespace vudar
