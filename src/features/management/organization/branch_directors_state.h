#pragma once

// "Giám đốc chi nhánh": the director accounts of one branch, 20 a page, searched by the server,
// and the writes the page's permissions allow (provision, rename, move, lock, unlock), each
// confirmed with the administrator's own password and checked against the answer.

#include "core/organization/branch_directory.h"
#include "features/management/organization/branch_directory_state.h"
#include "features/management/organization/branch_screen_state.h"
#include "shared/widgets/controls/form_field.h"

namespace vudar {

rt::Route branchDirectorsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const DirectoryBranch &branch);

class DirectorEditorState;

class BranchDirectorsState : public BranchScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant branch READ branchValue WRITE setBranchValue NOTIFY changed)
    Q_PROPERTY(QString searchLabel READ searchLabel NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool provisionShown READ provisionShown NOTIFY changed)

public:
    // Completes with the chosen target, or nothing.
    using TargetChooser = std::function<QCoro::Task<std::optional<DirectoryBranch>>()>;

    explicit BranchDirectorsState(QObject *parent = nullptr);

    QVariant branchValue() const { return QVariant::fromValue(m_branch); }
    void setBranchValue(const QVariant &value);
    void setBranch(const DirectoryBranch &branch);
    // The directory's chooser by default.
    void setTargetChooser(TargetChooser chooser) { m_chooser = std::move(chooser); }

    QString searchLabel() const { return QStringLiteral("Tìm Giám đốc · ") + m_branch.name; }
    QVariantList rows() const;
    bool provisionShown() const { return m_page && m_page->allows(BranchDirectorAction::provision); }
    const std::optional<BranchDirectorPage> &page() const { return m_page; }
    DirectorEditorState *editor() const { return m_editor; }

    Q_INVOKABLE void provision(quint64 serial);
    // `action`: the index of the action in the menu's order.
    Q_INVOKABLE void act(int index, int action, quint64 serial);

    QCoro::Task<> load(qint64 page = 1);
    QCoro::Task<> perform(quint64 serial, BranchDirectorAction action, std::optional<BranchDirectorAccount> account);

protected:
    void loadPage(qint64 page) override { load(page); }
    void dropPage() override;
    std::optional<Shown> shown() const override { return shownOf(m_page); }

private:
    struct Write {
        quint64 serial;
        BranchDirectorPage page;
        BranchDirectorAction action;
        std::optional<BranchDirectorAccount> account;
        std::optional<DirectoryBranch> target;
    };
    bool stillAllowed(const Write &w) const;

    DirectoryBranch m_branch;
    TargetChooser m_chooser;
    std::optional<BranchDirectorPage> m_page;
    QPointer<DirectorEditorState> m_editor;
};

// The dialog of one director action.
class DirectorEditorState : public BranchWriteDialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the director accounts")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subject READ subject CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    Q_PROPERTY(bool nameShown READ nameShown CONSTANT)
    Q_PROPERTY(bool provisioning READ provisioning CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *name READ name CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *username READ username CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *temporaryPassword READ temporaryPassword CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *adminPassword READ adminPassword CONSTANT)

public:
    // Given the texts of the display name, the username, the temporary and the admin password,
    // untrimmed; completes once the ERP confirmed the write.
    using Submit = std::function<QCoro::Task<>(QString name, QString username, QString temporaryPassword, QString adminPassword)>;

    DirectorEditorState(rt::ContainerHandle *handle, BranchDirectorAction action, std::optional<BranchDirectorAccount> account,
                        QString branchName, std::optional<DirectoryBranch> target, Submit submit, std::function<bool()> guard,
                        QObject *parent = nullptr);

    QString title() const { return branchDirectorAction::label(m_action); }
    QString subject() const;
    QString note() const;
    bool nameShown() const { return m_action == BranchDirectorAction::provision || m_action == BranchDirectorAction::rename; }
    bool provisioning() const { return m_action == BranchDirectorAction::provision; }
    widgets::FormField *name() const { return m_name; }
    widgets::FormField *username() const { return m_username; }
    widgets::FormField *temporaryPassword() const { return m_temporary; }
    widgets::FormField *adminPassword() const { return m_admin; }

    QCoro::Task<> send() override;

private:
    void wipeSecrets() override;

    BranchDirectorAction m_action;
    std::optional<BranchDirectorAccount> m_account;
    QString m_branchName;
    std::optional<DirectoryBranch> m_target;
    Submit m_submit;
    widgets::FormField *m_name;
    widgets::FormField *m_username;
    widgets::FormField *m_temporary;
    widgets::FormField *m_admin;
};

} // namespace vudar
