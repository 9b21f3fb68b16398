#pragma once

#include "core/config/app_config.h"
#include "runtime/broadcast.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <exception>
#include <memory>

namespace vudar::auth {

// The sign-in screen: the account and password (with a second step for a two-factor code), the
// browser sign-in that the "zovirileads://auth" app link completes, and the external pages
// (password recovery, privacy policy, the ERP account page after a refused sign-in that demands
// a new password). A successful sign-in needs nothing more from here: the root view follows the
// authentication state and replaces the screen.
class LoginScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString mfaCode READ mfaCode WRITE setMfaCode NOTIFY mfaCodeChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool twoFactorStep READ twoFactorStep NOTIFY changed)
    Q_PROPERTY(bool passwordChangeRequired READ passwordChangeRequired NOTIFY changed)
    Q_PROPERTY(bool passwordShown READ passwordShown NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool disabled READ disabled NOTIFY changed)
    Q_PROPERTY(QString profileLabel READ profileLabel NOTIFY profileChanged)
    Q_PROPERTY(QString profileOrigin READ profileOrigin NOTIFY profileChanged)

public:
    static inline const QString privacyPolicyAddress = AppConfig::privacyPolicyUri().toString();

    explicit LoginScreenState(QObject *parent = nullptr);
    ~LoginScreenState() override;

    QString account() const { return m_account; }
    void setAccount(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    QString mfaCode() const { return m_mfaCode; }
    void setMfaCode(const QString &text);

    QString errorText() const { return m_errorText; }
    bool twoFactorStep() const { return m_twoFactorStep; }
    bool passwordChangeRequired() const { return m_passwordChangeRequired; }
    bool passwordShown() const { return m_passwordShown; }
    bool submitting() const { return m_submitting; }
    // Every button and input is inert meanwhile.
    bool disabled() const;
    QString profileLabel() const { return m_profileLabel; }
    QString profileOrigin() const { return m_profileOrigin; }

    // The main button, and the submit action of the password (outside the two-factor step) and
    // code inputs.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void togglePasswordShown();
    // Leaves the two-factor step; the account stays, and so does the error text.
    Q_INVOKABLE void useAnotherAccount();
    Q_INVOKABLE void startBrowserSignIn();
    Q_INVOKABLE void openPasswordRecovery();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openErpAccount();
    // An incoming app link (the one that launched the application, or a later one); only
    // "zovirileads://auth" links are taken, each at most once.
    Q_INVOKABLE void handleAuthLink(const QUrl &link);

signals:
    void accountChanged();
    void passwordChanged();
    void mfaCodeChanged();
    void changed();
    void profileChanged();
    // The password input should give up the keyboard focus (a refusal emptied it).
    void passwordFocusReleased();

private:
    static QCoro::Task<> submitNow(QPointer<LoginScreenState> self, QString account, QString code, QString password);
    static QCoro::Task<> browserSignInNow(QPointer<LoginScreenState> self);
    static QCoro::Task<> completeLinkNow(QPointer<LoginScreenState> self, QUrl link, QString text);

    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    bool authLoading() const;
    // The failure that the authentication state holds now, or null.
    std::exception_ptr authFailure() const;
    // Opens `address` in the browser; false when it did not open (or opening failed).
    bool openExternal(const QUrl &address) const;
    void setError(QString text);
    void clearErrorAndPasswordChange();
    void set(bool &flag, bool value);
    void emptySecrets();

    rt::Subscription m_links;
    QString m_account;
    QString m_password;
    QString m_mfaCode;
    QString m_errorText;
    QString m_profileLabel;
    QString m_profileOrigin;
    bool m_externalOpening = false;
    bool m_twoFactorStep = false;
    bool m_passwordChangeRequired = false;
    bool m_passwordShown = false;
    bool m_submitting = false;
    bool m_authLoading = false;
    QString m_completingLink;
    QString m_completedLink;
};

} // namespace vudar::auth
