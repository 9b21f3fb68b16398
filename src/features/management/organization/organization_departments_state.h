#pragma once

// "Phòng ban" and "Phòng ban dùng chung": the departments of one branch, or those the whole
// company shares, 20 a page, searched, added, edited and switched off and on. The screen serves
// the session and the access revision it opened with; once either moved, or access was refused,
// it is closed for good. Its dialogs stop offering their action as soon as the rights or the
// connection change under them.

#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "core/organization/organization_departments.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vudar {

class ManagementOrganizationState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY inputsChanged)
    Q_PROPERTY(bool sharedScope READ sharedScope WRITE setSharedScope NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList branchOptions READ branchOptions NOTIFY changed)
    Q_PROPERTY(int branchIndex READ branchIndex NOTIFY changed)
    Q_PROPERTY(bool branchFieldEnabled READ branchFieldEnabled NOTIFY changed)
    Q_PROPERTY(bool searchShown READ searchShown NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool addShown READ addShown NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)

    Q_PROPERTY(Dialog dialog READ dialog NOTIFY changed)
    Q_PROPERTY(bool dialogAllowed READ dialogAllowed NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY changed)
    Q_PROPERTY(QStringList detailLines READ detailLines NOTIFY changed)
    Q_PROPERTY(QString statusName READ statusName NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(CompanyRow companyRow READ companyRow NOTIFY changed)
    Q_PROPERTY(QString companyText READ companyText NOTIFY changed)
    Q_PROPERTY(QStringList companyNames READ companyNames NOTIFY changed)
    Q_PROPERTY(int companyIndex READ companyIndex NOTIFY changed)
    Q_PROPERTY(QString companyError READ companyError NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *nameField READ nameField NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *orderField READ orderField NOTIFY changed)

public:
    // In the order the screen checks them.
    enum class Body { Closed, Offline, Failed, Loading, NoBranch, Empty, List };
    Q_ENUM(Body)
    enum class Dialog { None, Detail, Editor, Status };
    Q_ENUM(Dialog)
    // The editor's first row: the shared scope's text, a fixed company, or the company choice.
    enum class CompanyRow { Shared, Fixed, Choice };
    Q_ENUM(CompanyRow)

    static constexpr std::chrono::milliseconds searchPause{250};
    static constexpr int maxSearchLength = 120;
    static constexpr int maxNameLength = 120;
    static constexpr int maxOrderDigits = 4;

    explicit ManagementOrganizationState(QObject *parent = nullptr);
    ~ManagementOrganizationState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value) { setSession(value.value<AuthSessionPtr>()); }
    void setSession(AuthSessionPtr session);
    bool sharedScope() const { return m_shared; }
    void setSharedScope(bool shared);
    QString title() const;

    Body body() const;
    QString message() const;
    bool refreshEnabled() const { return m_authorized && m_online && !m_busy; }
    QVariantList branchOptions() const;
    int branchIndex() const;
    bool branchFieldEnabled() const;
    bool searchShown() const { return m_shared || m_selectedBranch.has_value(); }
    const QString &searchText() const { return m_search; }
    // A keystroke: the page is dropped and read again once typing pauses.
    void setSearchText(const QString &text);
    bool busy() const { return m_busy; }
    bool addShown() const;
    bool canEdit() const { return m_page && m_page->canEdit; }
    QVariantList cards() const;
    bool pagerShown() const { return m_page && !m_page->items.isEmpty() && m_page->totalPages > 1; }
    QString pageText() const;
    bool previousEnabled() const { return m_page && !m_busy && m_page->page > 1; }
    bool nextEnabled() const { return m_page && !m_busy && m_page->page < m_page->totalPages; }
    bool closed() const { return m_closed; }
    bool reading() const { return m_cancel.has_value(); }
    const std::optional<ManagementOrganizationPage> &page() const { return m_page; }
    std::optional<qint64> selectedBranch() const { return m_selectedBranch; }

    Dialog dialog() const { return m_dialog; }
    bool dialogAllowed() const;
    QString dialogTitle() const;
    QStringList detailLines() const;
    QString statusName() const { return m_dialogDepartment ? m_dialogDepartment->name : QString(); }
    QString statusLabel() const;
    CompanyRow companyRow() const;
    QString companyText() const;
    QStringList companyNames() const;
    int companyIndex() const;
    const QString &companyError() const { return m_companyError; }
    widgets::FormField *nameField() const { return m_name; }
    widgets::FormField *orderField() const { return m_order; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void chooseBranch(int index);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // The card's read-only detail, its editor, or its switch off or on.
    Q_INVOKABLE void showDetail(int index);
    Q_INVOKABLE void edit(int index);
    Q_INVOKABLE void add();
    Q_INVOKABLE void changeStatus(int index);
    // The open dialog, closed without a result.
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void chooseCompany(int index);
    // "Lưu phòng ban": the checks run, and only when they pass the dialog closes and the save runs.
    Q_INVOKABLE void saveEditor();
    Q_INVOKABLE void confirmStatus();

    QCoro::Task<> load(qint64 page = 1);
    QCoro::Task<> save(quint64 pageSerial, std::optional<ManagementDepartment> department, std::optional<bool> active,
                       std::optional<qint64> company, std::optional<QString> name, std::optional<qint64> order);

signals:
    void inputsChanged();
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

    bool authorized(const AuthSessionPtr &session, qint64 revision) const;
    bool current() const;
    void revoke();
    void cancelRead();
    void wentOffline();
    const ManagementDepartment *cardAt(int index) const;
    bool mayAct() const { return current() && !m_busy && m_page.has_value(); }
    void openDialog(Dialog dialog, std::optional<ManagementDepartment> department);
    void showSnackBar(const QString &text);
    // A fresh pair for each opening of the editor, so no check of an earlier one shows.
    void makeFields();

    AuthSessionPtr m_owner;
    bool m_shared = false;
    bool m_shown = false;
    std::shared_ptr<rt::Clock> m_clock;
    qint64 m_revision = 0;
    bool m_authorized = true;
    bool m_online = true;
    std::optional<bool> m_connectivity;
    QString m_search;
    std::optional<ManagementOrganizationPage> m_page;
    quint64 m_pageSerial = 0;
    QList<ManagementIdName> m_branches;
    std::optional<ApiFailure> m_failure;
    std::optional<rt::CancelToken> m_cancel;
    rt::ClockTimer m_searchDebounce;
    std::optional<qint64> m_selectedBranch;
    bool m_closed = false;
    bool m_busy = false;

    Dialog m_dialog = Dialog::None;
    quint64 m_dialogSerial = 0;
    std::optional<ManagementDepartment> m_dialogDepartment;
    widgets::FormField *m_name = nullptr;
    widgets::FormField *m_order = nullptr;
    std::optional<qint64> m_company;
    QString m_companyError;
};

} // namespace vudar
