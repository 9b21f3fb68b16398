#pragma once

// An officer's bank and social-insurance profile, shown and, with the right, edited. The two
// numbers never come back in full: a new one is typed blind and emptied before the request
// leaves. The page serves the session, the role and the access revision it was opened under,
// online; once any of them moves the form is wiped for good.

#include "core/management/management_officer_records.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "runtime/container_handle.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace vudar {

class ApiFailure;

class OfficerFinancialProfileState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant profile READ profileValue WRITE setProfileValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString lockedText READ lockedText NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    enum class Body { Offline, Form, Locked };
    Q_ENUM(Body)

    struct Field {
        const char *key;
        const char *label;
        const char *section;
    };
    static const std::array<Field, 7> table;

    explicit OfficerFinancialProfileState(QObject *parent = nullptr);
    ~OfficerFinancialProfileState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant profileValue() const { return QVariant::fromValue(m_profile); }
    void setProfileValue(const QVariant &value);
    void setProfile(ManagementOfficerFinancialProfile profile);

    Body body() const;
    // What the form and its confirmation need: online, not wiped, the same owner and revision.
    bool allowed() const;
    bool editable() const { return m_profile.financialRevision.has_value(); }
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    QString lockedText() const;
    // Each section's heading and its fields.
    QVariantList sections() const;
    widgets::FormField *field(const QString &key) const;
    bool discarded() const { return m_discarded; }
    const QSet<QString> &sentNumbers() const { return m_sentNumbers; }

    // What differs from the opened profile, in the form's order; throws the form's message.
    QMap<QString, QString> changes() const;

    Q_INVOKABLE void save() { submit(); }
    // The joining date's calendar: the day typed, and a day picked.
    Q_INVOKABLE QString dateOf() const;
    Q_INVOKABLE void pickDate(const QString &day);
    QCoro::Task<> submit();

signals:
    void changed();
    void finished(QVariant result);

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    bool isCurrent() const;
    bool hasAccountAccess(const AuthSessionPtr &session) const;
    QString initialValue(const QString &key) const;
    void discard();
    void invalidateAccess();
    void close(QVariant result);

    AuthSessionPtr m_owner;
    ManagementOfficerFinancialProfile m_profile;
    rt::ProviderContainer *m_c = nullptr;
    std::array<widgets::FormField *, 7> m_fields{};
    bool m_mounted = false;
    qint64 m_revision = 0;
    qint64 m_watchedRevision = 0;
    bool m_online = true;
    bool m_sessionHolds = true;
    QSet<QString> m_sentNumbers;
    QString m_message;
    bool m_busy = false;
    bool m_discarded = false;
    std::optional<rt::CancelToken> m_cancel;
};

} // namespace vudar
