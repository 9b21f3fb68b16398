/*
 * Declares the state behind the fanpage permission screen. QML sets the scope and perhaps a first
 * fanpage before the start, then reads two models plus status properties that share the
 * stateChanged() signal. An empty m_page means the fanpage list is the current step, a set one
 * means its staff. The invokable methods check the state and hand over to static coroutines, which
 * report back through the same members.
 */
#pragma once

#include "core/branch_crm/branch_crm_api.h"
#include "features/inbox/fanpage_staff/branch_page_staff_model.h"
#include "runtime/cancel_token.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::inbox {

// "Quyền Fanpage": the fanpages of a branch, then one fanpage's staff in pages of 20 with their
// reply right, granted or revoked one at a time after a confirmation, under the revision shown.
// It works only while the page-staff authority of the branch is its scope and closes for good
// when that changes; every request shares one cancel token, cancelled then and on disposal.
class BranchPageStaffScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap scope READ scopeMap WRITE setScopeMap NOTIFY containerChanged REQUIRED)
    Q_PROPERTY(qint64 initialPageId READ initialPageId WRITE setInitialPageId NOTIFY containerChanged)
    Q_PROPERTY(QString initialPageName READ initialPageName WRITE setInitialPageName NOTIFY containerChanged)
    Q_PROPERTY(vudar::inbox::BranchPageStaffModel *pages READ pages CONSTANT)
    Q_PROPERTY(vudar::inbox::BranchPageStaffModel *staff READ staff CONSTANT)

    Q_PROPERTY(bool closed READ closed NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool pageSelected READ pageSelected NOTIFY stateChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY stateChanged)
    Q_PROPERTY(qint64 pageId READ pageId NOTIFY stateChanged)
    // "loading", "error" or "ready".
    Q_PROPERTY(QString pagesStatus READ pagesStatus NOTIFY stateChanged)
    Q_PROPERTY(QString staffStatus READ staffStatus NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int errorStatus READ errorStatus NOTIFY stateChanged)
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY stateChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY stateChanged)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY stateChanged)
    Q_PROPERTY(int staffGeneration READ staffGeneration NOTIFY stateChanged)

public:
    static constexpr int maxSearchCharacters = 120;
    // Checked on the UTF-8 form, so it can bite before the character limit: 80 letters of three
    // bytes make 240 and pass, while 81 make 243 and are refused.
    static constexpr int maxSearchBytes = 240;

    explicit BranchPageStaffScreenState(QObject *parent = nullptr);
    ~BranchPageStaffScreenState() override;

    QVariantMap scopeMap() const;
    // Ignored once the screen has started.
    void setScopeMap(const QVariantMap &scope);
    qint64 initialPageId() const { return m_initialPageId; }
    // Read once, in starting(); a later write no longer selects a fanpage. The same goes for the
    // name, and both are needed.
    void setInitialPageId(qint64 id) { m_initialPageId = id; }
    QString initialPageName() const { return m_initialPageName; }
    void setInitialPageName(const QString &name) { m_initialPageName = name; }
    // The model is a member of this object, so the pointer is valid only as long as the screen
    // state lives.
    BranchPageStaffModel *pages() { return &m_pages; }
    BranchPageStaffModel *staff() { return &m_staff; }

    bool closed() const { return m_closed; }
    // True while the state is watching, not closed, and the branch's authority equals a scope that
    // is set.
    bool active() const;
    bool busy() const { return m_busy; }
    bool pageSelected() const { return m_page.has_value(); }
    QString pageName() const { return m_page ? m_page->name : QString(); }
    qint64 pageId() const { return m_page ? m_page->id : 0; }
    QString pagesStatus() const { return m_pagesStatus; }
    QString staffStatus() const { return m_staffStatus; }
    QString errorText() const { return m_error ? m_error->message() : QString(); }
    // Gives 0 both without a failure and for a failure that carries no status code.
    int errorStatus() const { return m_error ? m_error->statusCode().value_or(0) : 0; }
    int pageNumber() const { return m_pageNumber; }
    int totalPages() const { return m_totalPages; }
    // The current number counts as well as the total: on page 3 with a total that has shrunk to 1,
    // the pager stays and the user can go back.
    bool pagerShown() const { return m_pageNumber > 1 || m_totalPages > 1; }
    // Handed to the confirmation dialog as the number of the staff load it was opened for.
    int staffGeneration() const { return m_staffGeneration; }
    const QString &search() const { return m_search; }

    Q_INVOKABLE void openPage(int row);
    // "Chọn Fanpage khác".
    Q_INVOKABLE void choosePageAgain();
    Q_INVOKABLE void refreshPages();
    // False when the text is refused as too long (the snack bar is shown).
    Q_INVOKABLE bool submitSearch(const QString &text);
    Q_INVOKABLE void showStaffPage(int number);
    Q_INVOKABLE void changeGrant(int row);

signals:
    void stateChanged();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    void close();
    std::shared_ptr<const BranchCrmApi> api() const;
    void snack(const QString &text);

    // Static with a guarded pointer, because the object may be destroyed while the coroutine
    // waits; a member coroutine would go on with a dangling this.
    static QCoro::Task<> loadPages(QPointer<BranchPageStaffScreenState> self);
    static QCoro::Task<> loadStaff(QPointer<BranchPageStaffScreenState> self, int number);
    static QCoro::Task<> changeGrantNow(QPointer<BranchPageStaffScreenState> self, FanpageIdentity page,
                                        PageStaffMember member, int generation);

    std::optional<BranchCrmScope> m_scope;
    qint64 m_initialPageId = 0;
    QString m_initialPageName;
    BranchPageStaffModel m_pages;
    BranchPageStaffModel m_staff;
    // Never replaced after a cancel, so a closed screen cannot send usable requests again.
    rt::CancelToken m_cancel;
    // Last authority seen by rebuild(); empty until then, which keeps active() false.
    std::optional<BranchCrmScope> m_authority;
    std::optional<FanpageIdentity> m_page;
    // The last failure of either list. A successful load does not clear it, so the two statuses
    // tell whether it applies.
    std::optional<ApiFailure> m_error;
    // Starts as "ready" with no rows, because a screen opened on a given fanpage does not load
    // this list first.
    QString m_pagesStatus = QStringLiteral("ready");
    QString m_staffStatus = QStringLiteral("loading");
    QString m_search;
    int m_pageNumber = 1;
    int m_totalPages = 1;
    // The counters only go up, so the number of an outdated load never becomes current again.
    int m_pagesGeneration = 0;
    int m_staffGeneration = 0;
    bool m_closed = false;
    // Covers the whole grant change, from before the dialog until the reload has been started.
    bool m_busy = false;
    bool m_started = false;
};

} // namespace vudar::inbox
