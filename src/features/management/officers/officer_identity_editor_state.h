#pragma once

// The identity-card data of an officer: a new card number (typed hidden, sent once and cleared
// at once), the issue date and the issue place. Only what changed is sent, after a confirmation.
// Once the owner or the access moves the page expires for good and only its notice remains.

#include "core/management/management_documents.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

class OfficerIdentityEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY inputsChanged)
    // A ManagementOfficerIdentity with its editable data.
    Q_PROPERTY(QVariant identity READ identityValue WRITE setIdentityValue NOTIFY inputsChanged)
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    // "Số hiện tại: ••••••••1234"; empty without a masked number.
    Q_PROPERTY(QString currentNumberText READ currentNumberText NOTIFY inputsChanged)
    Q_PROPERTY(vudar::widgets::FormField *number READ number CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *issueDate READ issueDate CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *issuePlace READ issuePlace CONSTANT)
    // The days the calendar offers, as "yyyy-MM-dd".
    Q_PROPERTY(QString firstDay READ firstDay CONSTANT)
    Q_PROPERTY(QString lastDay READ lastDay NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit OfficerIdentityEditorState(QObject *parent = nullptr);
    ~OfficerIdentityEditorState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant identityValue() const;
    void setIdentityValue(const QVariant &value);
    void setIdentity(ManagementOfficerIdentity identity);

    bool expired() const { return m_expired; }
    QString notice() const;
    QString currentNumberText() const;
    widgets::FormField *number() const { return m_number; }
    widgets::FormField *issueDate() const { return m_date; }
    widgets::FormField *issuePlace() const { return m_place; }
    QString firstDay() const;
    QString lastDay() const;
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    bool reentry() const { return m_reentry; }
    const std::optional<QVariant> &result() const { return m_result; }

    // The day the calendar gives, as "yyyy-MM-dd"; a day outside the calendar's span is ignored.
    Q_INVOKABLE void pickDate(const QString &day);
    // The day the date field holds, for the calendar to open on; today when it holds none.
    Q_INVOKABLE QString dateStart() const;
    Q_INVOKABLE void submit() { submitNow(); }
    QCoro::Task<> submitNow();
    bool isCurrent() const;

    // The stored issue date read as a day: an ISO date, or the day of an ISO date-time.
    static QDate storedDay(const QString &text);

signals:
    void inputsChanged();
    void changed();
    void finished(const QVariant &result);

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    void clearDraft();
    const ManagementIdentityMetadata &metadata() const { return *m_identity.metadata; }

    AuthSessionPtr m_owner;
    ManagementOfficerIdentity m_identity;
    qint64 m_accessRevision = 0;
    bool m_mounted = false;
    widgets::FormField *m_number;
    widgets::FormField *m_date;
    widgets::FormField *m_place;
    bool m_expired = false;
    bool m_busy = false;
    bool m_reentry = false;
    QString m_message;
    std::optional<rt::CancelToken> m_cancel;
    std::optional<QVariant> m_result;
};

} // namespace vudar
