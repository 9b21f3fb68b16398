/*
 * Carries one account change from the typed form to the ERP call and back. The route supplies
 * session, operation and title; starting() notes the access revision, and rebuild() discards the
 * form when a later reading no longer fits. saveNow() leads to the network: it validates, asks for
 * confirmation unless the role is being changed, empties the password fields and lets write()
 * choose the API call from the operation held. It asks isCurrent() again after each wait, since
 * session or connection may have moved meanwhile. The confirmation object follows the same
 * readings and stops allowing the change once the editor is no longer current.
 */
#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "features/management/officers/officer_account_editor_state.h"
#include "features/management/officers/officer_routes.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace vudar {

namespace {

// The fallback reason: notice() uses it when the form is hidden and no other message stands, and
// the confirmation uses it when the editor is gone or has no notice.
const QString kStaleNotice = QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.");
const QString kOfflineNotice = QStringLiteral("Kết nối đã gián đoạn. Hãy mở lại hồ sơ để kiểm tra trạng thái tài khoản.");

rt::Route confirmDialog(QObject *confirmation)
{
    return rt::Route::page(managementViewUrl("OfficerAccountConfirmDialog.qml"),
                           {{QStringLiteral("confirmation"), QVariant::fromValue(confirmation)}},
                           QStringLiteral("management/officer-account-confirm"));
}

// Checks for emptiness without trimming, so a password made of spaces counts as typed. The message
// is captured by value because the validator outlives this call; the parent owns the field.
widgets::FormField *secretField(QObject *parent, const char *emptyMessage)
{
    auto *field = new widgets::FormField(parent);
    const QString message = QString::fromUtf8(emptyMessage);
    field->setValidator([message](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return message;
        return std::nullopt;
    });
    return field;
}

} // namespace

// The map keys are the names under which the page's QML receives these values, so renaming one
// here means renaming it there as well.
rt::Route officerAccountEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                    OfficerAccountOperation operation, const QString &recordTitle)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerAccountEditor.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("operation"), QVariant::fromValue(operation)},
                            {QStringLiteral("recordTitle"), recordTitle}},
                           QStringLiteral("management/officer-account"));
}

OfficerAccountEditorState::OfficerAccountEditorState(QObject *parent)
    : ScreenState(parent),
      m_currentPassword(secretField(this, "Hãy nhập mật khẩu của bạn.")),
      m_temporaryPassword(secretField(this, "Hãy nhập mật khẩu tạm thời.")),
      m_repeatedPassword(new widgets::FormField(this)),
      m_username(new widgets::FormField(this))
{
    // Compares with the other field's text at the moment of validation, not at typing time. Two
    // empty fields match here; the temporary password's own validator is what reports the empty
    // one.
    m_repeatedPassword->setValidator([this](const QString &text) -> std::optional<QString> {
        if (text != m_temporaryPassword->text())
            return QStringLiteral("Mật khẩu tạm thời không khớp.");
        return std::nullopt;
    });
    // Validates the trimmed, lower-cased text, the same form write() sends, so " Kho.01 " is
    // judged and sent as "kho.01". Changing the normalisation in one place needs the same change
    // in the other.
    m_username->setValidator([](const QString &text) -> std::optional<QString> {
        if (!ManagementOfficerAccountCreate::validUsername(text.trimmed().toLower()))
            return QStringLiteral("Nhập 3–64 ký tự, bắt đầu bằng chữ cái; dùng chữ, số, dấu chấm, gạch dưới hoặc gạch ngang.");
        return std::nullopt;
    });
}

OfficerAccountEditorState::~OfficerAccountEditorState()
{
    // Cleared before cancelling: a QPointer to this object is not yet null inside this destructor,
    // so if the cancel resumes saveNow() at once, isCurrent() and finish must already see the
    // editor as closed.
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
}

void OfficerAccountEditorState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerAccountEditorState::setSession(AuthSessionPtr session)
{
    // The owner is the yardstick for later readings, so it is fixed once watching has begun; a
    // later assignment is ignored without a signal.
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

QVariant OfficerAccountEditorState::operationValue() const
{
    return m_operation ? QVariant::fromValue(*m_operation) : QVariant();
}

void OfficerAccountEditorState::setOperationValue(const QVariant &value)
{
    // A value of another type leaves the operation as it was, rather than replacing it with a
    // default-constructed one.
    if (value.canConvert<OfficerAccountOperation>())
        setOperation(value.value<OfficerAccountOperation>());
}

void OfficerAccountEditorState::setOperation(OfficerAccountOperation operation)
{
    if (watching())
        return;
    m_operation = std::move(operation);
    emit changed();
}

void OfficerAccountEditorState::setRecordTitle(const QString &title)
{
    if (watching() || m_name == title)
        return;
    m_name = title;
    emit changed();
}

void OfficerAccountEditorState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // A session given by the opener wins; the signed-in one is merely the fallback. rebuild()
    // compares the current session with this owner.
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
    // The baseline for rebuild() and isCurrent(). It has to be taken before the first comparison:
    // m_revision starts at 0, so a current revision of 7 would otherwise look like a change and
    // discard the form.
    m_revision = c.read(managementAccessRevisionProvider);
}

bool OfficerAccountEditorState::hasAccountAccess(const AuthSessionPtr &session) const
{
    // The same owner, role and company role code.
    return sameWorkerScope(m_owner, session);
}

bool OfficerAccountEditorState::isCurrent() const
{
    // Reads the providers at the moment of the call instead of using the flags rebuild() stored,
    // so saveNow() gets a fresh answer after a wait. A missing container or operation counts as
    // not current.
    rt::ProviderContainer *c = providers();
    return m_mounted && c && m_operation && !m_discarded && !knownOffline(c->read(connectivityProvider))
        && c->read(managementAccessRevisionProvider) == m_revision && hasAccountAccess(c->read(currentSessionProvider));
}

void OfficerAccountEditorState::rebuild(rt::ProviderWatcher &w)
{
    // All three providers are watched before any branch, so a change in one of them brings a new
    // rebuild whichever way this one goes.
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    m_online = !knownOffline(w.watch(connectivityProvider));
    m_inScope = hasAccountAccess(current);
    m_revisionSame = revision == m_revision;
    // Discards once. On later rebuilds m_discarded is already set, so the reason shown first is
    // not overwritten.
    if (m_mounted && !m_discarded) {
        // Connectivity is tested first because it has its own notice. A moved session or revision
        // sets no message, and notice() then falls back to the stale one unless an earlier message
        // stands.
        if (!m_online) {
            discard();
            m_message = kOfflineNotice;
        } else if (!m_inScope || !m_revisionSame) {
            discard();
        }
    }
    emit changed();
    // Sent after the discard above, so a listening confirmation finds both isCurrent() and
    // notice() up to date.
    emit scopeRead();
}

void OfficerAccountEditorState::containerGone()
{
    // Without a container isCurrent() is false, yet the form is not marked discarded: starting()
    // can mount it again with a newly read revision. The passwords are wiped either way.
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    clearPasswords();
    emit changed();
    emit scopeRead();
}

OfficerAccountEditorState::Mode OfficerAccountEditorState::mode() const
{
    if (!m_operation)
        return Mode::Role;
    // One overload per kind of operation, so a kind added to the variant without one fails to
    // compile. For a status change the mode names the action offered, not the state: an account
    // with active true gives Lock, one with active false gives Unlock.
    struct Pick {
        Mode operator()(const ManagementOfficerAccountCreate &) const { return Mode::Create; }
        Mode operator()(const ManagementOfficerAccountRole &) const { return Mode::Role; }
        Mode operator()(const ManagementOfficerAccountStatus &s) const { return s.active ? Mode::Lock : Mode::Unlock; }
        Mode operator()(const ManagementOfficerAccountPassword &) const { return Mode::Password; }
        Mode operator()(const ManagementOfficerAccountSessions &) const { return Mode::Sessions; }
        Mode operator()(const OfficerCompanyScopeChange &) const { return Mode::CompanyScope; }
    };
    return std::visit(Pick{}, *m_operation);
}

QString OfficerAccountEditorState::title() const
{
    switch (mode()) {
    case Mode::CompanyScope:
        return QStringLiteral("Xác thực phạm vi công ty");
    case Mode::Create:
        return QStringLiteral("Tạo tài khoản");
    case Mode::Sessions:
        return QStringLiteral("Đăng xuất tất cả thiết bị");
    case Mode::Password:
        return QStringLiteral("Đặt lại mật khẩu");
    case Mode::Lock:
    case Mode::Unlock:
        return QStringLiteral("Trạng thái tài khoản");
    case Mode::Role:
        return QStringLiteral("Đổi vai trò tài khoản");
    }
    return {};
}

bool OfficerAccountEditorState::formShown() const
{
    // Uses the flags from the last rebuild(), which keeps the form in step with the changed
    // signal. Before the first rebuild the flags are true, so the operation and m_discarded
    // decide.
    return m_operation && !m_discarded && m_online && m_revisionSame && m_inScope;
}

QString OfficerAccountEditorState::notice() const
{
    if (formShown())
        return {};
    // When a failed write discarded the form, m_message holds the server's message, and that is
    // shown in place of the general notice.
    return m_message.isEmpty() ? kStaleNotice : m_message;
}

QString OfficerAccountEditorState::saveText() const
{
    if (m_busy)
        return QStringLiteral("Đang xác thực…");
    switch (mode()) {
    case Mode::CompanyScope:
        return QStringLiteral("Xác thực và lưu phạm vi");
    case Mode::Create:
        return QStringLiteral("Xác thực và tạo tài khoản");
    case Mode::Sessions:
        return QStringLiteral("Xác thực và đăng xuất");
    case Mode::Password:
        return QStringLiteral("Xác thực và đặt lại mật khẩu");
    case Mode::Lock:
        return QStringLiteral("Xác thực và khóa tài khoản");
    case Mode::Unlock:
        return QStringLiteral("Xác thực và mở khóa tài khoản");
    case Mode::Role:
        return QStringLiteral("Xác thực và đổi vai trò");
    }
    return {};
}

QString OfficerAccountEditorState::statusLine() const
{
    // Shows the state the account is in now, the opposite of what the button will do: Lock is
    // offered for an active account.
    switch (mode()) {
    case Mode::Lock:
        return QStringLiteral("Tài khoản đang hoạt động");
    case Mode::Unlock:
        return QStringLiteral("Tài khoản đã khóa");
    default:
        return {};
    }
}

QString OfficerAccountEditorState::chosenLine() const
{
    if (mode() != Mode::CompanyScope)
        return {};
    // The get cannot throw: mode() returns CompanyScope solely when the variant holds this type.
    const auto &change = std::get<OfficerCompanyScopeChange>(*m_operation);
    return QStringLiteral("Đã chọn ") + QString::number(change.companyIds.size()) + QStringLiteral(" công ty");
}

QList<ManagementChoice> OfficerAccountEditorState::roleChoices() const
{
    if (!m_operation)
        return {};
    // The index chosen by the user refers to this list in roleLabels(), setRoleIndex() and write()
    // alike, so its order must stay the same between them.
    if (const auto *create = std::get_if<ManagementOfficerAccountCreate>(&*m_operation))
        return create->roles;
    if (const auto *role = std::get_if<ManagementOfficerAccountRole>(&*m_operation))
        return role->assignableRoles;
    return {};
}

QString OfficerAccountEditorState::currentRoleLine() const
{
    // The operation is tested as well because mode() also answers Role when none is set, and
    // reading an empty optional would be undefined.
    if (mode() != Mode::Role || !m_operation)
        return {};
    return QStringLiteral("Vai trò hiện tại: ") + std::get<ManagementOfficerAccountRole>(*m_operation).roleLabel;
}

QString OfficerAccountEditorState::roleLabel() const
{
    return mode() == Mode::Role ? QStringLiteral("Vai trò mới") : QStringLiteral("Vai trò");
}

QStringList OfficerAccountEditorState::roleLabels() const
{
    QStringList out;
    for (const ManagementChoice &choice : roleChoices())
        out << choice.label;
    return out;
}

void OfficerAccountEditorState::setRoleIndex(int index)
{
    // Accepts -1 for no choice up to the last entry: with three roles, -1 to 2. The choice is
    // frozen while a save runs, since write() reads the index after the confirmation has been
    // answered.
    if (m_busy || m_discarded || index < -1 || index >= roleChoices().size() || index == m_roleIndex)
        return;
    m_roleIndex = index;
    emit changed();
}

QString OfficerAccountEditorState::subject() const
{
    return m_name.isEmpty() ? QStringLiteral("tài khoản này") : QStringLiteral("tài khoản của ") + m_name;
}

QString OfficerAccountEditorState::confirmTitle() const
{
    switch (mode()) {
    case Mode::CompanyScope:
        return QStringLiteral("Lưu phạm vi công ty?");
    case Mode::Create:
        return QStringLiteral("Tạo tài khoản?");
    case Mode::Sessions:
        return QStringLiteral("Đăng xuất tất cả thiết bị?");
    case Mode::Password:
        return QStringLiteral("Đặt lại mật khẩu?");
    case Mode::Lock:
        return QStringLiteral("Khóa tài khoản này?");
    case Mode::Unlock:
        return QStringLiteral("Mở khóa tài khoản này?");
    // A role change is sent without a confirmation, so it has no title or text here.
    case Mode::Role:
        break;
    }
    return {};
}

QString OfficerAccountEditorState::confirmText() const
{
    switch (mode()) {
    case Mode::CompanyScope:
        return QStringLiteral("ERP sẽ lưu ") + QString::number(std::get<OfficerCompanyScopeChange>(*m_operation).companyIds.size())
            + QStringLiteral(" công ty được phép cho ") + subject() + u'.';
    case Mode::Create:
        return QStringLiteral("Tài khoản mới của ") + m_name
            + QStringLiteral(" sẽ bị khóa. Sau khi bạn mở khóa, người dùng cần đăng nhập ERP trên trình duyệt để đổi mật khẩu tạm thời.");
    case Mode::Sessions:
        return QStringLiteral("ERP sẽ kết thúc các phiên đăng nhập của ") + subject()
            + QStringLiteral(". Người dùng có thể đăng nhập lại bằng thông tin hiện tại.");
    case Mode::Password:
        return QStringLiteral("Các phiên đăng nhập của ") + subject()
            + QStringLiteral(" sẽ kết thúc. Người dùng cần đăng nhập ERP trên trình duyệt để đổi mật khẩu tạm thời.");
    case Mode::Lock:
        return QStringLiteral("Khóa sẽ kết thúc các phiên đăng nhập trên ") + subject() + u'.';
    case Mode::Unlock:
        return QStringLiteral("Tài khoản này có thể đăng nhập lại sau khi mở khóa.");
    case Mode::Role:
        break;
    }
    return {};
}

bool OfficerAccountEditorState::fieldsValid()
{
    // Every applicable check runs, so each field shows its own message at once.
    bool valid = true;
    // validate() stands left of && so that it still runs when an earlier field has already failed.
    if (asksUsername())
        valid = m_username->validate() && valid;
    if (asksRole()) {
        m_roleError = m_roleIndex < 0 ? QStringLiteral("Hãy chọn vai trò mới.") : QString();
        valid = m_roleError.isEmpty() && valid;
    }
    // The user's own password is required in every mode; the fields around it depend on the
    // operation.
    valid = m_currentPassword->validate() && valid;
    if (asksTemporaryPassword()) {
        valid = m_temporaryPassword->validate() && valid;
        valid = m_repeatedPassword->validate() && valid;
    }
    emit changed();
    return valid;
}

void OfficerAccountEditorState::clearPasswords()
{
    m_currentPassword->clear();
    m_temporaryPassword->clear();
    m_repeatedPassword->clear();
}

void OfficerAccountEditorState::discard()
{
    // Nothing here sets the flag back, so regaining the connection does not revive the form. The
    // username and role go too, and a request under way is cancelled.
    m_discarded = true;
    clearPasswords();
    m_username->clear();
    m_roleIndex = -1;
    if (m_cancel)
        m_cancel->cancel();
}

bool OfficerAccountEditorState::stopsForm(const ApiFailure &failure) const
{
    // Decides whether a failure ends the form or leaves it open for another try. A refused or
    // missing account ends it, except when the code says the user's own password was wrong, which
    // can be typed again.
    const std::optional<int> status = failure.statusCode();
    if (status && (*status == 401 || *status == 403 || *status == 404))
        return failure.code() != u"officer_role_password_invalid";
    // A conflict ends the form in every mode.
    if (status == 409)
        return true;
    // Whether these writes went through is unknown without an answer.
    const Mode m = mode();
    // A 503 while creating an account ends the form, whereas the same 503 on a lock, unlock or
    // role change leaves it open. A missing status is treated like a 5xx.
    const bool outcomeMatters = m == Mode::Create || m == Mode::Password || m == Mode::Sessions || m == Mode::CompanyScope;
    return outcomeMatters && (!status || *status >= 500);
}

QCoro::Task<> OfficerAccountEditorState::write(const QString &ownPassword, const QString &temporaryPassword, rt::CancelToken cancel)
{
    // Callers must have checked isCurrent() just before, which guarantees the container and the
    // operation used below.
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    const AuthSessionPtr session = m_owner;
    const QString role = m_roleIndex >= 0 && m_roleIndex < roleChoices().size() ? roleChoices().at(m_roleIndex).value : QString();
    // Copied into the coroutine's frame because the get_if pointers below point into it and must
    // stay valid across the co_await.
    const OfficerAccountOperation operation = *m_operation;
    if (const auto *create = std::get_if<ManagementOfficerAccountCreate>(&operation)) {
        // The username is read here, before the first suspension; clearPasswords() leaves that
        // field alone, so it is still filled although the passwords are already gone.
        co_await api->createOfficerAccount(session, *create, cancel, ownPassword, role, temporaryPassword,
                                           m_username->text().trimmed().toLower());
    } else if (const auto *change = std::get_if<ManagementOfficerAccountRole>(&operation)) {
        co_await api->changeOfficerAccountRole(session, change->id, *change, cancel, ownPassword, role);
    } else if (const auto *status = std::get_if<ManagementOfficerAccountStatus>(&operation)) {
        // Sends the state to reach: an account with active true is sent false, which locks it.
        co_await api->changeOfficerAccountStatus(session, *status, !status->active, cancel, ownPassword);
    } else if (const auto *password = std::get_if<ManagementOfficerAccountPassword>(&operation)) {
        co_await api->resetOfficerAccountPassword(session, *password, cancel, ownPassword, temporaryPassword);
    } else if (const auto *sessions = std::get_if<ManagementOfficerAccountSessions>(&operation)) {
        co_await api->revokeOfficerAccountSessions(session, *sessions, cancel, ownPassword);
    } else if (const auto *scope = std::get_if<OfficerCompanyScopeChange>(&operation)) {
        co_await api->changeOfficerCompanyAssignments(session, scope->assignments, cancel, scope->companyIds, ownPassword);
    }
}

void OfficerAccountEditorState::close(const QVariant &result)
{
    // The result is stored before the signal so a listener can read either. The route is then
    // removed by its own id; without a navigator or route, the signal is all that happens.
    m_result = result;
    emit finished(result);
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    if (navigator && route)
        navigator->remove(*route, result);
}

QCoro::Task<> OfficerAccountEditorState::saveNow()
{
    // fieldsValid() comes last because it writes error messages into the form, which a stale or
    // busy one should not receive.
    if (!isCurrent() || m_busy || !fieldsValid())
        co_return;
    if (auto *item = qobject_cast<QQuickItem *>(parent()))
        item->forceActiveFocus();
    // Set before the dialog opens, so a second save is refused while the question is on screen as
    // well as while the request runs.
    m_busy = true;
    m_message.clear();
    emit changed();
    // The page may be destroyed during either wait. Members are touched after a wait only once
    // this pointer has been tested.
    QPointer<OfficerAccountEditorState> self(this);
    const auto finish = [self] {
        if (!self || !self->m_mounted)
            return;
        self->m_busy = false;
        self->m_cancel.reset();
        emit self->changed();
    };

    if (mode() != Mode::Role) {
        rt::Navigator *navigator = rt::Navigator::of(this);
        QVariant answer;
        QPointer<OfficerAccountConfirmState> held;
        if (navigator) {
            // The dialog's view owns it from here.
            auto *confirmation = new OfficerAccountConfirmState(this);
            QQmlEngine::setObjectOwnership(confirmation, QQmlEngine::JavaScriptOwnership);
            // The view may delete the confirmation before the answer is handled; a null pointer
            // then counts as a refusal.
            held = confirmation;
            try {
                answer = co_await navigator->showDialog(confirmDialog(confirmation));
            } catch (...) {
            }
        }
        if (!self)
            co_return;
        // Takes an explicit true from a confirmation that is still allowed. A dismissed dialog,
        // one that threw, or no navigator leaves the answer invalid, and nothing is sent.
        const bool go = held && held->allowed() && answer == QVariant(true);
        if (!isCurrent()) {
            finish();
            co_return;
        }
        // Declining wipes the passwords but keeps the username and role, so the user can try
        // again.
        if (!go) {
            clearPasswords();
            finish();
            co_return;
        }
    }

    // The secrets leave the fields before anything is sent.
    QString ownPassword = m_currentPassword->text();
    QString temporaryPassword = m_temporaryPassword->text();
    clearPasswords();
    const rt::CancelToken cancel;
    // Kept as a member so that discard(), containerGone() and the destructor can cancel this
    // request; finish drops it.
    m_cancel = cancel;
    std::optional<ApiFailure> failed;
    try {
        co_await widgets::guardWrite(write(ownPassword, temporaryPassword, cancel));
    } catch (const ApiFailure &failure) {
        failed = failure;
    }
    // Overwritten after the wait, not before, because write() takes both strings by reference and
    // may still read them while it runs.
    ownPassword.fill(u'\0');
    temporaryPassword.fill(u'\0');
    if (!self)
        co_return;
    // A reply that arrives after the scope moved neither closes the page nor shows a snack bar;
    // the notice set by rebuild() remains.
    if (!isCurrent()) {
        finish();
        co_return;
    }
    if (!failed) {
        const Mode m = mode();
        // The other changes close without a snack bar; the opener still receives true as the
        // page's result.
        if (m == Mode::Create || m == Mode::Sessions || m == Mode::Password) {
            const QString text = m == Mode::Create   ? QStringLiteral("Đã tạo tài khoản ở trạng thái khóa.")
                : m == Mode::Sessions                 ? QStringLiteral("Đã đăng xuất tất cả thiết bị.")
                                                      : QStringLiteral("Đã đặt lại mật khẩu.");
            if (rt::SnackBars *bars = rt::SnackBars::of(this))
                bars->show(text);
        }
        finish();
        close(true);
        co_return;
    }
    // Set before a possible discard, which leaves it in place: it appears beside an open form or
    // becomes the notice of a closed one.
    m_message = failed->message();
    if (stopsForm(*failed)) {
        discard();
        emit changed();
        // Marks the access revision as outdated, so pages watching it can react to the refused or
        // uncertain write.
        providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
    }
    finish();
}

// The confirmation.

OfficerAccountConfirmState::OfficerAccountConfirmState(OfficerAccountEditorState *editor)
    : QObject(nullptr), m_editor(editor), m_title(editor->confirmTitle()), m_text(editor->confirmText())
{
    // Title and text were copied in the initialiser list, so they stay as first asked even if the
    // editor changes later.
    connect(editor, &OfficerAccountEditorState::scopeRead, this, &OfficerAccountConfirmState::check);
    // Qt clears QPointers before it emits destroyed, so check() sees a null editor here and turns
    // stale.
    connect(editor, &QObject::destroyed, this, &OfficerAccountConfirmState::check);
}

void OfficerAccountConfirmState::check()
{
    if (!m_stale && m_editor && m_editor->isCurrent())
        return;
    // Once stale, each new reading may bring the reason to show.
    m_stale = true;
    emit changed();
}

bool OfficerAccountConfirmState::allowed() const
{
    // Asks the editor again in addition to the flag, which covers a change that no scopeRead has
    // announced yet.
    return !m_stale && m_editor && m_editor->isCurrent();
}

QString OfficerAccountConfirmState::title() const
{
    return allowed() ? m_title : QStringLiteral("Không thể tiếp tục");
}

QString OfficerAccountConfirmState::text() const
{
    if (allowed())
        return m_text;
    // The editor's own reason comes first, for example the offline notice.
    const QString notice = m_editor ? m_editor->notice() : QString();
    return notice.isEmpty() ? kStaleNotice : notice;
}

} // namespace vudar
