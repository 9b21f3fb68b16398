#pragma once

// What the branch directory and a branch's director accounts share: a paged, searched list bound
// for good to the administrator, the role code, the additional branch and the access revision it
// opened with, and the dialog that sends one write re-authenticated with the administrator's own
// password.

#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "runtime/async_value.h"
#include "runtime/cancel_token.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class BranchScreenState : public ScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    // Moves with every page shown or dropped; a row's action passes it back.
    Q_PROPERTY(quint64 pageSerial READ pageSerial NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds searchDelay{250};

    enum class Body { Closed, Offline, Failed, Loading, Empty, List };
    Q_ENUM(Body)
    // The screen's own notices.
    struct Texts {
        QString closed;
        QString offline;
        QString empty;
        QString emptyIcon;
        // An invalid answer of a kind no reader names.
        QString invalid;
        // Offline is told before lost rights.
        bool offlineFirst = false;
    };

    ~BranchScreenState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value) { setSession(value.value<AuthSessionPtr>()); }
    void setSession(AuthSessionPtr session);
    const AuthSessionPtr &owner() const { return m_owner; }

    bool refreshEnabled() const { return current(); }
    const QString &searchText() const { return m_search; }
    bool closed() const { return m_closed; }
    // Shown, in scope and not known offline, read now.
    bool current() const;

    Body body() const;
    QString message() const;
    QString icon() const;
    bool pagerShown() const;
    QString pageText() const;
    bool previousEnabled() const;
    bool nextEnabled() const;
    quint64 pageSerial() const { return m_pageSerial; }

    // Every keystroke: the list drops what it shows and loads page 1 once typing pauses.
    Q_INVOKABLE void setSearch(const QString &text);
    Q_INVOKABLE void refresh() { loadPage(shownPageNumber()); }
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();

signals:
    void changed();

protected:
    // The loaded page as the pager and the body see it.
    struct Shown {
        qint64 page = 1;
        qint64 totalPages = 1;
        bool empty = true;
    };

    // `settledOnly`: a session that is loading or failed counts as none.
    BranchScreenState(bool settledOnly, Texts texts, QObject *parent = nullptr);

    virtual void loadPage(qint64 page) = 0;
    virtual void dropPage() = 0;
    // None while no page is loaded.
    virtual std::optional<Shown> shown() const = 0;
    qint64 shownPageNumber() const { return shown() ? shown()->page : 1; }
    template <class Page>
    static std::optional<Shown> shownOf(const std::optional<Page> &page)
    {
        return page ? std::optional<Shown>(Shown{page->page, page->totalPages, page->items.isEmpty()}) : std::nullopt;
    }

    // One read into `slot`: the page asked, or the last one when it no longer exists; a failure
    // is kept, and one that denies access closes the screen.
    template <class Page>
    QCoro::Task<> loadInto(qint64 page, std::function<QCoro::Task<Page>(rt::CancelToken)> fetch, std::optional<Page> &slot)
    {
        if (!current())
            co_return;
        const rt::CancelToken token = beginRead();
        emit changed();
        QPointer<BranchScreenState> self(this);
        std::optional<ApiFailure> failure;
        try {
            Page answer = co_await fetch(token);
            if (!self || !self->readCurrent(token))
                co_return;
            if (answer.totalPages < page) {
                self->loadPage(answer.totalPages);
                co_return;
            }
            slot = std::move(answer);
            ++self->m_pageSerial;
        } catch (const rt::CancelledException &) {
            co_return;
        } catch (const ApiFailure &e) {
            failure = e;
        } catch (...) {
            failure = ApiFailure(m_texts.invalid);
        }
        if (!self || !self->readCurrent(token))
            co_return;
        if (failure)
            self->keepFailure(*failure);
        emit self->changed();
    }
    void keepFailure(const ApiFailure &failure);
    // One write from the list: sent only while `before` holds; an access refusal closes the list
    // for good and makes every management screen re-check its access; a write confirmed once
    // `after` no longer holds is reported as such.
    static QCoro::Task<> sendWrite(QPointer<BranchScreenState> self, std::function<bool()> before, std::function<bool()> after,
                                   std::function<QCoro::Task<>()> write, std::shared_ptr<bool> attempted);

    void starting(rt::ProviderContainer &c) override;
    void started() override { loadPage(1); }
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

    bool allowedFor(const AuthSessionPtr &session, qint64 revision, const std::optional<qint64> &branch) const;
    AuthSessionPtr sessionIn(const rt::AsyncValue<AuthSessionPtr> &state) const;
    // For good: cancels the read, drops the page and refuses every action from now on.
    void close();
    void cancelRead();
    // A new read's token, the one still current after each await.
    rt::CancelToken beginRead();
    bool readCurrent(const rt::CancelToken &token) const { return current() && m_cancel == token; }
    // An access-denied write: closed, and every other management screen re-checks its access.
    void closeAndInvalidate();
    void showSnackBar(const QString &text);
    QCoro::Task<QVariant> showDialog(QObject *dialog, const char *view, const QString &name);

    bool m_allowedNow = true;
    bool m_online = true;
    std::optional<QString> m_failure;
    quint64 m_pageSerial = 0;

private:
    Texts m_texts;
    bool m_settledOnly;
    AuthSessionPtr m_owner;
    qint64 m_revision = 0;
    std::optional<qint64> m_openedBranch;
    bool m_mounted = false;
    bool m_closed = false;
    std::optional<bool> m_lastOffline;
    std::optional<rt::CancelToken> m_cancel;
    QTimer m_debounce;
    QString m_search;
};

// A dialog of one re-authenticated write. It watches the session, the access revision and
// connectivity; once its guard fails it only offers to close, and no password typed stays.
class BranchWriteDialogState : public ScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static inline const QString changedTitle = QStringLiteral("Quyền hoặc kết nối đã thay đổi.");

    ~BranchWriteDialogState() override;

    void start(rt::Navigator *navigator, rt::RouteId route);
    void stop();

    bool allowed() const { return m_allowed; }
    bool busy() const { return m_busy; }
    bool blocked() const { return m_blocked; }
    bool editable() const { return !m_busy && !m_blocked; }
    const QString &error() const { return m_error; }
    // Closed with this once the dialog went; none while it is open.
    const std::optional<QVariant> &result() const { return m_result; }

    // "Hủy".
    Q_INVOKABLE void cancel();
    // "Đóng" of the changed-rights alert: closes without a result.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void submit() { send(); }
    virtual QCoro::Task<> send() = 0;

signals:
    void changed();

protected:
    BranchWriteDialogState(rt::ContainerHandle *handle, std::function<bool()> guard, QObject *parent = nullptr);

    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override { m_shown = false; }
    virtual void wipeSecrets() = 0;
    bool ready() const { return m_shown && !m_busy && !m_blocked && m_allowed; }
    // Busy while `write` runs; closes with true once it is confirmed. A refusal the user can mend
    // by typing again (401, 422, 428, 429) leaves the dialog open, any other blocks it.
    QCoro::Task<> run(std::function<QCoro::Task<>()> write, QString wrongPassword);
    void close(QVariant result);

private:
    std::function<bool()> m_guard;
    bool m_shown = false;
    bool m_allowed = false;
    bool m_busy = false;
    bool m_blocked = false;
    QString m_error;
    std::optional<QVariant> m_result;
    QPointer<rt::Navigator> m_navigator;
    rt::RouteId m_route = 0;
};

} // namespace vudar
