#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/auth_session.h"
#include "features/account/assignment_models.h"
#include "runtime/broadcast.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
class ProviderContainer;
struct Route;
} // namespace vudar::rt

namespace vudar {

class LeadDistributionRealtime;

// Who receives the new conversations of one Fanpage: automatic distribution on or off, the mode,
// the chosen staff, and the recent assignments. Bound to the sign-in it was opened with; a
// director's settings to the branch of their branch CRM scope. While a page is open and the
// window is in the foreground it holds the page's distribution channel and reloads quietly when
// another device changes the settings; edits in progress are never overwritten by that.
class AssignmentSettingsState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(bool director READ director CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool quietLoading READ quietLoading NOTIFY changed)
    Q_PROPERTY(QVariant loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(QStringList modeLabels READ modeLabels CONSTANT)
    Q_PROPERTY(QString selectedPage READ selectedPage NOTIFY changed)
    Q_PROPERTY(int selectedPageIndex READ selectedPageIndex NOTIFY changed)
    Q_PROPERTY(bool hasPages READ hasPages NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(bool changedElsewhere READ changedElsewhere NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(int staffCount READ staffCount NOTIFY changed)
    Q_PROPERTY(QString staffSummary READ staffSummary NOTIFY changed)
    Q_PROPERTY(bool hasSelectableStaff READ hasSelectableStaff NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(vudar::AgentListModel *staff READ staff CONSTANT)
    Q_PROPERTY(vudar::HistoryListModel *history READ history CONSTANT)
    Q_PROPERTY(vudar::PageListModel *pages READ pages CONSTANT)
    // The chosen page's reply permissions may be opened: its branch grants a page-staff authority.
    Q_PROPERTY(bool pageStaffShown READ pageStaffShown NOTIFY changed)
    // Not while a save runs or edits are unsaved: the permissions screen is opened over settings
    // that match the server's.
    Q_PROPERTY(bool pageStaffEnabled READ pageStaffEnabled NOTIFY changed)

public:
    static const QStringList modes;
    static inline const QString lockedText = QStringLiteral("Chưa có quyền quản lý phân phối.");

    explicit AssignmentSettingsState(QObject *parent = nullptr);
    ~AssignmentSettingsState() override;

    bool allowed() const;
    bool director() const { return m_director; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool quietLoading() const { return m_quietLoading; }
    QVariant loadError() const { return m_loadError; }
    bool active() const { return m_active; }
    QString mode() const { return m_mode; }
    int modeIndex() const { return int(modes.indexOf(m_mode)); }
    QStringList modeLabels() const;
    QString selectedPage() const { return m_selectedPage.value_or(QString()); }
    int selectedPageIndex() const { return m_selectedPage ? m_pages.indexOf(*m_selectedPage) : -1; }
    bool hasPages() const { return m_pages.rowCount() > 0; }
    bool dirty() const { return m_dirty; }
    bool changedElsewhere() const { return m_changedElsewhere; }
    bool live() const;
    bool hasLiveChannel() const { return m_live != nullptr; }
    int selectedCount() const { return int(m_selection.size()); }
    int staffCount() const { return int(m_staff.entries().size()); }
    QString staffSummary() const;
    bool hasSelectableStaff() const { return !selectableIds().isEmpty(); }
    bool allSelected() const;
    const QSet<QString> &selection() const { return m_selection; }
    AgentListModel *staff() { return &m_staff; }
    HistoryListModel *history() { return &m_history; }
    PageListModel *pages() { return &m_pages; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void choosePage(const QString &pageId);
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void chooseMode(int index);
    Q_INVOKABLE void setSelected(const QString &userId, bool selected);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void save();
    Q_INVOKABLE void openPageStaff();
    bool pageStaffShown() const { return m_selectedPage && m_authority && m_authority->branchId == m_authorityBranch; }
    bool pageStaffEnabled() const { return pageStaffShown() && !m_saving && !m_dirty; }

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &container) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    std::optional<qint64> branch() const;
    bool current(quint64 generation, std::optional<qint64> branch) const;
    QSet<QString> selectableIds() const;
    void load(bool quiet);
    void apply(const boost::json::object &answer);
    void applyPages(const boost::json::object &answer, std::optional<qint64> branch, std::optional<QString> page);
    void startLive();
    void closeLive();
    void refreshFromSocket();
    void updateSelection(QSet<QString> selection);
    void resetForScope();
    void foregroundChanged(bool foreground) override;
    void showSnackBar(const QString &text) const;
    std::optional<qint64> selectedPageBranch() const;
    void followAuthority();

    static QCoro::Task<> loadNow(QPointer<AssignmentSettingsState> self, bool quiet);
    static QCoro::Task<> saveNow(QPointer<AssignmentSettingsState> self);
    // The permissions screen of the chosen page; once it closes the settings are read again, unless
    // they were edited meanwhile or another page was chosen.
    static QCoro::Task<> pageStaffNow(QPointer<AssignmentSettingsState> self, rt::Route route);

    AuthSessionPtr m_captured;
    QString m_capturedRoleCode;
    bool m_director = false;
    // What the last run of the watcher saw.
    std::optional<BranchCrmScope> m_scope;
    bool m_scopeSeen = false;
    bool m_access = false;

    bool m_loading = true;
    bool m_saving = false;
    bool m_quietLoading = false;
    QVariant m_loadError;
    bool m_active = false;
    QString m_mode = QStringLiteral("online_only");
    AgentListModel m_staff;
    HistoryListModel m_history;
    PageListModel m_pages;
    QSet<QString> m_selection;
    std::optional<QString> m_selectedPage;
    quint64 m_generation = 0;
    bool m_dirty = false;
    bool m_foreground = true;
    bool m_changedElsewhere = false;
    bool m_changePending = false;
    // A refresh asked for while a save was in flight, run once its outcome is shown.
    bool m_reloadAfterSave = false;
    std::unique_ptr<LeadDistributionRealtime> m_live;
    // The page-staff authority of the chosen page's branch, watched while that branch stays.
    std::unique_ptr<rt::ProviderWatcher> m_authorityWatcher;
    std::optional<qint64> m_authorityBranch;
    std::optional<BranchCrmScope> m_authority;
};

} // namespace vudar
