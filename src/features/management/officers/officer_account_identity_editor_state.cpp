/*
 * Runs the form that edits an officer account's login identifiers, from filling the fields to
 * sending the edits and closing the page. starting() fixes the owner and access revision;
 * rebuild() and isCurrent() compare later values with them, and a mismatch expires the form.
 * saveNow() validates, collects changes(), asks for confirmation, then writes with the typed
 * password. The session and identity must be set before watching begins, since their setters
 * ignore later calls.
 */
#include "features/management/officers/officer_account_identity_editor_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/management/officers/officer_identity_pages.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/write_guard.h"

#include <QPointer>

#include <chrono>

namespace vudar {

namespace {

// Tells whether a failed save ends the page instead of letting the user retry. With no status,
// with 409 or with 500 and above, the stored identifiers may no longer match the form. For other
// codes an access denial ends it, except a rejected password: a 422 that is no denial returns
// false and the fields stay filled.
bool expires(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    if (!status || *status >= 500 || *status == 409)
        return true;
    return isManagementAccessDenied(failure) && failure.code().value_or(QString()) != u"officer_role_password_invalid";
}

} // namespace

OfficerAccountIdentityEditorState::OfficerAccountIdentityEditorState(QObject *parent)
    : ScreenState(parent), m_password(new widgets::FormField(this))
{
    for (const auto &[key, label] : officerAccountIdentityFields) {
        auto *input = new widgets::FormField(this);
        input->setValidator([this, key = key](const QString &text) { return fieldError(key, text); });
        m_fields.append({key, input});
    }
    m_password->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("Hãy nhập mật khẩu của bạn.");
        return std::nullopt;
    });
}

OfficerAccountIdentityEditorState::~OfficerAccountIdentityEditorState()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
}

void OfficerAccountIdentityEditorState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerAccountIdentityEditorState::setSession(AuthSessionPtr session)
{
    if (watching())
        return;
    m_owner = std::move(session);
    emit inputsChanged();
}

QVariant OfficerAccountIdentityEditorState::identityValue() const
{
    return QVariant::fromValue(m_identity);
}

void OfficerAccountIdentityEditorState::setIdentityValue(const QVariant &value)
{
    if (value.canConvert<ManagementOfficerAccountIdentity>())
        setIdentity(value.value<ManagementOfficerAccountIdentity>());
}

// m_identity is replaced before the fields are filled because current() reads from it.
// fieldError() and changes() later compare the typed text with the same values.
void OfficerAccountIdentityEditorState::setIdentity(ManagementOfficerAccountIdentity identity)
{
    if (watching())
        return;
    m_identity = std::move(identity);
    for (const auto &[key, input] : m_fields)
        input->setText(current(key));
    emit inputsChanged();
}

widgets::FormField *OfficerAccountIdentityEditorState::field(const QString &key) const
{
    for (const auto &[name, input] : m_fields) {
        if (name == key)
            return input;
    }
    return nullptr;
}

QString OfficerAccountIdentityEditorState::notice() const
{
    return m_message.isEmpty() || !m_expired ? QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.") : m_message;
}

QString OfficerAccountIdentityEditorState::saveText() const
{
    return m_busy ? QStringLiteral("Đang xác thực…") : QStringLiteral("Xác thực và lưu");
}

std::optional<QString> OfficerAccountIdentityEditorState::fieldError(const QString &key, const QString &text) const
{
    // An unchanged value is never checked, so an old malformed one does not block the others.
    if (text == current(key) || ManagementOfficerAccountIdentity::normalize(key, text))
        return std::nullopt;
    for (const auto &[name, label] : officerAccountIdentityFields) {
        if (name == key)
            return QStringLiteral("Hãy nhập ") + label.toLower() + QStringLiteral(" hợp lệ.");
    }
    return std::nullopt;
}

// Compares twice, first the raw text and then the normal forms, so an edit that normalize() undoes
// is not sent. Stored text without a normal form differs from a valid entry, so correcting it
// counts as a change. An entry that does not normalize is left out; saveNow() validates the fields
// before it calls this.
QMap<QString, QString> OfficerAccountIdentityEditorState::changes() const
{
    QMap<QString, QString> out;
    for (const auto &[key, input] : m_fields) {
        if (input->text() == current(key))
            continue;
        const std::optional<QString> normal = ManagementOfficerAccountIdentity::normalize(key, input->text());
        if (normal && normal != ManagementOfficerAccountIdentity::normalize(key, current(key)))
            out.insert(key, *normal);
    }
    return out;
}

void OfficerAccountIdentityEditorState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // The revision is fixed here and not moved later: if it is 7 at the start and 8 in a later
    // build, the page expires rather than adopting 8.
    m_revision = c.read(managementAccessRevisionProvider);
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
}

void OfficerAccountIdentityEditorState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    // m_stale is worked out anew in each build and can turn false again, while m_expired stays
    // set; expired() joins the two.
    m_stale = revision != m_revision || !sameWorkerScope(m_owner, session);
    if (m_stale && !m_expired)
        expire();
    emit changed();
}

void OfficerAccountIdentityEditorState::containerGone()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    m_password->clear();
}

// Reads the providers directly instead of using m_stale, so a change made during an await is
// caught even before the next rebuild().
bool OfficerAccountIdentityEditorState::isCurrent() const
{
    rt::ProviderContainer *c = providers();
    if (!m_mounted || m_expired || !c)
        return false;
    return c->read(managementAccessRevisionProvider) == m_revision && sameWorkerScope(m_owner, c->read(currentSessionProvider));
}

// Empties the password and the identifiers so that no typed value stays behind the notice. The
// emptied fields now differ from m_identity, but isCurrent() is false from here on, which stops
// saveNow() from sending them.
void OfficerAccountIdentityEditorState::expire()
{
    m_expired = true;
    if (m_cancel)
        m_cancel->cancel();
    m_password->clear();
    for (const auto &[key, input] : m_fields)
        input->clear();
    emit changed();
}

QCoro::Task<> OfficerAccountIdentityEditorState::saveNow()
{
    if (!isCurrent() || m_busy)
        co_return;
    bool valid = true;
    // validate() stands on the left of the && so it runs for each field even after one has failed,
    // and each can report its own error.
    for (const auto &[key, input] : m_fields)
        valid = input->validate() && valid;
    valid = m_password->validate() && valid;
    if (!valid)
        co_return;
    const QMap<QString, QString> asked = changes();
    if (asked.isEmpty()) {
        m_password->clear();
        m_message = QStringLiteral("Chưa có thay đổi để lưu.");
        emit changed();
        co_return;
    }
    dropOfficerIdentityFocus(this);
    // Set before the dialog opens: a second save() during the confirmation or the write returns at
    // the first check.
    m_busy = true;
    m_message.clear();
    emit changed();

    QPointer<OfficerAccountIdentityEditorState> self(this);
    const bool confirmed = co_await confirmOfficerIdentitySave(
        this, QStringLiteral("Lưu thông tin đăng nhập?"),
        QStringLiteral("Khi thông tin thay đổi, ERP sẽ kết thúc các phiên đăng nhập của tài khoản này. Người dùng cần đăng nhập lại."));
    if (!self)
        co_return;
    if (isCurrent()) {
        // The typed password goes with this one request only, also when the dialog was cancelled.
        QString secret = m_password->text();
        m_password->clear();
        if (confirmed) {
            rt::CancelToken cancel;
            m_cancel = cancel;
            const ErpManagementApiPtr api = providers()->read(managementApiProvider);
            try {
                // Built before the await: temporaries inside a co_await expression are not safe with every compiler.
                QCoro::Task<> write = api->updateOfficerAccountIdentity(m_owner, m_identity, cancel, asked, std::move(secret));
                secret = QString();
                const ApiFailure unconfirmed(QStringLiteral("Chưa xác nhận được thông tin đăng nhập đã lưu. Hãy mở lại hồ sơ."));
                co_await widgets::guardWrite(std::move(write), unconfirmed);
                if (self && isCurrent()) {
                    if (rt::SnackBars *bars = rt::SnackBars::of(this))
                        bars->show(QStringLiteral("Đã lưu thông tin đăng nhập."), std::chrono::seconds(4));
                    m_cancel.reset();
                    m_busy = false;
                    m_result = true;
                    emit finished(true);
                    closeOfficerIdentityPage(this, true);
                    co_return;
                }
            } catch (const ApiFailure &failure) {
                if (self && isCurrent()) {
                    // The message is stored before expire(), which leaves it in place for notice()
                    // to show. m_expired is set by the time the provider is invalidated, so a
                    // rebuild that follows does not expire the page again.
                    m_message = failure.message();
                    if (expires(failure)) {
                        expire();
                        providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
                    }
                }
            }
        }
    }
    if (!self)
        co_return;
    m_cancel.reset();
    m_busy = false;
    emit changed();
}

} // namespace vudar
