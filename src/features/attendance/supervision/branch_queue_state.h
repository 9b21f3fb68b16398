#pragma once

// The branch director's approval queue: the entry tile of the attendance page and the queue page
// with its decision flow. Both belong to one sign-in session and one review branch; once either
// changes the page stops acting for good.

#include "core/attendance/branch_attendance_queue.h"
#include "features/attendance/supervision/branch_queue_models.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

struct BranchQueueKey {
    AuthSessionPtr session;
    bool operator==(const BranchQueueKey &other) const { return session == other.session; }
};

inline size_t qHash(const BranchQueueKey &key, size_t seed = 0) noexcept
{
    return ::qHash(quintptr(key.session.get()), seed);
}

// The session a view was opened for is still the signed-in one, and it has a queue.
bool isSameQueueOwner(const AuthSessionPtr &opened, const AuthSessionPtr &current);

namespace build {
QCoro::Task<std::optional<BranchAttendanceQueue>> availableBranchQueue(rt::Ref ref, BranchQueueKey key);
}

// The first pending page of the session's queue; nothing for another owner or offline.
inline const auto availableBranchQueueProvider
    = rt::FutureProvider<std::optional<BranchAttendanceQueue>>::family<BranchQueueKey>(build::availableBranchQueue)
          .autoDispose();

// The tile under the attendance page's branch tools.
class BranchQueueEntryState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)

public:
    explicit BranchQueueEntryState(QObject *parent = nullptr) : ScreenState(Life{OnNewContainer::Restart}, parent) {}

    bool shown() const { return m_shown; }
    bool failed() const { return m_failed; }
    QString title() const { return m_title; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void recheck();
    QCoro::Task<> openNow();

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;

    AuthSessionPtr m_session;
    bool m_shown = false;
    bool m_failed = false;
    QString m_title;
    qint64 m_branchId = 0;
    std::optional<qint64> m_reviewBranch;
};

// What the decision dialog shows; the form goes as soon as the request stops being current.
class BranchDecisionFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the branch queue")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString userName READ userName CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(bool formShown READ formShown NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)

public:
    BranchDecisionFlow(QString title, QString userName, QString summary, std::function<bool()> stillCurrent,
                       QObject *parent);

    QString title() const { return m_title; }
    QString userName() const { return m_userName; }
    QString summary() const { return m_summary; }
    bool formShown() const { return m_formShown; }
    QString notice() const;
    QString note() const { return m_note; }
    void setNote(const QString &note);

    // The note trimmed, only while the request is still the one shown; else nothing.
    Q_INVOKABLE QVariant confirmation() const;

    // Seen again after any change of connectivity, session or access.
    void update(bool online, bool sameOwner, bool sameRevision);

signals:
    void changed();

private:
    QString m_title;
    QString m_userName;
    QString m_summary;
    std::function<bool()> m_stillCurrent;
    bool m_connectionLost = false;
    bool m_formShown = true;
    QString m_note;
};

class BranchQueueState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The session, the page's branch and the review branch (or null) that the entry captured.
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(qint64 branchId READ branchId WRITE setBranchId NOTIFY changed)
    Q_PROPERTY(QVariant reviewBranch READ reviewBranchValue WRITE setReviewBranchValue NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString closedText READ closedText NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QStringList statusLabels READ statusLabels NOTIFY changed)
    Q_PROPERTY(int statusIndex READ statusIndex NOTIFY changed)
    Q_PROPERTY(bool showHint READ showHint NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool showPager READ showPager NOTIFY changed)
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(bool deciding READ deciding NOTIFY changed)
    Q_PROPERTY(vudar::BranchQueueModel *requests READ requests CONSTANT)

public:
    enum class Body { Closed, Offline, Loading, Failed, Unavailable, List };
    Q_ENUM(Body)

    explicit BranchQueueState(QObject *parent = nullptr);
    ~BranchQueueState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session) { m_session = std::move(session); }
    qint64 branchId() const { return m_branchId; }
    void setBranchId(qint64 id);
    QVariant reviewBranchValue() const;
    void setReviewBranchValue(const QVariant &value);
    void setReviewBranch(std::optional<qint64> branch) { m_reviewBranch = branch; }

    QString title() const;
    Body body() const;
    QString closedText() const;
    QVariant error() const { return m_error; }
    QStringList statusLabels() const;
    int statusIndex() const;
    bool showHint() const;
    QString emptyText() const;
    bool showPager() const;
    int pageNumber() const { return m_pageNumber; }
    bool canGoBack() const { return m_pageNumber > 1 && !m_deciding; }
    bool canGoForward() const { return m_page && m_page->hasMore && !m_deciding; }
    bool deciding() const { return m_deciding; }
    BranchQueueModel *requests() { return &m_requests; }
    BranchAttendanceStatus status() const { return m_status; }
    bool closed() const { return m_closed; }
    bool loading() const { return m_loading; }

    Q_INVOKABLE void selectStatus(int index);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // Pull to refresh and retry: the current page again; nothing while deciding.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openDay(qint64 requestId);
    Q_INVOKABLE void openEvidence(qint64 requestId);
    Q_INVOKABLE void decide(qint64 requestId, bool approve);

    QCoro::Task<> load(int page);
    QCoro::Task<> decideNow(qint64 requestId, bool approve);

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    void starting(rt::ProviderContainer &) override { m_shown = true; }
    void containerGone() override { m_shown = false; }
    AuthSessionPtr currentSession() const;
    std::optional<qint64> currentReviewBranch() const;
    bool online() const;
    qint64 accessRevision() const;
    bool sameOwner() const;
    bool currentRequest(const BranchRequestPtr &request) const;
    void close();
    void clear();
    void applyPage(std::optional<BranchAttendanceQueue> page);
    void showSnackBar(const QString &text) const;
    void updateFlow();

    bool m_shown = false;

    AuthSessionPtr m_session;
    qint64 m_branchId = 0;
    std::optional<qint64> m_reviewBranch;

    BranchAttendanceStatus m_status = BranchAttendanceStatus::pending;
    std::optional<BranchAttendanceQueue> m_page;
    QVariant m_error;
    bool m_loading = true;
    bool m_deciding = false;
    bool m_closed = false;
    int m_pageNumber = 1;
    qint64 m_generation = 0;

    // What the last run saw, to tell a change from the first value.
    bool m_seenConnectivity = false;
    bool m_wasOffline = false;
    std::optional<qint64> m_lastRevision;

    BranchQueueModel m_requests;
    QPointer<BranchDecisionFlow> m_flow;
    qint64 m_flowRevision = 0;
    QPointer<QObject> m_retired;
};

} // namespace vudar
