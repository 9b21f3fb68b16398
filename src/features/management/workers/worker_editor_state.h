#pragma once

// The worker editor page, "Thêm lao động" or "Chỉnh sửa hồ sơ": loads the worker form, refuses a
// form whose rights, scope or version do not fit, and hosts the quick form for each load. A new
// load (a retry, "Tải lại từ ERP", a move of the access revision while the page is on top) makes
// a new form and drops what was typed; a plain return to the window keeps it.

#include "core/models/auth_session.h"
#include "features/management/workers/quick_worker_form.h"
#include "features/management/workers/worker_screen_state.h"

#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vudar {

class ManagementWorkerEditorState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    // 0 or less: a new worker.
    Q_PROPERTY(qint64 workerId READ workerIdValue WRITE setWorkerIdValue NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(vudar::ManagementQuickWorkerForm *form READ form NOTIFY changed)

public:
    enum class Body { SessionChanged, Loading, Failed, Refused, Form };
    Q_ENUM(Body)

    explicit ManagementWorkerEditorState(QObject *parent = nullptr);
    ~ManagementWorkerEditorState() override;

    qint64 workerIdValue() const { return m_workerId.value_or(0); }
    void setWorkerIdValue(qint64 id);

    QString title() const;
    Body body() const;
    bool locked() const;
    QVariant error() const;
    ManagementQuickWorkerForm *form() const { return m_form; }
    int generation() const { return m_generation; }

    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void containerGone() override { m_shown = false; }
    void rebuild(rt::ProviderWatcher &w) override;
    void startLoad();
    QCoro::Task<> load(int generation);
    void accept(boost::json::object form, int generation);
    bool formCurrent(int generation) const;
    // What a photo pick needs to hold across its return to the window: no explicit invalidation,
    // no other session or load. A plain return to the window moves the revision only.
    bool photoScopeCurrent(int generation) const;

    bool m_shown = false;
    AuthSessionPtr m_lastSession;
    std::optional<qint64> m_workerId;
    bool m_sessionChanged = false;
    std::optional<qint64> m_loadedRevision;
    std::optional<qint64> m_loadedInvalidation;
    int m_generation = 0;
    bool m_loading = false;
    bool m_refused = false;
    std::exception_ptr m_error;
    QPointer<ManagementQuickWorkerForm> m_form;
};

} // namespace vudar
