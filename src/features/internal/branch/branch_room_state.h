/*
 * Declares the object that a branch room view binds to and fixes how its state is split. Values
 * taken from the watched providers sit beside the draft and the requests in flight, and the inline
 * getters turn them into plain values for QML. One stateChanged signal serves the page,
 * permission, reply and send properties, so a change to a member behind them reaches the view only
 * once that signal goes out. Longer work runs in static coroutines that hold the object through a
 * QPointer, while cancel tokens and serial numbers keep separate runs apart.
 */
#pragma once

#include "core/internal/branch_media.h"
#include "core/internal/branch_room.h"
#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"
#include "features/internal/branch/branch_messages_model.h"
#include "runtime/app_lifecycle.h"
#include "runtime/async_value.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// Lets a scope travel inside a QVariant, which is how the adminScope property receives it and how
// BranchAdminState::roomScope() hands it out. It stands outside the namespace because the macro
// specialises a template of the global namespace.
Q_DECLARE_METATYPE(vudar::BranchRoomScope)

namespace vudar::internal {

// One branch room: the first page and the pages kept beside it, the 30 s poll and the wake-ups
// of its hint channel, read marks, attachments, the composer with its one file and the receipt
// check of a send, and the doors to the branch's tasks. Every step re-reads the scope, the write
// scope and the connectivity at the moment it starts and again before it applies its result.
class BranchRoomState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The scope an administrator chose (from the branch picker); unset for a staff member.
    Q_PROPERTY(QVariant adminScope READ adminScopeValue WRITE setAdminScopeValue NOTIFY adminScopeChanged)
    Q_PROPERTY(vudar::internal::BranchMessagesModel *messages READ messages CONSTANT)

    Q_PROPERTY(bool hasScope READ hasScope NOTIFY stateChanged)
    Q_PROPERTY(bool online READ online NOTIFY stateChanged)
    Q_PROPERTY(bool pageFailed READ pageFailed NOTIFY stateChanged)
    Q_PROPERTY(QVariant failure READ failureValue NOTIFY stateChanged)
    Q_PROPERTY(bool pagePresent READ pagePresent NOTIFY stateChanged)
    // A successfully loaded page (not a failure, not a first load).
    Q_PROPERTY(bool pageLoaded READ pageLoaded NOTIFY stateChanged)
    Q_PROPERTY(bool writable READ writable NOTIFY stateChanged)
    Q_PROPERTY(bool mediaOn READ mediaOn NOTIFY stateChanged)
    Q_PROPERTY(bool tasksOn READ tasksOn NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool openingMedia READ openingMedia NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY stateChanged)
    Q_PROPERTY(bool marking READ marking NOTIFY stateChanged)
    Q_PROPERTY(bool openingCard READ openingCard NOTIFY stateChanged)
    Q_PROPERTY(bool timelineEmpty READ timelineEmpty NOTIFY stateChanged)

    Q_PROPERTY(QString composerText READ composerText NOTIFY composerTextChanged)
    Q_PROPERTY(QString draftName READ draftName NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    // -1 while the upload's size is not known.
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY stateChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY stateChanged)
    Q_PROPERTY(bool replying READ replying NOTIFY stateChanged)
    Q_PROPERTY(QString replyTitle READ replyTitle NOTIFY stateChanged)
    Q_PROPERTY(QString replyText READ replyText NOTIFY stateChanged)
    Q_PROPERTY(QString sendError READ sendError NOTIFY stateChanged)
    // What the composer's field takes, in characters.
    Q_PROPERTY(int maxTextLength READ maxTextLength CONSTANT)

public:
    static constexpr std::chrono::seconds pollInterval{30};
    static constexpr std::chrono::seconds wakeDelay{1};
    static constexpr int maxWakeRetries = 2;
    // A limit in code points differs from one in QString::size(), which counts UTF-16 units: an
    // emoji outside the basic plane is one code point but two units.
    static constexpr qsizetype maxTextCodePoints = 4000;
    static int maxTextLength() { return int(maxTextCodePoints); }

    explicit BranchRoomState(QObject *parent = nullptr);
    ~BranchRoomState() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    QVariant adminScopeValue() const;
    void setAdminScopeValue(const QVariant &value);
    BranchMessagesModel *messages() const { return m_model; }

    bool hasScope() const { return m_scope.has_value(); }
    // An unset m_online counts as online, because an empty optional compares unequal to false. So
    // unset and true both give true, and only a known false gives false. Dereferencing the
    // optional here would be undefined while it is empty.
    bool online() const { return m_online != false; }
    // m_page counts only while m_pageWatched is set. The three page getters test the flag first,
    // so a value left in m_page is not shown as the page of a room that is not being watched.
    bool pageFailed() const { return m_pageWatched && m_page.hasError(); }
    QVariant failureValue() const;
    bool pagePresent() const { return m_pageWatched && m_page.hasValue(); }
    bool pageLoaded() const { return m_pageWatched && m_page.hasData(); }
    bool writable() const { return m_writable; }
    // Unset capabilities read as no media, so the feature stays off until they are known.
    bool mediaOn() const { return m_capabilities && m_capabilities->branchInternalMedia; }
    bool tasksOn() const { return m_tasksOn; }
    QString status() const { return m_status.value_or(QString()); }
    // The presence of the token is itself the busy flag, as in loadingOlder(), marking() and
    // sending(). Each way out of the operation, including failure and cancellation, has to reset
    // the token, or the view stays busy.
    bool openingMedia() const { return m_mediaToken.has_value(); }
    bool hasMore() const;
    bool loadingOlder() const { return m_olderToken.has_value(); }
    bool marking() const { return m_readToken.has_value(); }
    bool openingCard() const { return m_openingCard; }
    // Asks the model and not m_page, so the rows must be in place before stateChanged is emitted.
    // Otherwise a binding keeps the answer of the previous rows.
    bool timelineEmpty() const { return m_model->rowCount() == 0; }

    QString composerText() const { return m_composerText; }
    QString draftName() const { return m_mediaDraft ? m_mediaDraft->name : QString(); }
    bool sending() const { return m_sendToken.has_value(); }
    double uploadProgress() const { return m_uploadProgress.value_or(-1.0); }
    bool picking() const { return m_picking; }
    bool replying() const { return m_replyTo.has_value(); }
    QString replyTitle() const { return m_replyTo ? QStringLiteral("Trả lời ") + m_replyTo->authorName : QString(); }
    QString replyText() const { return m_replyTo ? m_replyTo->text : QString(); }
    QString sendError() const { return m_sendError.value_or(QString()); }

    // --- the view's actions ---
    Q_INVOKABLE void refresh();
    // "Đổi chi nhánh Nội bộ": the draft and the kept pages go before the picker shows again.
    Q_INVOKABLE void changeBranch();
    Q_INVOKABLE void openTasks();
    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void markRead(const QString &messageId);
    Q_INVOKABLE void reply(const QString &messageId);
    Q_INVOKABLE void clearReply();
    Q_INVOKABLE void openCard(const QString &messageId, const QString &taskId);
    Q_INVOKABLE void createTask(const QString &messageId);
    Q_INVOKABLE void openMedia(const QString &messageId, int index);
    Q_INVOKABLE void composerEdited(const QString &text);
    Q_INVOKABLE void pickMedia();
    Q_INVOKABLE void removeMedia();
    Q_INVOKABLE void send();

    // Tests: the guards and the in-flight state.
    bool canView(const BranchRoomScope &scope) const;
    bool canSend(const BranchRoomScope &scope) const;
    bool mediaAllowed(const BranchRoomScope &scope) const;
    // Gives a reference to the member, which a rebuild can replace. A caller that suspends or may
    // trigger a rebuild should take a copy first, as the coroutines below do by taking their scope
    // by value.
    const std::optional<BranchRoomScope> &scope() const { return m_scope; }
    // The timer is the only record of a scheduled poll, and the same holds for waking(). Stopping
    // the timer is therefore enough to change the answer.
    bool pollScheduled() const { return m_pollTimer.isActive(); }
    bool waking() const { return m_wakeTimer.isActive(); }
    bool listeningToHints() const { return m_listeningHints; }
    qint64 readThrough() const { return m_readThrough; }
    // Answered from m_pending, whereas sending() looks at m_sendToken. The two are independent, so
    // a message can still be pending with no request in flight.
    std::optional<QString> pendingLocalId() const { return m_pending ? std::optional(m_pending->localId) : std::nullopt; }
    // The merged timeline, oldest first.
    QList<InternalMessage> timeline() const;

signals:
    void activeChanged();
    void adminScopeChanged();
    void stateChanged();
    void composerTextChanged();
    // The composer should hold this text (a draft was cleared or sent).
    void composerReplaced(const QString &text);
    // After "Đổi chi nhánh Nội bộ" cleared the room.
    void changeBranchRequested();

private:
    // What one send carries, kept together under its localId. runSend() takes it by value, so
    // later edits to the composer, the reply or the file do not alter a send that is already
    // running.
    struct PendingSend {
        QString localId;
        std::optional<BranchMediaDraft> media;
        qint64 replyToId = 0;
        QString text;
    };
    using PageState = rt::AsyncValue<BranchRoomPage>;

    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    void rebuildRows();
    // Without an administrator's choice the request is empty, the same request
    // BranchMessageDetailState uses to find the scope of the signed-in session.
    BranchScopeRequest request() const { return m_adminScope ? BranchScopeRequest{m_adminScope} : BranchScopeRequest{}; }
    rt::ProviderContainer *graph() const;
    // Returns its own value and not a reference to m_scope, which holds what the last build saw.
    // Around a change of session or branch the two can differ, so a step about to act needs the
    // fresh one.
    std::optional<BranchRoomScope> readScope() const;
    std::optional<BranchRoomScope> readWriteScope() const;
    bool readTaskScope(const BranchRoomScope &scope) const;
    PageState readPage(const BranchRoomScope &scope) const;
    bool routeIsCurrent() const;
    // True from construction on, since m_lifecycle starts as resumed and changes only when another
    // state is stored.
    bool resumed() const { return m_lifecycle == rt::AppLifecycleState::resumed; }
    bool connectivityOnline() const;

    // Life.
    void schedulePoll();
    void wake(BranchRoomScope scope, int retries = 0);
    void cancelTimeline();
    void resetTimeline();
    void pauseSend();
    void clearDraft();
    void lifecycleChanged(rt::AppLifecycleState state);
    void onWriteScope(const std::optional<BranchRoomScope> &previous, const std::optional<BranchRoomScope> &next);
    void onCapabilities(const std::optional<MobileCapabilities> &next);
    void onSession(const AuthSessionPtr &next);
    // An unset previous means there was no earlier state to compare with, which is different from
    // an earlier state that was loading or had failed.
    void onPage(const BranchRoomScope &scope, const std::optional<PageState> &previous, const PageState &next);
    void invalidateCapabilities();
    void invalidateRoom(const BranchRoomScope &scope);

    // The timeline.
    QList<const InternalMessage *> merged() const;
    void remember(const BranchRoomPage &page);
    std::optional<InternalMessage> find(const QString &messageId) const;
    // These coroutines are static and take a QPointer because the object can be destroyed while
    // they are suspended. The pointer then turns null, so it must be tested after every co_await
    // before a member is touched. The other arguments are passed by value for the same reason:
    // they are copied into the coroutine frame, where a reference could dangle once the caller has
    // returned.
    static QCoro::Task<> runLoadOlder(QPointer<BranchRoomState> self, BranchRoomScope scope, BranchRoomPage current, qint64 before);
    static QCoro::Task<> runMarkRead(QPointer<BranchRoomState> self, BranchRoomScope scope, qint64 through);
    static QCoro::Task<> runOpenMedia(QPointer<BranchRoomState> self, BranchRoomScope scope, InternalAttachment attachment);
    // The composer and tasks.
    static QCoro::Task<> runPick(QPointer<BranchRoomState> self, BranchRoomScope scope);
    // Takes its serial from the caller, unlike the other coroutines here. The number stays with
    // this run, so it can still be told from a later send after m_sendSerial has moved on.
    static QCoro::Task<> runSend(QPointer<BranchRoomState> self, BranchRoomScope scope, PendingSend pending, quint64 serial);
    void openWork(const BranchRoomScope &scope, std::optional<InternalTask> card, std::optional<InternalMessage> related);
    static QCoro::Task<> runOpenTasks(QPointer<BranchRoomState> self, BranchRoomScope scope, AuthSessionPtr session);
    static QCoro::Task<> runCompose(QPointer<BranchRoomState> self, BranchRoomScope scope, AuthSessionPtr session,
                                    InternalMessage related);
    static QCoro::Task<> runOpenCard(QPointer<BranchRoomState> self, BranchRoomScope scope, AuthSessionPtr session,
                                     InternalTask card);

    // Has no default value, so the constructor must set it: timelineEmpty() dereferences it
    // unchecked. The property is CONSTANT, so the pointer must also stay the same for the life of
    // the object.
    BranchMessagesModel *m_model;
    rt::Subscription m_lifecycleSubscription;
    // Destroying a Connection handle does not disconnect it, so ending the connection early takes
    // an explicit disconnect.
    QMetaObject::Connection m_routeConnection;
    std::shared_ptr<rt::Clock> m_clock;
    rt::AppLifecycleState m_lifecycle = rt::AppLifecycleState::resumed;
    bool m_opened = false;
    bool m_closed = false;
    bool m_active = false;
    std::optional<BranchRoomScope> m_adminScope;

    // What the last build saw.
    std::optional<BranchRoomScope> m_scope;
    // Kept apart from m_scope because reading a room and writing to it are separate rights, and a
    // room may be visible while its composer is closed.
    std::optional<BranchRoomScope> m_writeScope;
    std::optional<MobileCapabilities> m_capabilities;
    std::optional<bool> m_online;
    PageState m_page;
    bool m_pageWatched = false;
    bool m_writable = false;
    bool m_tasksOn = false;
    bool m_listeningHints = false;

    // The draft.
    QString m_composerText;
    std::optional<PendingSend> m_pending;
    std::optional<InternalMessage> m_replyTo;
    std::optional<BranchRoomScope> m_writableScope;
    std::optional<BranchMediaDraft> m_mediaDraft;
    bool m_picking = false;
    std::optional<double> m_uploadProgress;
    std::optional<rt::CancelToken> m_sendToken;
    quint64 m_sendSerial = 0;
    std::optional<QString> m_sendError;

    // The timeline.
    rt::ClockTimer m_pollTimer;
    rt::ClockTimer m_wakeTimer;
    // Older pages, read marks and media each have their own token, so they can overlap and
    // cancelling one leaves the others running.
    std::optional<rt::CancelToken> m_olderToken;
    std::optional<rt::CancelToken> m_readToken;
    std::optional<rt::CancelToken> m_mediaToken;
    quint64 m_serial = 0;
    quint64 m_olderSerial = 0;
    quint64 m_readSerial = 0;
    quint64 m_mediaSerial = 0;
    // A QHash has no order, so the timeline order has to be made when the messages are merged.
    // Pointers to its values do not survive an insert or a removal, so a list from merged() that
    // refers to entries here must not be held across remember().
    QHash<qint64, InternalMessage> m_remembered;
    // A stored revision may itself be unset. QHash::value() returns the same empty optional for a
    // missing key, so contains() is needed to tell the two apart.
    QHash<qint64, std::optional<QString>> m_rememberedRevision;
    // A plain flag with no token beside it, so there is nothing to cancel through it. It has to be
    // cleared on every way out, or openingCard() stays true.
    bool m_openingCard = false;
    // Unset means that no answer is held, which is not the same as a known false.
    std::optional<bool> m_olderHasMore;
    qint64 m_readThrough = 0;
    std::optional<QString> m_status;
};

} // namespace vudar::internal
