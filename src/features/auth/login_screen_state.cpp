/*
 * Drives a sign-in by password, by browser and by the app link that comes back from the browser.
 * The public methods check their conditions and set a busy mark before they start a static
 * coroutine. Each coroutine holds only a guarded pointer to the screen and tests it again after a
 * wait, since the screen may be destroyed meanwhile. The password and link paths read their
 * failure back from the authentication provider, while the browser path catches it. The busy marks
 * and the provider's loading state together make up disabled().
 */
#include "features/auth/login_screen_state.h"

#include "core/platform/app_links.h"

#include "core/config/app_config.h"
#include "core/network/api_failure.h"
#include "core/platform/external_browser.h"
#include "core/providers/auth_controller.h"
#include "core/providers/startup_providers.h"
#include "runtime/async_value.h"

namespace vudar::auth {

namespace {

const QString signInFailed = QStringLiteral("Đăng nhập thất bại.");

// A refusal that sends the user to the ERP to choose a new password; only the company ERP has
// that page.
bool demandsPasswordChange(const std::exception_ptr &failure, BackendProfile profile)
{
    // A null pointer must be answered first: std::rethrow_exception() does not accept one.
    if (!failure || profile != BackendProfile::company)
        return false;
    try {
        // Rethrowing is the way to learn the type inside an exception_ptr. Status and code must
        // both match, so a 403 with another code stays an ordinary refusal.
        std::rethrow_exception(failure);
    } catch (const ApiFailure &e) {
        return e.statusCode() == 403 && e.code() == QStringLiteral("PASSWORD_CHANGE_REQUIRED");
    } catch (...) {
        return false;
    }
}

} // namespace

LoginScreenState::LoginScreenState(QObject *parent) : ScreenState(parent) {}

LoginScreenState::~LoginScreenState() = default;

void LoginScreenState::setAccount(const QString &text)
{
    // Without this check a two-way QML binding would be notified of the text it has just written.
    if (m_account == text)
        return;
    m_account = text;
    emit accountChanged();
}

void LoginScreenState::setPassword(const QString &text)
{
    if (m_password == text)
        return;
    m_password = text;
    emit passwordChanged();
}

void LoginScreenState::setMfaCode(const QString &text)
{
    if (m_mfaCode == text)
        return;
    m_mfaCode = text;
    emit mfaCodeChanged();
}

bool LoginScreenState::disabled() const
{
    // The provider's loading state counts too, so a sign-in begun outside this screen also blocks
    // it. A link being completed has no flag: its non-empty text is the mark.
    return m_authLoading || m_externalOpening || m_submitting || !m_completingLink.isEmpty();
}

void LoginScreenState::rebuild(rt::ProviderWatcher &w)
{
    // Watching makes rebuild() run again when the authentication state changes. The value is
    // cached so that disabled() needs no container.
    const bool loading = w.watch(authControllerProvider).isLoading();
    if (loading != m_authLoading) {
        m_authLoading = loading;
        emit changed();
    }
}

void LoginScreenState::containerGone()
{
    m_links = {};
}

void LoginScreenState::started()
{
    const BackendProfile profile = container()->container().read(appConfigProvider).profile();
    m_profileLabel = profile.label();
    m_profileOrigin = profile.origin().toString();
    emit profileChanged();

    // The browser sign-in comes back as an app link: the one that started the program (for the
    // first sign-in screen only), then every later one. The same link from both is completed once.
    const auto links = container()->container().read(appLinksProvider);
    // Listening starts before the first link is taken, so a link that arrives in between is not
    // lost.
    m_links = links->listen([this](const QUrl &link) { handleAuthLink(link); });
    if (const std::optional<QUrl> first = links->takeInitialSignInLink())
        handleAuthLink(*first);
}

bool LoginScreenState::authLoading() const
{
    auto *container = providers();
    return container && container->read(authControllerProvider).isLoading();
}

std::exception_ptr LoginScreenState::authFailure() const
{
    auto *container = providers();
    // Null also stands for a container that is gone; completeLinkNow() then shows its general
    // text.
    return container ? container->read(authControllerProvider).error() : nullptr;
}

bool LoginScreenState::openExternal(const QUrl &address) const
{
    auto *container = providers();
    if (!container)
        return false;
    try {
        // The provider's value is itself the function to call. An exception becomes false, which
        // leaves callers a single failure path with their own message.
        return container->read(externalUrlOpenerProvider)(address);
    } catch (...) {
        return false;
    }
}

void LoginScreenState::set(bool &flag, bool value)
{
    // The flag comes by reference so that the rule "signal only on a real change" sits in one
    // place.
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

void LoginScreenState::setError(QString text)
{
    if (m_errorText == text)
        return;
    m_errorText = std::move(text);
    emit changed();
}

void LoginScreenState::clearErrorAndPasswordChange()
{
    setError({});
    set(m_passwordChangeRequired, false);
}

void LoginScreenState::emptySecrets()
{
    setPassword({});
    setMfaCode({});
}

void LoginScreenState::submit()
{
    // The account is trimmed for this test only and sent as typed. The password is not trimmed:
    // one made of spaces counts as filled in.
    if (m_submitting || !providers() || m_account.trimmed().isEmpty() || m_password.isEmpty())
        return;
    if (m_twoFactorStep && m_mfaCode.trimmed().isEmpty())
        return;
    set(m_submitting, true);
    clearErrorAndPasswordChange();
    // Outside the second step an empty code is sent, even if some text is still held in m_mfaCode.
    submitNow(this, m_account, m_twoFactorStep ? m_mfaCode : QString(), m_password);
}

QCoro::Task<> LoginScreenState::submitNow(QPointer<LoginScreenState> self, QString account, QString code,
                                          QString password)
{
    // No check of self is needed here: the coroutine runs at once up to its first wait, and
    // submit() has just tested providers().
    const auto auth = self->providers()->read(authControllerProvider.notifier());
    const bool needsCode = co_await auth->signInWithPassword(std::move(account), std::move(code), std::move(password));
    if (!self || !self->providers())
        co_return;
    // The awaited answer only says whether a code is needed, so the failure is looked up first.
    if (const std::exception_ptr failure = self->authFailure()) {
        self->setError(rt::errorMessage(failure));
        const BackendProfile profile = self->providers()->read(appConfigProvider).profile();
        if (demandsPasswordChange(failure, profile)) {
            // Back to an empty, hidden password in the first step. The error text set above stays.
            self->emptySecrets();
            emit self->passwordFocusReleased();
            self->set(self->m_passwordShown, false);
            self->set(self->m_twoFactorStep, false);
            self->set(self->m_passwordChangeRequired, true);
        }
    } else if (needsCode) {
        // The password is kept, because the next submit() sends it again together with the code.
        self->set(self->m_twoFactorStep, true);
    } else {
        self->emptySecrets();
    }
    self->set(self->m_submitting, false);
}

void LoginScreenState::togglePasswordShown()
{
    if (!disabled())
        set(m_passwordShown, !m_passwordShown);
}

void LoginScreenState::useAnotherAccount()
{
    if (disabled())
        return;
    set(m_twoFactorStep, false);
    emptySecrets();
}

void LoginScreenState::startBrowserSignIn()
{
    if (disabled() || !providers())
        return;
    set(m_externalOpening, true);
    clearErrorAndPasswordChange();
    browserSignInNow(this);
}

QCoro::Task<> LoginScreenState::browserSignInNow(QPointer<LoginScreenState> self)
{
    const auto auth = self->providers()->read(authControllerProvider.notifier());
    QString failure;
    try {
        const QUrl address = co_await auth->beginLogin();
        if (!self)
            co_return;
        if (!self->openExternal(address))
            failure = QStringLiteral("Không thể mở trang đăng nhập Zoviri.");
    } catch (...) {
        failure = rt::errorMessage(std::current_exception());
    }
    // Tested again because an exception may also arrive after the screen was destroyed, and the
    // catch block does not look.
    if (!self)
        co_return;
    if (!failure.isEmpty())
        self->setError(failure);
    self->set(self->m_externalOpening, false);
}

void LoginScreenState::handleAuthLink(const QUrl &link)
{
    if (link.scheme() != u"zovirileads" || link.host() != u"auth" || !providers())
        return;
    const QString text = link.toString(QUrl::FullyEncoded);
    if (text == m_completingLink || text == m_completedLink)
        return;
    m_completingLink = text;
    // disabled() depends on the text just set, which does not go through set(), so the signal is
    // sent by hand.
    emit changed();
    clearErrorAndPasswordChange();
    completeLinkNow(this, link, text);
}

QCoro::Task<> LoginScreenState::completeLinkNow(QPointer<LoginScreenState> self, QUrl link, QString text)
{
    const auto auth = self->providers()->read(authControllerProvider.notifier());
    const bool completed = co_await auth->completeLogin(std::move(link));
    if (!self)
        co_return;
    // Only a success is remembered, so a link that failed can be tried again.
    if (completed) {
        self->m_completedLink = text;
    } else {
        const std::exception_ptr failure = self->authFailure();
        self->setError(failure ? rt::errorMessage(failure) : signInFailed);
    }
    // Another link may have arrived during the wait. If B replaced A, the end of A must leave the
    // mark alone, or the screen would be enabled while B is still running.
    if (self->m_completingLink == text) {
        self->m_completingLink.clear();
        emit self->changed();
    }
}

void LoginScreenState::openPasswordRecovery()
{
    auto *container = providers();
    if (disabled() || !container)
        return;
    if (!openExternal(container->read(appConfigProvider).passwordRecoveryUri()))
        setError(QStringLiteral("Không thể mở trang khôi phục mật khẩu."));
}

void LoginScreenState::openPrivacyPolicy()
{
    if (disabled() || !providers())
        return;
    if (!openExternal(QUrl(privacyPolicyAddress)))
        setError(QStringLiteral("Không thể mở chính sách bảo mật."));
}

void LoginScreenState::openErpAccount()
{
    if (disabled() || !providers())
        return;
    set(m_externalOpening, true);
    // Starts from the company profile whatever profile is active; address is a local copy, so
    // setting the path does not touch the profile.
    QUrl address = BackendProfile::company.origin();
    address.setPath(QStringLiteral("/account"));
    if (!openExternal(address))
        setError(QStringLiteral("Không thể mở trang Tài khoản ERP."));
    set(m_externalOpening, false);
}

} // namespace vudar::auth
