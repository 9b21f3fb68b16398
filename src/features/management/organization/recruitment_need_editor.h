#pragma once

// The dialog that adds a recruitment need, edits a draft or pauses it. A creation the ERP did not
// confirm becomes the pending request: its fields lock and only the same request, with the same
// client request id, can be sent again, so that a lost answer never makes a second need.

#include "core/models/auth_session.h"
#include "core/organization/recruitment_needs.h"
#include "features/management/organization/recruitment_needs_state.h"
#include "runtime/navigator.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

class ManagementNeedEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the recruitment needs")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool pause READ pause CONSTANT)
    Q_PROPERTY(QString needTitle READ needTitle CONSTANT)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fieldRows CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *quantity READ quantity CONSTANT)
    Q_PROPERTY(bool statusShown READ canChangeStatus CONSTANT)
    Q_PROPERTY(QStringList statuses READ statuses CONSTANT)
    Q_PROPERTY(int statusIndex READ statusIndex NOTIFY changed)
    Q_PROPERTY(bool fieldsLocked READ fieldsLocked NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(QString mainText READ mainText NOTIFY changed)

public:
    static inline const QString unconfirmedText
        = QStringLiteral("ERP chưa xác nhận đã tạo. Gửi lại đúng yêu cầu này để kiểm tra và tránh tạo trùng.");

    ManagementNeedEditorState(rt::ContainerHandle *handle, AuthSessionPtr session, qint64 companyId, NeedAccessBinding binding,
                              std::optional<ManagementRecruitmentNeed> need, bool pause,
                              std::optional<PendingNeedRequest> pending, QPointer<ManagementRecruitmentNeedsState> list,
                              QObject *parent = nullptr);
    ~ManagementNeedEditorState() override;

    void start(rt::Navigator *navigator, rt::RouteId route);
    void stop();

    QString title() const;
    bool pause() const { return m_pauseDialog; }
    QString needTitle() const { return m_need ? m_need->field(QStringLiteral("title")) : QString(); }
    bool allowed() const;
    QVariantList fieldRows() const;
    widgets::FormField *field(const QString &key) const;
    widgets::FormField *quantity() const { return m_quantity; }
    bool canChangeStatus() const { return !m_need || m_need->canChangeStatus; }
    QStringList statuses() const { return recruitmentNeedStatuses; }
    int statusIndex() const { return int(recruitmentNeedStatuses.indexOf(m_status)); }
    bool fieldsLocked() const { return m_busy || m_blocked || m_pending.has_value(); }
    const QString &error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool blocked() const { return m_blocked; }
    bool lost() const { return m_lost; }
    QString mainText() const;
    const std::optional<PendingNeedRequest> &pending() const { return m_pending; }

    Q_INVOKABLE void chooseStatus(int index);
    Q_INVOKABLE void submit();
    QCoro::Task<> send();

signals:
    void changed();

private:
    void containerGone() override { m_shown = false; }
    void rebuild(rt::ProviderWatcher &w) override;
    // Validates the form and keeps its values; false when a field is refused.
    bool takeValues();
    void close();

    bool m_shown = false;
    AuthSessionPtr m_session;
    qint64 m_companyId;
    NeedAccessBinding m_binding;
    std::optional<ManagementRecruitmentNeed> m_need;
    bool m_pauseDialog;
    QPointer<ManagementRecruitmentNeedsState> m_list;
    QList<widgets::FormField *> m_fields;
    widgets::FormField *m_quantity;
    QMap<QString, QString> m_values;
    QString m_status;
    std::optional<PendingNeedRequest> m_pending;
    QString m_error;
    bool m_busy = false;
    bool m_blocked = false;
    bool m_lost = false;
    QPointer<rt::Navigator> m_navigator;
    rt::RouteId m_route = 0;
};

// Shows the dialog; true once the ERP confirmed the write. `list` (when adding) keeps the
// pending request the dialog hands back.
QCoro::Task<bool> openNeedEditor(QObject *from, QPointer<rt::ContainerHandle> handle, AuthSessionPtr session, qint64 companyId,
                                 NeedAccessBinding binding, std::optional<ManagementRecruitmentNeed> need, bool pause,
                                 std::optional<PendingNeedRequest> pending, QPointer<ManagementRecruitmentNeedsState> list);

} // namespace vudar
