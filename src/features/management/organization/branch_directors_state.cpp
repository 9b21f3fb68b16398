/*
 * Runs the list of director accounts of one branch and the dialog through which an account is
 * created or changed. A loaded page lands in m_page, rows() flattens it for the view, and a chosen
 * action comes back through act() or provision() into perform(). That coroutine picks a target
 * branch if needed, opens a DirectorEditorState, and the dialog's send() calls back into the
 * screen to do the write. The page serial ties a request to the list it was made from, so it is
 * tested again after waits.
 */
#include "features/management/organization/branch_directors_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "features/management/management_pages.h"

namespace vudar {

namespace {

// Counts a surrogate pair as one character: a single emoji gives 1 here, while QString::size()
// gives 2.
qsizetype codePoints(const QString &text)
{
    return text.toUcs4().size();
}

// Nullopt means valid, as the form validators expect. Nothing is trimmed, so spaces count: with a
// minimum of 12, 11 characters return the message and 12 pass.
std::optional<QString> minimumLength(const QString &text, qsizetype minimum, const QString &message)
{
    return codePoints(text) < minimum ? std::optional<QString>(message) : std::nullopt;
}

} // namespace

rt::Route branchDirectorsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const DirectoryBranch &branch)
{
    return rt::Route::page(managementViewUrl("BranchDirectorsPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("branch"), QVariant::fromValue(branch)}},
                           QStringLiteral("management/configuration/branches/") + QString::number(branch.id) + QStringLiteral("/directors"));
}

BranchDirectorsState::BranchDirectorsState(QObject *parent)
    : BranchScreenState(false,
                        BranchScreenState::Texts{QStringLiteral("Quyền quản trị đã thay đổi. Hãy mở lại từ Quản lý chi nhánh."),
                                                   QStringLiteral("Cần kết nối mạng để xem tài khoản Giám đốc."),
                                                   QStringLiteral("Không có tài khoản Giám đốc phù hợp."), QStringLiteral("manage_accounts"),
                                                   QStringLiteral("ERP trả về dữ liệu Giám đốc không hợp lệ."), true},
                        parent)
{
    m_chooser = [this]() -> QCoro::Task<std::optional<DirectoryBranch>> {
        QPointer<BranchDirectorsState> self(this);
        // The screen can be destroyed while the chooser is open, hence the test of self first. A
        // chooser left without a branch gives a value that does not convert, which becomes
        // nullopt.
        const QVariant result = co_await pushManagementPage(this, branchChooserRoute(container(), owner(), m_branch.id));
        if (!self || !result.canConvert<DirectoryBranch>())
            co_return std::nullopt;
        co_return result.value<DirectoryBranch>();
    };
}

void BranchDirectorsState::setBranchValue(const QVariant &value)
{
    if (value.canConvert<DirectoryBranch>())
        setBranch(value.value<DirectoryBranch>());
}

void BranchDirectorsState::setBranch(const DirectoryBranch &branch)
{
    // The branch is fixed once the screen is watching; a later call is dropped without a signal,
    // so m_page and m_branch keep describing the same branch.
    if (watching())
        return;
    m_branch = branch;
    emit changed();
}

void BranchDirectorsState::dropPage()
{
    if (m_page)
        m_page.reset();
    // Raised even when there was no page, so requests carrying the older number are refused: after
    // 4 becomes 5, act(0, 1, 4) does nothing.
    ++m_pageSerial;
}

QVariantList BranchDirectorsState::rows() const
{
    QVariantList out;
    if (!m_page)
        return out;
    const QList<BranchDirectorAction> &actions = branchDirectorAction::all();
    for (const BranchDirectorAccount &a : m_page->items) {
        QString subtitle = a.username + QStringLiteral(" · ") + (a.active ? QStringLiteral("Đang hoạt động") : QStringLiteral("Đang khóa"));
        if (a.forcePasswordChange)
            subtitle += QStringLiteral("\nCần đổi mật khẩu lần đầu");
        QVariantList menu;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            // The menu carries the position in all(), not the enum value, because act() looks the
            // action up by that position. Provision concerns no existing account, so it stays out
            // of the row menus.
            if (actions.at(i) != BranchDirectorAction::provision && m_page->allows(actions.at(i), a))
                menu.push_back(QVariantMap{{QStringLiteral("action"), int(i)},
                                           {QStringLiteral("label"), branchDirectorAction::label(actions.at(i))}});
        }
        out.push_back(QVariantMap{{QStringLiteral("name"), a.name},
                                  {QStringLiteral("active"), a.active},
                                  {QStringLiteral("subtitle"), subtitle},
                                  {QStringLiteral("menuTip"), menu.isEmpty() ? QString() : QStringLiteral("Thao tác ") + a.name},
                                  {QStringLiteral("actions"), menu}});
    }
    return out;
}

QCoro::Task<> BranchDirectorsState::load(qint64 page)
{
    // Without providers there is no API to ask, so loadInto gets an empty function in place of a
    // fetch.
    if (!providers())
        return loadInto<BranchDirectorPage>(page, {}, m_page);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    const AuthSessionPtr session = owner();
    const QString search = searchText();
    const qint64 branchId = m_branch.id;
    // Captures by copy, so the request keeps the session, branch and search text of the moment
    // load() began, whatever is typed afterwards.
    std::function<QCoro::Task<BranchDirectorPage>(rt::CancelToken)> fetch = [=](rt::CancelToken token) {
        return api->organizationBranchDirectors(session, branchId, token, page, search);
    };
    return loadInto<BranchDirectorPage>(page, std::move(fetch), m_page);
}

void BranchDirectorsState::provision(quint64 serial)
{
    // Provision has no account yet, hence nullopt. The returned task is dropped on purpose: a
    // QCoro task starts at once and runs on without its handle.
    perform(serial, BranchDirectorAction::provision, std::nullopt);
}

void BranchDirectorsState::act(int index, int action, quint64 serial)
{
    const QList<BranchDirectorAction> &actions = branchDirectorAction::all();
    // The serial must match before index means anything, since a row number refers to the page the
    // view was showing. On a page of 3 items, index 3 is refused.
    if (!m_page || serial != m_pageSerial || index < 0 || index >= m_page->items.size() || action < 0 || action >= actions.size())
        return;
    perform(serial, actions.at(action), m_page->items.at(index));
}

// Repeats the entry conditions after a wait, asking the page held now, not the copy in w, so a
// page dropped or replaced meanwhile ends the write.
bool BranchDirectorsState::stillAllowed(const Write &w) const
{
    return current() && m_page && m_pageSerial == w.serial && m_page->allows(w.action, w.account);
}

QCoro::Task<> BranchDirectorsState::perform(quint64 serial, BranchDirectorAction action, std::optional<BranchDirectorAccount> account)
{
    // An editor that is still open blocks another one, and the page itself must allow the action
    // for this account.
    if (!current() || !m_page || serial != m_pageSerial || m_editor || !m_page->allows(action, account))
        co_return;
    QPointer<BranchDirectorsState> self(this);
    // Keeps a copy of the page, since m_page may change during the waits below; the write and the
    // later reload both use this copy.
    Write w{serial, *m_page, action, std::move(account), std::nullopt};
    if (action == BranchDirectorAction::transfer) {
        // The local copy keeps the callable alive in this coroutine's frame while its own
        // coroutine is suspended, even if the screen and m_chooser are gone.
        const TargetChooser chooser = m_chooser;
        if (!chooser)
            co_return;
        std::optional<DirectoryBranch> target = co_await chooser();
        w.target = std::move(target);
        // self is tested before the member call. Leaving the chooser without a branch ends the
        // transfer before any editor opens.
        if (!self || !w.target || !self->stillAllowed(w))
            co_return;
    }
    // Shared between the submit closure and this coroutine, so it can still be read after the
    // dialog has closed.
    auto attempted = std::make_shared<bool>(false);
    auto *dialog = new DirectorEditorState(
        container(), action, w.account, m_branch.name, w.target,
        [self, w, attempted](QString name, QString username, QString temporary, QString admin) {
            std::function<bool()> still = [self, w] { return self && self->stillAllowed(w); };
            // Dereferences self without a test of its own, so it may run only after still has
            // returned true. The owner is read at sending time.
            std::function<QCoro::Task<>()> send = [self, w, name, username, temporary, admin]() {
                const ErpManagementApiPtr api = self->providers()->read(managementApiProvider);
                return api->saveOrganizationBranchDirector(self->owner(), w.action, admin, w.target, w.account, name, w.page, temporary,
                                                           username);
            };
            return sendWrite(self.data(), still, still, std::move(send), attempted);
        },
        [self] { return self && self->current(); });
    m_editor = dialog;
    emit changed();
    const QVariant result = co_await showDialog(dialog, "DirectorEditorDialog.qml",
                                                QStringLiteral("management/configuration/branch-director"));
    if (!self)
        co_return;
    // Cleared before the current() test, so a screen that is no longer current does not keep a
    // reference that would block the next editor.
    self->m_editor.clear();
    emit self->changed();
    if (!self->current())
        co_return;
    // Only an explicit true counts as success; a dismissed dialog shows no message.
    if (result == QVariant(true))
        self->showSnackBar(QStringLiteral("Đã cập nhật tài khoản Giám đốc."));
    // Also after a failed attempt: a write that happened despite it shows up.
    if (*attempted)
        self->load(w.page.page);
}

// The four fields are children of the dialog and are deleted with it. They are created for every
// action, and send() decides which ones count.
DirectorEditorState::DirectorEditorState(rt::ContainerHandle *handle, BranchDirectorAction action,
                                         std::optional<BranchDirectorAccount> account, QString branchName,
                                         std::optional<DirectoryBranch> target, Submit submit, std::function<bool()> guard,
                                         QObject *parent)
    : BranchWriteDialogState(handle, std::move(guard), parent), m_action(action), m_account(std::move(account)),
      m_branchName(std::move(branchName)), m_target(std::move(target)), m_submit(std::move(submit)),
      m_name(new widgets::FormField(this)), m_username(new widgets::FormField(this)), m_temporary(new widgets::FormField(this)),
      m_admin(new widgets::FormField(this))
{
    const bool renaming = action == BranchDirectorAction::rename && m_account;
    if (renaming)
        m_name->setText(m_account->name);
    // Set only for a rename, where an unchanged name must be refused: with the current name "An",
    // the text " An " trims to the same and fails. Otherwise validName() alone decides.
    const std::optional<QString> current = renaming ? std::optional<QString>(m_account->name) : std::nullopt;
    m_name->setValidator([current](const QString &text) -> std::optional<QString> {
        if (!DirectoryBranch::validName(text) || (current && text.trimmed() == *current))
            return QStringLiteral("Nhập tên hiển thị hợp lệ.");
        return std::nullopt;
    });
    m_username->setValidator([](const QString &text) -> std::optional<QString> {
        return BranchDirectorAccount::validUsername(text) ? std::nullopt
                                                          : std::optional<QString>(QStringLiteral("Nhập tên đăng nhập hợp lệ (3–50 ký tự)."));
    });
    m_temporary->setValidator([](const QString &text) {
        return minimumLength(text, 12, QStringLiteral("Mật khẩu tạm cần ít nhất 12 ký tự."));
    });
    // A minimum of 1 only demands that something was typed.
    m_admin->setValidator([](const QString &text) { return minimumLength(text, 1, QStringLiteral("Nhập mật khẩu để xác nhận.")); });
}

// Without an account, as when provisioning, the branch name stands in.
QString DirectorEditorState::subject() const
{
    return m_account ? m_account->name + QStringLiteral(" · ") + m_account->username : m_branchName;
}

QString DirectorEditorState::note() const
{
    switch (m_action) {
    case BranchDirectorAction::provision:
        return QStringLiteral("Tài khoản mới ở trạng thái khóa. Sau khi được mở khóa, Giám đốc cần đổi mật khẩu lần đầu trên ERP.");
    case BranchDirectorAction::rename:
        return {};
    case BranchDirectorAction::transfer: {
        const QString target = m_target ? m_target->name : QString();
        // The granted branches decide which consequence is announced. With grants 3 and 8, a
        // transfer to 8 keeps the access and only changes the main branch, while one to 5
        // announces the lock and the sign-out.
        if (m_target && m_account && m_account->grantedBranchIds.contains(m_target->id))
            return QStringLiteral("Đặt ") + target
                + QStringLiteral(" làm chi nhánh chính, giữ quyền hiện có. Giám đốc sẽ đăng nhập lại để nhận phạm vi mới.");
        return QStringLiteral("Chuyển sang ") + target
            + QStringLiteral(" sẽ khóa tài khoản và đăng xuất các phiên hiện có. Mở khóa là thao tác riêng.");
    }
    case BranchDirectorAction::lock:
        return QStringLiteral("Khóa tài khoản sẽ đăng xuất Giám đốc khỏi các phiên hiện có.");
    case BranchDirectorAction::unlock:
        return QStringLiteral("Tài khoản có thể đăng nhập lại. Yêu cầu đổi mật khẩu lần đầu vẫn áp dụng nếu chưa hoàn tất.");
    }
    return {};
}

// Leaves name and username alone, so another attempt needs only the passwords again.
void DirectorEditorState::wipeSecrets()
{
    m_temporary->clear();
    m_admin->clear();
}

QCoro::Task<> DirectorEditorState::send()
{
    if (!ready())
        co_return;
    bool valid = true;
    // validate() stands first so that it runs even when valid is already false; the other way
    // round, && would skip it and later fields would show no error. Hidden fields are not
    // validated, so they cannot block the action.
    if (nameShown())
        valid = m_name->validate() && valid;
    if (provisioning()) {
        valid = m_username->validate() && valid;
        valid = m_temporary->validate() && valid;
    }
    valid = m_admin->validate() && valid;
    if (!valid)
        co_return;
    // The texts must be copied out before wipeSecrets() empties the fields.
    const QString name = m_name->text();
    const QString username = m_username->text();
    QString temporary = m_temporary->text();
    QString admin = m_admin->text();
    // Emptied while the request runs: every attempt needs the passwords typed again.
    wipeSecrets();
    Submit submit = m_submit;
    // Mutable because the passwords are moved out, which makes this good for a single call. It
    // holds its own copy of the submit function and uses nothing of the dialog.
    std::function<QCoro::Task<>()> write = [submit, name, username, temporary, admin]() mutable {
        return submit(name, username, std::move(temporary), std::move(admin));
    };
    const QString wrongPassword = QStringLiteral("Mật khẩu xác thực không đúng hoặc phiên đã thay đổi.");
    co_await run(std::move(write), wrongPassword);
}

} // namespace vudar
