/*
 * Declares the state behind the archive page, with one changed signal for all its properties.
 * Session and scope are given before the page starts watching; started() then loads page 1. What
 * the view shows is worked out on each call from m_page, m_failure, m_confirm and the providers,
 * so there is no separate view state to keep in step. A restore takes two calls from the view,
 * restore(row) and then answerRestore.
 */
#pragma once

// The archived customers within the grant the customers list gave: a search, twenty a page, and a
// restore after a confirmation. The page belongs to the access revision, session and scope it was
// opened under: any move of the revision, a change of account or a denial ends it for good.

#include "core/management/erp_management_api.h"
#include "core/management/management_customer_records.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "runtime/navigator.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace vudar {

class CustomerArchiveState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // The grant's branch, or null for a company-wide one.
    Q_PROPERTY(QVariant scopeBranch READ scopeBranchValue WRITE setScopeBranchValue NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(Results results READ results NOTIFY changed)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)
    Q_PROPERTY(bool restoring READ restoring NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY changed)
    Q_PROPERTY(bool confirmAllowed READ confirmAllowed NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)

public:
    // Results matters only under Content; the other two replace the list altogether.
    enum class Body { ScopeLost, Offline, Content };
    Q_ENUM(Body)
    enum class Results { Failed, Loading, Empty, Rows };
    Q_ENUM(Results)

    static constexpr int maxSearchLength = 120;
    // Each change of the text starts the pause anew: changes at 0, 100 and 200 ms lead to one read
    // at 480 ms.
    static constexpr std::chrono::milliseconds searchPause{280};

    explicit CustomerArchiveState(QObject *parent = nullptr);
    ~CustomerArchiveState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    // Unlike setSessionValue this neither checks watching() nor emits changed, so call it, like
    // setScope, before the page starts.
    void setSession(AuthSessionPtr session) { m_session = std::move(session); }
    QVariant scopeBranchValue() const;
    void setScopeBranchValue(const QVariant &value);
    void setScope(CustomerArchiveScope scope) { m_scope = scope; }

    Body body() const;
    Results results() const;
    QString failureMessage() const { return m_failure ? m_failure->message() : QString(); }
    bool restoring() const { return m_restoring; }
    QVariantList rows() const;
    bool pagerShown() const { return m_page && m_page->totalPages > 1; }
    QString pageText() const;
    // On page 2 of 3 both directions are open, on page 3 only this one. Both close during a
    // restore, as a page turn would drop the list it was confirmed on.
    bool previousEnabled() const { return m_page && !m_restoring && m_page->page > 1; }
    bool nextEnabled() const { return m_page && !m_restoring && m_page->page < m_page->totalPages; }
    bool confirmOpen() const { return m_confirm.has_value(); }
    bool confirmAllowed() const;
    QString confirmText() const;
    const std::optional<ManagementCustomerArchivePage> &page() const { return m_page; }
    bool scopeLost() const { return m_scopeLost; }

    Q_INVOKABLE void setSearchText(const QString &text);
    // Starts again at page 1, whichever page failed, with the same search text.
    Q_INVOKABLE void retry() { load(1); }
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // Opens the confirmation for the row's customer.
    Q_INVOKABLE void restore(int row);
    // To be called for a refusal too: until m_confirm is emptied, restore() ignores further taps.
    Q_INVOKABLE void answerRestore(bool confirmed);

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override { load(1); }
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;

    bool hasScope(const AuthSessionPtr &session, qint64 revision) const;
    bool isCurrent() const;
    bool knownOfflineNow() const;
    qint64 readRevision() const;
    void cancelRead();
    void load(qint64 page);
    QCoro::Task<> read(qint64 page);
    QCoro::Task<> runRestore(ManagementCustomerArchivePage page, ManagementArchivedCustomer customer);
    void showSnackBar(const QString &text);

    AuthSessionPtr m_session;
    CustomerArchiveScope m_scope;
    bool m_shown = false;
    // Null until starting() has run.
    std::shared_ptr<rt::Clock> m_clock;

    // The revision the page was opened under, not the current one.
    qint64 m_revision = 0;
    // Set while a read runs, and also the mark by which a read knows that it is still the newest.
    std::optional<rt::CancelToken> m_readToken;
    rt::ClockTimer m_searchDebounce;
    // Never set together with m_failure: read clears both and then sets one. Neither being set
    // shows as Loading.
    std::optional<ManagementCustomerArchivePage> m_page;
    std::optional<ApiFailure> m_failure;
    bool m_scopeLost = false;
    bool m_restoring = false;
    QString m_query;
    // Empty until the first rebuild, which tells the starting state from a real change.
    std::optional<bool> m_lastOffline;

    // Keeps the whole page as it was when the dialog opened: answerRestore compares it with the
    // list on screen, and the restore call is given it too.
    struct Confirm {
        ManagementCustomerArchivePage page;
        ManagementArchivedCustomer customer;
    };
    std::optional<Confirm> m_confirm;
};

// The archive page the customers list opens for the grant its page gave.
rt::Route customerArchiveRoute(rt::ContainerHandle *container, AuthSessionPtr session, CustomerArchiveScope scope);

} // namespace vudar
