#pragma once

// The change of a worker's status: the new status, a reason and the days it needs, sent with
// one idempotency key per attempt. An attempt whose outcome is unknown is sent again exactly as
// it was ("Thử lại cùng lượt"); a refusal or a version conflict locks the dialog, a validation
// failure or a status conflict lets the user start a new attempt.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "runtime/navigator.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"
#include "shared/widgets/sheets/choice_list.h"

#include <QDate>
#include <QMap>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vudar {

class ManagementWorkerStatusDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the worker detail")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QString currentText READ currentText CONSTANT)
    Q_PROPERTY(vudar::widgets::ChoiceListModel *options READ options CONSTANT)
    Q_PROPERTY(int statusIndex READ statusIndex NOTIFY changed)
    Q_PROPERTY(QString newStatus READ newStatus NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *reason READ reason CONSTANT)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)

public:
    static constexpr int maxReason = 500;

    ManagementWorkerStatusDialogState(rt::ContainerHandle *handle, AuthSessionPtr session, qint64 workerId,
                                      ManagementWorkerStatus choices, std::function<bool()> allowedTest,
                                      QObject *parent = nullptr);
    ~ManagementWorkerStatusDialogState() override;

    void start(rt::Navigator *navigator, rt::RouteId route);
    void stop();

    bool allowed() const;
    QString currentText() const { return QStringLiteral("Hiện tại: ") + m_choices.currentStatus; }
    widgets::ChoiceListModel *options() const { return m_options; }
    int statusIndex() const;
    QString newStatus() const { return m_status; }
    widgets::FormField *reason() const { return m_reason; }
    QString startText() const;
    QString endText() const;
    QString message() const { return m_message; }
    QString confirmText() const;
    bool confirmEnabled() const { return allowed() && !m_saving && !m_locked; }
    bool editable() const { return allowed() && !m_saving && !m_pending && !m_locked; }
    bool saving() const { return m_saving; }
    bool locked() const { return m_locked; }
    const std::optional<QMap<QString, QString>> &pending() const { return m_pending; }
    const std::optional<QDate> &startDate() const { return m_start; }
    const std::optional<QDate> &endDate() const { return m_end; }

    // The statuses offered: the allowed ones other than the current.
    QStringList offered() const;
    Q_INVOKABLE void chooseStatus(int index);
    Q_INVOKABLE QString dateFrom() const { return QStringLiteral("1900-01-01"); }
    Q_INVOKABLE QString dateTo() const { return QStringLiteral("2100-01-01"); }
    // "start" or "end": the day the picker opens on.
    Q_INVOKABLE QString dateStart(const QString &which) const;
    Q_INVOKABLE void pickDate(const QString &which, const QString &day);
    Q_INVOKABLE void save();
    QCoro::Task<> send();

signals:
    void changed();

private:
    void containerGone() override { m_shown = false; }
    void rebuild(rt::ProviderWatcher &w) override;
    QDate today() const;
    void close();

    bool m_shown = false;
    AuthSessionPtr m_session;
    qint64 m_workerId;
    ManagementWorkerStatus m_choices;
    std::function<bool()> m_allowedTest;
    widgets::ChoiceListModel *m_options;
    widgets::FormField *m_reason;
    QString m_status;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    QString m_message;
    std::optional<QMap<QString, QString>> m_pending;
    bool m_saving = false;
    bool m_locked = false;
    QPointer<rt::Navigator> m_navigator;
    rt::RouteId m_route = 0;
};

// Shows the dialog; true once the ERP confirmed the change.
QCoro::Task<bool> openWorkerStatusDialog(QObject *from, QPointer<rt::ContainerHandle> handle, AuthSessionPtr session,
                                         qint64 workerId, ManagementWorkerStatus choices, std::function<bool()> allowedTest);

} // namespace vudar
