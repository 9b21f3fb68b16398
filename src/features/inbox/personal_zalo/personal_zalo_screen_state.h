#pragma once

#include "core/network/api_failure.h"
#include "core/network/realtime_client.h"
#include "core/repositories/personal_zalo_repository.h"
#include "features/inbox/personal_zalo/personal_zalo_list_model.h"
#include "runtime/app_lifecycle.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::inbox {

// A read-only page of the personal Zalo threads assigned to the user: the thread list, or one
// thread's messages. It works only while the personal Zalo principal is the one it was opened
// for, keeps itself current by replaying change events from a cursor (every 30 s, on realtime
// notices, on reconnect, on return to the foreground and from a thread), subscribes the realtime
// connection while it is on top, and drops everything the moment the principal or the right changes.
class PersonalZaloScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString principal READ principal WRITE setPrincipal NOTIFY principalChanged REQUIRED)
    // Empty for the thread list.
    Q_PROPERTY(QString threadId READ threadId WRITE setThreadId NOTIFY threadIdChanged)
    Q_PROPERTY(vudar::inbox::PersonalZaloListModel *items READ items CONSTANT)

    Q_PROPERTY(bool allowed READ allowed NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int errorStatus READ errorStatus NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY stateChanged)

public:
    static constexpr std::chrono::seconds replayInterval{30};
    static inline const QString listRoute = QStringLiteral("/inbox/zalo-personal");

    explicit PersonalZaloScreenState(QObject *parent = nullptr);
    ~PersonalZaloScreenState() override;

    QString principal() const { return m_principal; }
    void setPrincipal(const QString &principal);
    QString threadId() const { return m_threadId; }
    void setThreadId(const QString &threadId);
    PersonalZaloListModel *items() { return &m_items; }

    bool allowed() const;
    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loadToken.has_value(); }
    QString title() const;
    QString caption() const;
    bool failed() const { return m_failure.has_value(); }
    QString errorText() const { return m_failure ? m_failure->message() : QString(); }
    int errorStatus() const { return m_failure ? m_failure->statusCode().value_or(0) : 0; }
    bool empty() const { return m_items.rowCount() == 0; }
    QString emptyText() const;
    bool hasMore() const { return m_nextCursor.has_value(); }
    bool subscribed() const { return bool(m_subscribedClient); }

    // The sync button, the retry, the pull: a first-page load.
    Q_INVOKABLE void sync();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void openThread(const QString &id);
    // What the 30 s timer, notices, reconnects and resumes run.
    Q_INVOKABLE void replay();

signals:
    void principalChanged();
    void threadIdChanged();
    void stateChanged();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    void foregroundChanged(bool resumed) override;
    bool visible() const;
    void syncSubscription();
    void discard();
    void report(const ApiFailure &failure, bool refreshCapabilities);
    void scheduleReplayTimer();
    std::optional<PersonalZaloRepository> repository() const;

    static QCoro::Task<bool> load(QPointer<PersonalZaloScreenState> self, bool more);
    static QCoro::Task<> replayNow(QPointer<PersonalZaloScreenState> self);
    static QCoro::Task<> openThreadNow(QPointer<PersonalZaloScreenState> self, QString id);

    QString m_principal;
    QString m_threadId;
    PersonalZaloListModel m_items;
    std::shared_ptr<rt::Clock> m_clock;
    rt::ClockTimer m_timer;
    QMetaObject::Connection m_routeWatch;
    bool m_loaded = false;
    std::optional<QString> m_livePrincipal;
    std::optional<quint64> m_loadToken;
    std::optional<quint64> m_replayToken;
    quint64 m_nextToken = 0;
    std::optional<QString> m_replayCursor;
    std::optional<QString> m_nextCursor;
    std::optional<ApiFailure> m_failure;
    std::optional<PersonalZaloThread> m_thread;
    std::optional<bool> m_online;
    std::shared_ptr<RealtimeClient> m_subscribedClient;
};

} // namespace vudar::inbox
