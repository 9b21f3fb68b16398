/*
 * Holds the state a QML room view binds to and the entry points it calls. Most fields are
 * optionals or hashes, and the inline getters flatten them to plain values, so an absent page,
 * failure or reply reads as false, 0 or an empty string. View calls come in through the
 * invokables. Work that has to wait is declared as private static coroutines, and their results
 * reach the view through the two models and the change signals.
 */
#pragma once

#include "core/internal/internal_repository.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"
#include "core/network/realtime_event.h"
#include "core/platform/voice_clip.h"
#include "features/internal/company/internal_messages_model.h"
#include "features/internal/media/pending_files_model.h"
#include "runtime/app_lifecycle.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::internal {

// The company room of one session: its messages merged from pages, the poll and realtime
// wake-ups, read marks near the newest end, search, the room's tasks, the message actions, the
// composer with its files, and the notification targets handed over by the shell. Every step
// that waited checks that its session is still the signed-in one and its load still the newest.
class InternalRoomState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QVariant target READ targetValue WRITE setTargetValue NOTIFY targetChanged)
    Q_PROPERTY(vudar::internal::InternalMessagesModel *messages READ messages CONSTANT)
    Q_PROPERTY(vudar::internal::PendingFilesModel *pendingFiles READ pendingFiles CONSTANT)

    Q_PROPERTY(bool online READ online NOTIFY stateChanged)
    // Moves on every rebuild, for views that draw one message through rowOf().
    Q_PROPERTY(int revision READ revision NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool pagePresent READ pagePresent NOTIFY stateChanged)
    Q_PROPERTY(bool canPost READ canPost NOTIFY stateChanged)
    Q_PROPERTY(bool canAssign READ canAssign NOTIFY stateChanged)
    Q_PROPERTY(bool timelineEmpty READ timelineEmpty NOTIFY stateChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)
    Q_PROPERTY(int failureStatus READ failureStatus NOTIFY stateChanged)
    // The failure as the error panel reads it.
    Q_PROPERTY(QVariant failure READ failureValue NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(QString pinnedText READ pinnedText NOTIFY stateChanged)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY stateChanged)
    Q_PROPERTY(QString query READ query NOTIFY stateChanged)

    Q_PROPERTY(QString sendError READ sendError NOTIFY stateChanged)
    Q_PROPERTY(bool replying READ replying NOTIFY stateChanged)
    Q_PROPERTY(QString replyTitle READ replyTitle NOTIFY stateChanged)
    Q_PROPERTY(QString replyText READ replyText NOTIFY stateChanged)
    Q_PROPERTY(QString uploadingName READ uploadingName NOTIFY stateChanged)
    // -1 while the upload's size is not known.
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY stateChanged)
    Q_PROPERTY(QString composerText READ composerText NOTIFY composerTextChanged)

public:
    static constexpr int maxPendingFiles = 8;
    // 20 * 1024 * 1024 bytes, that is 20 MiB; a file of exactly 20,971,520 bytes is at the limit,
    // not over it.
    static constexpr qint64 maxFileBytes = 20'971'520;
    static constexpr int maxTextLength = 4000;

    explicit InternalRoomState(QObject *parent = nullptr);
    ~InternalRoomState() override;

    bool active() const { return m_activeTab; }
    void setActive(bool active);
    QVariant targetValue() const;
    void setTargetValue(const QVariant &value);
    InternalMessagesModel *messages() const { return m_model; }
    PendingFilesModel *pendingFiles() const { return m_pendingModel; }

    // An optional compared with a bool is unequal when it is empty, so unknown connectivity counts
    // as online: empty gives true, true gives true, and only a known false gives false.
    bool online() const { return m_online != false; }
    int revision() const { return m_revisionCounter; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    bool pagePresent() const { return m_page.has_value(); }
    // False until a first page is held, because the right to post comes with the page and not with
    // the session; canAssign follows the same rule.
    bool canPost() const { return m_page && m_page->canPost; }
    bool canAssign() const { return m_page && m_page->canAssign; }
    // Looks at the timeline's messages alone; one held only in m_sheetMessages still leaves the
    // timeline empty.
    bool timelineEmpty() const { return m_messages.isEmpty(); }
    QString failureText() const { return m_failure ? m_failure->message() : QString(); }
    // 0 stands both for no failure and for a failure without a status code, so test failureText or
    // failure to tell whether something failed.
    int failureStatus() const { return m_failure ? m_failure->statusCode().value_or(0) : 0; }
    QVariant failureValue() const;
    QString emptyText() const;
    QString pinnedText() const;
    bool searchOpen() const { return m_searchOpen; }
    QString query() const { return m_query; }

    QString sendError() const { return m_sendError.value_or(QString()); }
    bool replying() const { return m_replyTo.has_value(); }
    QString replyTitle() const;
    QString replyText() const { return m_replyTo ? m_replyTo->text : QString(); }
    QString uploadingName() const { return m_uploadingName.value_or(QString()); }
    // A fresh object also reports -1, before any upload, so the value alone does not show that one
    // is running.
    double uploadProgress() const { return m_uploadProgress.value_or(-1.0); }
    bool sending() const { return m_sending; }
    bool picking() const { return m_picking; }
    QString composerText() const { return m_composerText; }

    AuthSessionPtr session() const { return m_session; }
    // The timeline, oldest first.
    QList<InternalMessage> timeline() const;
    // The same order, pointing into the held messages; valid until they change.
    QList<const InternalMessage *> timelineOrder() const;
    // Returns the held hash itself, not a copy; a caller that keeps the reference sees later
    // changes, and its iterators do not survive them.
    const QHash<QString, InternalTask> &tasksByMessage() const { return m_tasks; }
    std::optional<QString> readThrough() const { return m_readThrough; }
    std::optional<QString> unreadAnchor() const { return m_unreadAnchor; }

    // --- the view's actions ---
    Q_INVOKABLE void load() { startLoad(false, false, false); }
    // Differs from load() in the first flag only; neither call asks for a replace or for queueing
    // behind a running load.
    Q_INVOKABLE void loadOlder() { startLoad(true, false, false); }
    // Every change of the list's position: the distance from the newest end.
    Q_INVOKABLE void scrolled(double offset);
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void searchChanged(const QString &text);
    Q_INVOKABLE void openTasks();
    Q_INVOKABLE void createTask(const QString &messageId = {});
    // The view names a message by id, not by row, since a merge of pages can shift rows between
    // drawing and tapping.
    Q_INVOKABLE void messageAction(const QString &messageId);
    Q_INVOKABLE void openPhotos(const QVariantList &photos, int index);
    Q_INVOKABLE void openFile(const QString &messageId, int attachmentIndex);
    // The composer.
    Q_INVOKABLE void composerEdited(const QString &text);
    Q_INVOKABLE void clearReply();
    // Takes the selection as two positions in the composer's text; equal values are a bare caret
    // with nothing selected.
    Q_INVOKABLE void mention(int selectionStart, int selectionEnd);
    Q_INVOKABLE void addFiles();
    Q_INVOKABLE void pick(const QString &source);
    Q_INVOKABLE void removePending(const QString &localId);
    Q_INVOKABLE void send();
    // The bubble that a single-message sheet shows.
    Q_INVOKABLE QVariantMap rowOf(const QString &messageId) const;
    // Whether the "Ghi âm" source is offered.
    Q_INVOKABLE bool voiceAllowed() const;

    // Tests and the sheets: the session test, the activity test, read marks' nearness.
    bool ownsSession() const;
    // Not the getter behind the active property: active() returns the bare m_activeTab flag.
    bool isActive() const;
    // An offset that was never reported counts as near the newest end. Otherwise the limit is
    // exclusive: 95.9 is near, 96.0 is not.
    bool nearLatest() const { return !m_offset || *m_offset < 96.0; }

signals:
    void activeChanged();
    void targetChanged();
    // Shared by nearly all properties, so one emission makes QML read every bound getter again;
    // keep those getters cheap and free of side effects.
    void stateChanged();
    void composerTextChanged();
    void targetHandled(const QVariant &target);
    // The list should go to the newest end (offset 0).
    void scrollToLatestRequested();
    void focusComposer();
    // The composer should hold this text with the caret at `cursor`.
    void composerReplaced(const QString &text, int cursor);

private:
    // RoomAccess can reach every private member, so renaming or retyping one can break code
    // outside this class.
    friend struct RoomAccess;
    // One entry of the composer's file queue. removePending() names it by localId, so removing one
    // file does not depend on the positions of the others. The voice clip is empty for an entry
    // that carries none.
    struct PendingFile {
        QString path;
        QString name;
        QString localId;
        std::optional<VoiceClip> voice;
    };

    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    // A separate overload, not an override: it receives no watcher, so it cannot watch providers
    // the way the overload above can.
    void rebuild();
    void startPolling();
    void schedulePoll();
    void lifecycleChanged(rt::AppLifecycleState state);
    // Both values may be empty, meaning unknown. Since online() treats unknown as online, a step
    // from empty to true leaves that property unchanged, while empty to false flips it.
    void onConnectivity(const std::optional<bool> &previous, const std::optional<bool> &next);
    void onRealtime(const RealtimeEvent &event);
    // Three bools in a row, so swapped arguments still compile; check the order at each call. The
    // first two have namesakes in runLoad, while enqueueIfBusy has none there.
    void startLoad(bool older, bool replace, bool enqueueIfBusy);
    // Static with a QPointer because the room can be destroyed while the coroutine waits. The
    // pointer is copied into the coroutine's frame and turns null with the object, so it must be
    // tested after every co_await before use; a member coroutine would be left with a dangling
    // this.
    static QCoro::Task<> runLoad(QPointer<InternalRoomState> self, bool older, bool replace);
    static QCoro::Task<QList<InternalTask>> runLoadTasks(QPointer<InternalRoomState> self, bool quiet);
    void checkRead();
    static QCoro::Task<> runRead(QPointer<InternalRoomState> self);
    void notice(const QString &text);
    bool routeIsCurrent() const;
    QPointer<rt::Navigator> navigator() const;
    // Returns a copy, which stays usable across a wait or a merge, unlike the pointers from
    // timelineOrder().
    std::optional<InternalMessage> find(const QString &id) const;
    // The neighbour is passed as a pointer because the oldest message has none before it.
    InternalRow rowFor(const InternalMessage &m, const InternalMessage *older) const;
    QString avatarUrlOf(const QString &path) const;
    QString clockTextOf(const QDateTime &instant) const;
    void putMessage(const InternalMessage &m);
    // A newer copy of a message already held, wherever it is held.
    void replaceMessage(const InternalMessage &m);
    void syncPending();
    static void discardPendingVoices(const QList<PendingFile> &files);

    // Tasks, actions and targets.
    static QCoro::Task<> runOpenTasks(QPointer<InternalRoomState> self);
    static QCoro::Task<> runCreateTask(QPointer<InternalRoomState> self, std::optional<InternalMessage> related);
    // The message is taken by value, as are the other coroutines' arguments: a reference parameter
    // could dangle once the coroutine suspends and the caller returns.
    static QCoro::Task<> runMessageAction(QPointer<InternalRoomState> self, InternalMessage message);
    static QCoro::Task<> runOpenFile(QPointer<InternalRoomState> self, InternalAttachment attachment);
    static QCoro::Task<> runOpenPhotos(QPointer<InternalRoomState> self, QVariantList photos, int index);
    void queueTarget();
    static QCoro::Task<> runOpenTarget(QPointer<InternalRoomState> self);
    // Composer.
    static QCoro::Task<> runMention(QPointer<InternalRoomState> self, int start, int end);
    static QCoro::Task<> runAddFiles(QPointer<InternalRoomState> self);
    static QCoro::Task<> runPick(QPointer<InternalRoomState> self, QString source);
    static QCoro::Task<> runSend(QPointer<InternalRoomState> self);

    // Both models are exposed as CONSTANT properties, so QML does not expect the pointers to
    // change; update a model's contents rather than replacing the model.
    InternalMessagesModel *m_model;
    PendingFilesModel *m_pendingModel;
    rt::Subscription m_lifecycleSubscription;
    std::shared_ptr<InternalRepository> m_repository;
    std::shared_ptr<rt::Clock> m_clock;
    // This is the session that session() hands out; m_current has the same type, so mixing up the
    // two compiles without a warning.
    AuthSessionPtr m_session;
    AuthSessionPtr m_current;
    std::optional<MobileCapabilities> m_capabilities;
    std::optional<bool> m_online;
    QDateTime m_now;
    rt::AppLifecycleState m_lifecycle = rt::AppLifecycleState::resumed;
    bool m_opened = false;
    bool m_closed = false;
    bool m_activeTab = false;
    std::optional<InternalNotificationTarget> m_target;

    QString m_composerText;
    // One entry per key, so a message that arrives by page and again by poll takes a single place.
    // The hash keeps no order; timelineOrder() supplies it.
    QHash<QString, InternalMessage> m_messages;
    // Messages a notification opened in a sheet of their own. Kept out of the timeline, whose
    // oldest message is where the next older page starts.
    QHash<QString, InternalMessage> m_sheetMessages;
    QList<PendingFile> m_pending;
    QHash<QString, InternalMember> m_mentioned;
    // Keyed by message, as tasksByMessage() exposes it, so a message has at most one task here.
    QHash<QString, InternalTask> m_tasks;
    // Mutable so that const methods can fill this cache and the one below while they build text
    // for a row.
    mutable QHash<QString, QString> m_avatarUrls;
    mutable QHash<qint64, QString> m_clockTexts;
    std::optional<InternalRoomPage> m_page;
    std::optional<InternalMessage> m_replyTo;
    std::optional<ApiFailure> m_failure;
    rt::ClockTimer m_pollTimer;
    rt::ClockTimer m_searchDebounce;
    rt::ClockTimer m_readTimer;
    // Kept apart from m_query, which is the one that query() reports.
    QString m_searchText;
    QString m_query;
    std::optional<QString> m_unreadAnchor;
    std::optional<QString> m_readThrough;
    std::optional<QString> m_revision;
    std::optional<QString> m_textLocalId;
    std::optional<QString> m_uploadingName;
    std::optional<QString> m_sendError;
    std::optional<double> m_uploadProgress;
    std::optional<double> m_offset;
    bool m_searchOpen = false;
    bool m_loading = false;
    bool m_sending = false;
    bool m_picking = false;
    bool m_hasMore = false;
    bool m_openingTarget = false;
    // A flag and not a count, so several requests during one load can leave no more than one
    // reload waiting.
    bool m_reloadQueued = false;
    qint64 m_generation = 0;
    // revision() returns this counter, not the optional string m_revision.
    int m_revisionCounter = 0;
};

} // namespace vudar::internal
