#pragma once

// "Quản lý chi nhánh": the company's branches, 20 a page, searched by the server, and the writes
// the top administrator confirms with the own password: add, rename, lock and reopen. In its
// chooser form the same list picks the target branch of a director's move and hands it back as
// the page's result.

#include "core/organization/branch_directory.h"
#include "features/management/organization/branch_screen_state.h"
#include "shared/widgets/controls/form_field.h"

#include <QMetaType>

namespace vudar {

// The directory as the chooser of the target branch of a move away from `sourceBranchId`; its
// result is the chosen DirectoryBranch, or nothing.
rt::Route branchChooserRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, qint64 sourceBranchId);

class BranchNameEditorState;

class BranchDirectoryState : public BranchScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool directorsEnabled READ directorsEnabled WRITE setDirectorsEnabled NOTIFY changed)
    Q_PROPERTY(QVariant transferSourceBranchId READ transferSourceValue WRITE setTransferSourceValue NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool addShown READ addShown NOTIFY changed)

public:

    explicit BranchDirectoryState(QObject *parent = nullptr);

    bool directorsEnabled() const { return m_directorsEnabled; }
    void setDirectorsEnabled(bool enabled);
    QVariant transferSourceValue() const { return m_source ? QVariant(*m_source) : QVariant(); }
    void setTransferSourceValue(const QVariant &value);
    bool chooser() const { return m_source.has_value(); }

    QString title() const;
    QVariantList rows() const;
    bool addShown() const { return !chooser() && m_page && m_page->canCreate; }
    const std::optional<BranchDirectoryPage> &page() const { return m_page; }
    // The dialog open now, for the tests and the gallery.
    BranchNameEditorState *editor() const { return m_editor; }
    // What the chooser handed back.
    const std::optional<DirectoryBranch> &chosen() const { return m_chosen; }

    Q_INVOKABLE void add(quint64 serial);
    Q_INVOKABLE void rename(int index, quint64 serial);
    Q_INVOKABLE void changeStatus(int index, quint64 serial);
    Q_INVOKABLE void openDirectors(int index, quint64 serial);
    Q_INVOKABLE void choose(int index, quint64 serial);

    QCoro::Task<> load(qint64 page = 1);
    QCoro::Task<> edit(quint64 serial, std::optional<DirectoryBranch> branch = std::nullopt, bool changeStatus = false);

protected:
    void loadPage(qint64 page) override { load(page); }
    void dropPage() override;
    std::optional<Shown> shown() const override { return shownOf(m_page); }

private:
    std::optional<DirectoryBranch> rowBranch(int index, quint64 serial) const;
    bool selectable(const DirectoryBranch &branch) const { return branch.active && branch.id != m_source; }

    bool m_directorsEnabled = false;
    std::optional<qint64> m_source;
    std::optional<BranchDirectoryPage> m_page;
    std::optional<DirectoryBranch> m_chosen;
    QPointer<BranchNameEditorState> m_editor;
};

// "Thêm chi nhánh", "Đổi tên chi nhánh", "Khóa chi nhánh?" or "Mở lại chi nhánh?".
class BranchNameEditorState : public BranchWriteDialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the branch directory")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool statusChange READ statusChange CONSTANT)
    Q_PROPERTY(QString branchName READ branchName CONSTANT)
    Q_PROPERTY(QString statusNote READ statusNote CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *name READ name CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *password READ password CONSTANT)

public:
    // Given the trimmed name and the password; completes once the ERP confirmed the write.
    using Submit = std::function<QCoro::Task<>(QString name, QString password)>;

    BranchNameEditorState(rt::ContainerHandle *handle, std::optional<DirectoryBranch> branch, bool changeStatus, Submit submit,
                          std::function<bool()> guard, QObject *parent = nullptr);

    QString title() const;
    bool statusChange() const { return m_changeStatus && m_branch; }
    QString branchName() const { return m_branch ? m_branch->name : QString(); }
    QString statusNote() const;
    QString confirmText() const;
    widgets::FormField *name() const { return m_name; }
    widgets::FormField *password() const { return m_password; }

    QCoro::Task<> send() override;

private:
    void wipeSecrets() override { m_password->clear(); }

    std::optional<DirectoryBranch> m_branch;
    bool m_changeStatus;
    Submit m_submit;
    widgets::FormField *m_name;
    widgets::FormField *m_password;
};

} // namespace vudar

Q_DECLARE_METATYPE(vudar::DirectoryBranch)
