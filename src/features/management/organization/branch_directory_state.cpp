/*
 * Runs the paged branch list in its two forms, the directory with its writes and the chooser of a
 * target branch, together with the dialog that confirms one write. Which form is shown follows
 * from the transfer source id, which the route passes in as a property. A loaded page carries a
 * serial; the row actions hand that serial back and are ignored once dropPage has moved it on.
 * Writes go through edit, which opens the dialog, gives it a closure that calls the ERP, and
 * afterwards reloads the list if a write was attempted.
 */
#include "features/management/organization/branch_directory_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "features/management/management_pages.h"
#include "features/management/organization/branch_directors_state.h"
#include "features/management/organization/organization_routes.h"

namespace vudar {

namespace {

// Both forms share one QML page, and `source` alone decides between them: an empty QVariant
// reaches setTransferSourceValue and leaves the directory, an id turns the page into the chooser.
// The route names differ too, so the two can be told apart when the chooser lies above a
// directory.
rt::Route directoryRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, bool directorsEnabled,
                         std::optional<qint64> source)
{
    return rt::Route::page(managementViewUrl("BranchDirectoryPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("directorsEnabled"), directorsEnabled},
                            {QStringLiteral("transferSourceBranchId"), source ? QVariant(*source) : QVariant()}},
                           source ? QStringLiteral("management/configuration/branches/target")
                                  : QStringLiteral("management/configuration/branches"));
}

} // namespace

rt::Route branchDirectoryRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, bool directorsEnabled)
{
    return directoryRoute(container, session, directorsEnabled, std::nullopt);
}

// The directors' button is switched off here because choosing a target must not lead into another
// branch's accounts; openDirectors refuses in this form as well.
rt::Route branchChooserRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, qint64 sourceBranchId)
{
    return directoryRoute(container, session, false, sourceBranchId);
}

BranchDirectoryState::BranchDirectoryState(QObject *parent)
    : BranchScreenState(true,
                        BranchScreenState::Texts{QStringLiteral("Quyền quản trị đã thay đổi. Hãy mở lại từ Cấu hình công ty."),
                                                   QStringLiteral("Cần kết nối mạng để xem chi nhánh."),
                                                   QStringLiteral("Không có chi nhánh phù hợp."), QStringLiteral("apartment"),
                                                   QStringLiteral("ERP trả về dữ liệu chi nhánh không hợp lệ."), false},
                        parent) {}

// Works as an initial property only: once the state is watching, a new value is ignored without a
// signal.
void BranchDirectoryState::setDirectorsEnabled(bool enabled)
{
    if (watching() || m_directorsEnabled == enabled)
        return;
    m_directorsEnabled = enabled;
    emit changed();
}

// Accepted only before watching starts, so the page cannot turn from directory to chooser under
// loaded rows. An invalid, null or non-numeric value means no source, which is the directory form.
void BranchDirectoryState::setTransferSourceValue(const QVariant &value)
{
    if (watching())
        return;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    m_source = value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

// The serial moves even when there was no page to drop. A tap or an open dialog still holding the
// older number then fails its comparison, so an index can't be applied to rows of a different
// page.
void BranchDirectoryState::dropPage()
{
    if (m_page)
        m_page.reset();
    ++m_pageSerial;
}

QString BranchDirectoryState::title() const
{
    return chooser() ? QStringLiteral("Chọn chi nhánh đích") : QStringLiteral("Quản lý chi nhánh");
}

// The row's keys depend on the form: the chooser gets `selectable`, the directory gets three tips.
// An empty tip means the action isn't allowed on this page, so a locked branch with
// canChangeStatus gives "Mở lại …", and without it gives an empty string.
QVariantList BranchDirectoryState::rows() const
{
    QVariantList out;
    if (!m_page)
        return out;
    for (const DirectoryBranch &b : m_page->items) {
        QVariantMap row{{QStringLiteral("name"), b.name},
                        {QStringLiteral("active"), b.active},
                        {QStringLiteral("subtitle"), b.active ? QStringLiteral("Đang hoạt động") : QStringLiteral("Đang khóa")}};
        if (chooser()) {
            row.insert(QStringLiteral("selectable"), selectable(b));
        } else {
            row.insert(QStringLiteral("directorsTip"), m_directorsEnabled ? QStringLiteral("Giám đốc ") + b.name : QString());
            row.insert(QStringLiteral("renameTip"), m_page->canEdit ? QStringLiteral("Đổi tên ") + b.name : QString());
            row.insert(QStringLiteral("statusTip"), !m_page->canChangeStatus ? QString()
                                                    : b.active                ? QStringLiteral("Khóa ") + b.name
                                                                              : QStringLiteral("Mở lại ") + b.name);
        }
        out.push_back(row);
    }
    return out;
}

QCoro::Task<> BranchDirectoryState::load(qint64 page)
{
    // Without providers there is no API to ask, so loadInto gets an empty fetch and is left to
    // deal with it.
    if (!providers())
        return loadInto<BranchDirectoryPage>(page, {}, m_page);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    const AuthSessionPtr session = owner();
    const QString search = searchText();
    // Captures copies of the session, page number and search text, so the request keeps the values
    // from the moment of the call even if the user types on.
    std::function<QCoro::Task<BranchDirectoryPage>(rt::CancelToken)> fetch = [=](rt::CancelToken token) {
        return api->organizationBranches(session, token, page, search);
    };
    return loadInto<BranchDirectoryPage>(page, std::move(fetch), m_page);
}

// Turns a row index from the view into a branch, by value, so the result survives a page change. A
// stale serial or an index outside the items gives nothing; with 20 items, 20 is already outside.
std::optional<DirectoryBranch> BranchDirectoryState::rowBranch(int index, quint64 serial) const
{
    if (!m_page || serial != m_pageSerial || index < 0 || index >= m_page->items.size())
        return std::nullopt;
    return m_page->items.at(index);
}

// Passes no branch, which edit takes to mean a new one. The serial isn't checked here because edit
// compares it itself.
void BranchDirectoryState::add(quint64 serial)
{
    if (addShown())
        edit(serial);
}

void BranchDirectoryState::rename(int index, quint64 serial)
{
    // A branch found by rowBranch implies a loaded page, which is why m_page can be read at the
    // end of this condition without its own test.
    if (const std::optional<DirectoryBranch> branch = rowBranch(index, serial); branch && !chooser() && m_page->canEdit)
        edit(serial, branch, false);
}

void BranchDirectoryState::changeStatus(int index, quint64 serial)
{
    if (const std::optional<DirectoryBranch> branch = rowBranch(index, serial); branch && !chooser() && m_page->canChangeStatus)
        edit(serial, branch, true);
}

void BranchDirectoryState::openDirectors(int index, quint64 serial)
{
    const std::optional<DirectoryBranch> branch = rowBranch(index, serial);
    if (!branch || chooser() || !m_directorsEnabled || !current())
        return;
    pushManagementPage(this, branchDirectorsRoute(container(), owner(), *branch));
}

void BranchDirectoryState::choose(int index, quint64 serial)
{
    const std::optional<DirectoryBranch> branch = rowBranch(index, serial);
    if (!branch || !chooser() || !selectable(*branch) || !current() || m_chosen)
        return;
    // Set before the route is removed: a second tap then stops at the m_chosen test above, so at
    // most one result is handed back.
    m_chosen = branch;
    emit changed();
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    // Removes this page's own route by id instead of popping the top one, and the chosen branch
    // travels as that route's result.
    if (navigator && route)
        navigator->remove(*route, QVariant::fromValue(*branch));
}

// Opens one dialog for adding (no branch), renaming (a branch) or locking and reopening (a branch
// with changeStatus). The parameters are taken by value because the coroutine stays suspended
// while the dialog is open.
QCoro::Task<> BranchDirectoryState::edit(quint64 serial, std::optional<DirectoryBranch> branch, bool changeStatus)
{
    if (!current() || !m_page || serial != m_pageSerial || m_editor)
        co_return;
    // The write is sent against this copy of the page the user saw, and m_page may be replaced
    // while the dialog is open.
    const BranchDirectoryPage page = *m_page;
    const bool adding = !branch;
    const bool wasActive = branch && branch->active;
    // Shared between this coroutine and the dialog's closure, since the flag is read below after
    // the dialog has closed.
    auto attempted = std::make_shared<bool>(false);
    QPointer<BranchDirectoryState> self(this);
    auto *dialog = new BranchNameEditorState(
        container(), branch, changeStatus,
        [self, serial, page, branch, changeStatus, attempted](QString name, QString password) {
            // The check before sending also wants the same page serial, so a write prepared on a
            // dropped page isn't sent. The check after it leaves the serial out and asks only that
            // the state lives and is still current.
            std::function<bool()> before = [self, serial] { return self && self->current() && self->m_pageSerial == serial; };
            std::function<bool()> after = [self] { return self && self->current(); };
            std::function<QCoro::Task<>()> send = [self, page, branch, changeStatus, name, password]() {
                const ErpManagementApiPtr api = self->providers()->read(managementApiProvider);
                if (changeStatus && branch)
                    return api->setOrganizationBranchActive(self->owner(), !branch->active, *branch, password, page);
                return api->saveOrganizationBranch(self->owner(), password, name, branch, page);
            };
            return sendWrite(self.data(), std::move(before), std::move(after), std::move(send), attempted);
        },
        [self] { return self && self->current(); });
    m_editor = dialog;
    emit changed();
    const QVariant result = co_await showDialog(dialog, "BranchNameEditorDialog.qml",
                                                QStringLiteral("management/configuration/branches/edit"));
    // The screen may have been destroyed while the dialog was open, so members are reached through
    // `self` from here on.
    if (!self)
        co_return;
    self->m_editor.clear();
    emit self->changed();
    if (!self->current())
        co_return;
    if (result == QVariant(true)) {
        self->showSnackBar(!changeStatus || adding ? QStringLiteral("Đã lưu chi nhánh.")
                               : wasActive         ? QStringLiteral("Đã khóa chi nhánh.")
                                                   : QStringLiteral("Đã mở lại chi nhánh."));
    }
    // Depends on the attempt and not on the dialog's result: a write that was tried but not
    // confirmed may still have changed the list. An added branch leads back to page 1, a change to
    // page 3 reloads page 3.
    if (*attempted)
        self->load(adding ? 1 : page.page);
}

BranchNameEditorState::BranchNameEditorState(rt::ContainerHandle *handle, std::optional<DirectoryBranch> branch, bool changeStatus,
                                             Submit submit, std::function<bool()> guard, QObject *parent)
    : BranchWriteDialogState(handle, std::move(guard), parent), m_branch(std::move(branch)), m_changeStatus(changeStatus),
      m_submit(std::move(submit)), m_name(new widgets::FormField(this)), m_password(new widgets::FormField(this))
{
    if (m_branch)
        m_name->setText(m_branch->name);
    const std::optional<QString> current = m_branch ? std::optional<QString>(m_branch->name) : std::nullopt;
    // Compares trimmed text with the present name, so adding a trailing space to it doesn't count
    // as a new name. When adding there is no present name and only validName applies.
    m_name->setValidator([current](const QString &text) -> std::optional<QString> {
        if (!DirectoryBranch::validName(text))
            return QStringLiteral("Nhập tên chi nhánh hợp lệ.");
        if (current && text.trimmed() == *current)
            return QStringLiteral("Nhập tên mới.");
        return std::nullopt;
    });
    m_password->setValidator([](const QString &text) -> std::optional<QString> {
        return text.isEmpty() ? std::optional<QString>(QStringLiteral("Nhập mật khẩu để xác nhận.")) : std::nullopt;
    });
}

// statusChange() holds only with a branch, so m_branch can be read without another test here, in
// statusNote and in confirmText.
QString BranchNameEditorState::title() const
{
    if (statusChange())
        return m_branch->active ? QStringLiteral("Khóa chi nhánh?") : QStringLiteral("Mở lại chi nhánh?");
    return m_branch ? QStringLiteral("Đổi tên chi nhánh") : QStringLiteral("Thêm chi nhánh");
}

QString BranchNameEditorState::statusNote() const
{
    if (!statusChange())
        return {};
    return m_branch->active ? QStringLiteral("Khóa chi nhánh sẽ khóa tài khoản và đăng xuất các Giám đốc được gán.")
                            : QStringLiteral("Mở lại chi nhánh vẫn giữ các tài khoản Giám đốc ở trạng thái khóa.");
}

QString BranchNameEditorState::confirmText() const
{
    if (statusChange())
        return m_branch->active ? QStringLiteral("Khóa chi nhánh") : QStringLiteral("Mở lại chi nhánh");
    return QStringLiteral("Lưu chi nhánh");
}

// Validates, takes the password out of its field and runs the write. An invalid field ends the
// call with the dialog still open.
QCoro::Task<> BranchNameEditorState::send()
{
    if (!ready())
        co_return;
    // A status change has no name to check. The password is validated first in the second
    // expression so that short-circuiting can't skip it, and both fields get to show their errors
    // at once.
    bool valid = statusChange() || m_name->validate();
    valid = m_password->validate() && valid;
    if (!valid)
        co_return;
    // Each attempt needs the password typed again.
    QString password = m_password->text();
    m_password->clear();
    const QString name = statusChange() ? QString() : m_name->text().trimmed();
    Submit submit = m_submit;
    // The password is moved out on the call, so this closure serves one send; a further attempt
    // goes through send() again with a newly typed password.
    std::function<QCoro::Task<>()> write = [submit, name, password]() mutable { return submit(name, std::move(password)); };
    const QString wrongPassword = QStringLiteral("Mật khẩu xác thực không đúng.");
    co_await run(std::move(write), wrongPassword);
}

} // namespace vudar
