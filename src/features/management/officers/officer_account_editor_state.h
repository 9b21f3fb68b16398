/*
 * Declares the state behind the account form and the state behind its confirmation dialog. The
 * page sets session, operation and title before watching starts, and most other properties are
 * derived from the operation through mode(). QML binds to them through one shared changed signal,
 * while the form fields are constant pointers with their own state. A save runs as a coroutine
 * that creates a confirmation, which holds the editor weakly and follows its scopeRead signal, and
 * a successful one ends in finished.
 */
#pragma once

// One change to an officer's login account, re-authenticated with the user's own password: create
// it, change its role, lock or unlock it, reset its password, sign it out everywhere, or save the
// companies of its scope. The form serves the session, role, access revision and connectivity it
// was opened under; once any of them moves it is discarded for good, typed secrets wiped.

#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "features/management/officers/officer_routes.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

class OfficerAccountEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant operation READ operationValue WRITE setOperationValue NOTIFY changed)
    Q_PROPERTY(QString recordTitle READ recordTitle WRITE setRecordTitle NOTIFY changed)

    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool formShown READ formShown NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString chosenLine READ chosenLine NOTIFY changed)
    Q_PROPERTY(bool asksUsername READ asksUsername NOTIFY changed)
    Q_PROPERTY(bool asksRole READ asksRole NOTIFY changed)
    Q_PROPERTY(QString currentRoleLine READ currentRoleLine NOTIFY changed)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY changed)
    Q_PROPERTY(QStringList roleLabels READ roleLabels NOTIFY changed)
    Q_PROPERTY(int roleIndex READ roleIndex WRITE setRoleIndex NOTIFY changed)
    Q_PROPERTY(QString roleError READ roleError NOTIFY changed)
    Q_PROPERTY(bool asksTemporaryPassword READ asksTemporaryPassword NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *currentPassword READ currentPassword CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *temporaryPassword READ temporaryPassword CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *repeatedPassword READ repeatedPassword CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *username READ username CONSTANT)

public:
    // Derived from the operation, never stored. Lock and Unlock share one operation type and
    // differ by its active flag.
    enum class Mode { CompanyScope, Create, Sessions, Password, Lock, Unlock, Role };
    Q_ENUM(Mode)

    explicit OfficerAccountEditorState(QObject *parent = nullptr);
    ~OfficerAccountEditorState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant operationValue() const;
    void setOperationValue(const QVariant &value);
    void setOperation(OfficerAccountOperation operation);
    QString recordTitle() const { return m_name; }
    void setRecordTitle(const QString &title);

    // Returns Role when no operation is set, so code that goes on to read the operation has to
    // test it too.
    Mode mode() const;
    QString title() const;
    bool formShown() const;
    QString notice() const;
    // The last failure or the offline reason; cleared when a save passes its checks.
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    QString saveText() const;
    QString statusLine() const;
    QString chosenLine() const;
    bool asksUsername() const { return mode() == Mode::Create; }
    bool asksRole() const { return mode() == Mode::Create || mode() == Mode::Role; }
    QString currentRoleLine() const;
    QString roleLabel() const;
    QStringList roleLabels() const;
    int roleIndex() const { return m_roleIndex; }
    // Out-of-range values are ignored; -1 clears the choice.
    void setRoleIndex(int index);
    QString roleError() const { return m_roleError; }
    bool asksTemporaryPassword() const { return mode() == Mode::Create || mode() == Mode::Password; }
    widgets::FormField *currentPassword() const { return m_currentPassword; }
    widgets::FormField *temporaryPassword() const { return m_temporaryPassword; }
    widgets::FormField *repeatedPassword() const { return m_repeatedPassword; }
    widgets::FormField *username() const { return m_username; }

    bool discarded() const { return m_discarded; }
    // The live check made before and after each wait in a save. formShown() answers from the
    // values of the last rebuild instead.
    bool isCurrent() const;
    // The page's result once it closed: true after a confirmed change.
    const QVariant &result() const { return m_result; }
    // The confirmation's title and text for this mode.
    QString confirmTitle() const;
    QString confirmText() const;

    // The returned task is dropped on purpose: a QCoro task starts running when called and does
    // not need to be awaited, and saveNow() guards itself against the editor's destruction.
    Q_INVOKABLE void save() { saveNow(); }
    QCoro::Task<> saveNow();

signals:
    void changed();
    // Each time the session, the access revision or connectivity was read again.
    void scopeRead();
    // Emitted by close() before the route is removed, so it also reaches a host that shows the
    // form without a navigator.
    void finished(const QVariant &result);

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    bool hasAccountAccess(const AuthSessionPtr &session) const;
    bool fieldsValid();
    // One way: wipes the input, cancels the request and hides the form.
    void discard();
    void clearPasswords();
    // True when the failure ends the form, false when the user may correct the input and save
    // again.
    bool stopsForm(const ApiFailure &failure) const;
    QCoro::Task<> write(const QString &ownPassword, const QString &temporaryPassword, rt::CancelToken cancel);
    QList<ManagementChoice> roleChoices() const;
    QString subject() const;
    void close(const QVariant &result);

    // The session the form was opened for; it is also the one the write is sent with, not the
    // session current at that time.
    AuthSessionPtr m_owner;
    std::optional<OfficerAccountOperation> m_operation;
    QString m_name;
    // True between starting() and containerGone(); while it is false isCurrent() fails and a
    // finishing save leaves the state untouched.
    bool m_mounted = false;
    qint64 m_revision = 0;
    // The last readings from rebuild(). They start true so that the form can show before the first
    // one.
    bool m_online = true;
    bool m_inScope = true;
    bool m_revisionSame = true;
    bool m_discarded = false;
    bool m_busy = false;
    QString m_message;
    // Holds a value only while a request is under way, from just before sending until the save
    // finishes.
    std::optional<rt::CancelToken> m_cancel;
    int m_roleIndex = -1;
    // Written by fieldsValid(), empty when a role is chosen.
    QString m_roleError;
    QVariant m_result;
    // The fields are children of this object, so Qt's parent ownership deletes them.
    widgets::FormField *m_currentPassword;
    widgets::FormField *m_temporaryPassword;
    widgets::FormField *m_repeatedPassword;
    widgets::FormField *m_username;
};

// The confirmation of one account change: while the editor stays current it asks, afterwards it
// only says why the change cannot go on.
class OfficerAccountConfirmState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account editor")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    // Takes no parent, because the dialog's QML engine is given ownership. The editor must not be
    // null: its title and text are read at once.
    explicit OfficerAccountConfirmState(OfficerAccountEditorState *editor);

    bool allowed() const;
    QString title() const;
    QString text() const;

signals:
    void changed();

private:
    // Turns the confirmation stale when the editor is gone or no longer current, and announces it
    // so the dialog switches to the reason.
    void check();

    // Weak, since the dialog can outlive the editor; a null pointer means the change is not
    // allowed.
    QPointer<OfficerAccountEditorState> m_editor;
    QString m_title;
    QString m_text;
    // Set once and never reset, so a confirmation that lost its basis cannot become valid again.
    bool m_stale = false;
};

} // namespace vudar
