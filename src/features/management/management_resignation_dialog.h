#pragma once

// The last working day and the reason when an officer resigns. It sends nothing itself: the
// detail's status change takes the pair. Once the session owner, role, role code or the access
// revision moves (other than by a plain return to the window), what was typed is erased for good.

#include "core/models/auth_session.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

struct ManagementResignation {
    // "yyyy-MM-dd", the day as picked.
    QString date;
    QString reason;
    bool operator==(const ManagementResignation &) const = default;
};

class ManagementResignationDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the officer detail")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(bool noticeShown READ noticeShown CONSTANT)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString dateError READ dateError NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *reason READ reason CONSTANT)

public:
    static constexpr int maxReason = 2000;

    ManagementResignationDialogState(rt::ContainerHandle *handle, AuthSessionPtr session, bool canScheduleAccountLock,
                                     QObject *parent = nullptr);
    ~ManagementResignationDialogState() override;

    void start();
    void stop();

    bool allowed() const;
    bool noticeShown() const { return m_notice; }
    QString dateText() const;
    QString dateError() const { return m_dateError; }
    widgets::FormField *reason() const { return m_reason; }
    bool discarded() const { return m_discarded; }
    const std::optional<QDate> &date() const { return m_date; }

    Q_INVOKABLE QString dateFrom() const { return QStringLiteral("1900-01-01"); }
    Q_INVOKABLE QString dateTo() const { return QStringLiteral("2100-01-01"); }
    Q_INVOKABLE QString dateStart() const;
    // A day of the picker, "yyyy-MM-dd".
    Q_INVOKABLE void pickDate(const QString &day);
    // The pair to close with, or nothing (the messages show under the fields).
    Q_INVOKABLE QVariant confirm();
    std::optional<ManagementResignation> result();

signals:
    void changed();

private:
    void containerGone() override { m_shown = false; }
    void rebuild(rt::ProviderWatcher &w) override;
    bool allowedFor(const AuthSessionPtr &current, qint64 revision) const;
    void discardDraft();
    qint64 readRevision() const;

    bool m_shown = false;
    AuthSessionPtr m_session;
    bool m_notice;
    widgets::FormField *m_reason;
    qint64 m_revision = 0;
    qint64 m_invalidations = 0;
    bool m_discarded = false;
    std::optional<QDate> m_date;
    QString m_dateError;
};

// Shows the dialog; the pair once confirmed, nothing when cancelled.
QCoro::Task<std::optional<ManagementResignation>> openResignationDialog(QObject *from, QPointer<rt::ContainerHandle> handle,
                                                                        AuthSessionPtr session, bool canScheduleAccountLock);

} // namespace vudar
