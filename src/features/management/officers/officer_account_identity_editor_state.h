#pragma once

// The login identifiers of an officer's account: username, login e-mail and login phone. Only
// the identifiers that really change are sent, each in its normal form, confirmed first and
// re-authenticated with the user's own password. Once the session, role or access moves the page
// expires for good and only its notice remains.

#include "core/management/management_officer_records.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

class OfficerAccountIdentityEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY inputsChanged)
    // A ManagementOfficerAccountIdentity.
    Q_PROPERTY(QVariant identity READ identityValue WRITE setIdentityValue NOTIFY inputsChanged)
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *username READ username CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *email READ email CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *phone READ phone CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *password READ password CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)

public:
    explicit OfficerAccountIdentityEditorState(QObject *parent = nullptr);
    ~OfficerAccountIdentityEditorState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant identityValue() const;
    void setIdentityValue(const QVariant &value);
    void setIdentity(ManagementOfficerAccountIdentity identity);

    // Shown instead of the form, for good, once the page expired or its authority moved.
    bool expired() const { return m_expired || m_stale; }
    QString notice() const;
    widgets::FormField *username() const { return field(QStringLiteral("username")); }
    widgets::FormField *email() const { return field(QStringLiteral("email")); }
    widgets::FormField *phone() const { return field(QStringLiteral("phone")); }
    widgets::FormField *password() const { return m_password; }
    widgets::FormField *field(const QString &key) const;
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    QString saveText() const;
    const std::optional<QVariant> &result() const { return m_result; }

    Q_INVOKABLE void save() { saveNow(); }
    QCoro::Task<> saveNow();
    // The message for a field's text; none for an unchanged value or a valid one.
    std::optional<QString> fieldError(const QString &key, const QString &text) const;
    bool isCurrent() const;

signals:
    void inputsChanged();
    void changed();
    void finished(const QVariant &result);

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    void expire();
    // The identifiers that really change, key to normal form.
    QMap<QString, QString> changes() const;
    QString current(const QString &key) const { return m_identity.values.value(key); }

    AuthSessionPtr m_owner;
    ManagementOfficerAccountIdentity m_identity;
    qint64 m_revision = 0;
    bool m_mounted = false;
    QList<std::pair<QString, widgets::FormField *>> m_fields;
    widgets::FormField *m_password;
    bool m_expired = false;
    // The authority seen in the last build moved, before the page noticed.
    bool m_stale = false;
    bool m_busy = false;
    QString m_message;
    std::optional<rt::CancelToken> m_cancel;
    std::optional<QVariant> m_result;
};

} // namespace vudar
