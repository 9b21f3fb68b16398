#pragma once

#include "core/models/auth_session.h"
#include "core/models/chat_message.h"
#include "core/models/conversation.h"
#include "core/models/mobile_capabilities.h"
#include "core/network/api_failure.h"
#include "core/network/realtime_event.h"
#include "core/platform/voice_clip.h"
#include "core/repositories/inbox_repository.h"
#include "core/storage/local_database.h"
#include "features/chat/chat_messages_model.h"
#include "runtime/app_lifecycle.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::rt {
class Navigator;
}

namespace vudar::chat {

// The chat screen of one conversation: its timeline (first page, notes, older pages, local
// search), sending with drafts, retries and the Messenger reply window, refreshes, read receipts
// from the list's real geometry, files and voice notes. Every answer is checked on arrival
// against the principal, conversation and request it was started for.
class ChatScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant conversation READ conversationValue WRITE setConversationValue NOTIFY conversationChanged REQUIRED)
    // The reversed list whose visible bubbles count for read receipts.
    Q_PROPERTY(QQuickItem *timelineView READ timelineView WRITE setTimelineView NOTIFY timelineViewChanged)
    // Where the screen's messages go; by default the frame's.
    Q_PROPERTY(vudar::rt::SnackBars *snackBars READ snackBars WRITE setSnackBars NOTIFY snackBarsChanged)
    Q_PROPERTY(vudar::chat::ChatMessagesModel *messages READ messages CONSTANT)

    Q_PROPERTY(QString title READ title NOTIFY conversationChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY conversationChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY conversationChanged)
    Q_PROPERTY(bool hasPhone READ hasPhone NOTIFY conversationChanged)
    Q_PROPERTY(QString stageName READ stageName NOTIFY conversationChanged)
    Q_PROPERTY(QString assignmentLabel READ assignmentLabel NOTIFY conversationChanged)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY conversationChanged)
    Q_PROPERTY(QString priorityLabel READ priorityLabel NOTIFY conversationChanged)
    Q_PROPERTY(bool convertShown READ convertShown NOTIFY conversationChanged)
    Q_PROPERTY(bool canChangeStage READ canChangeStage NOTIFY stateChanged)
    Q_PROPERTY(bool canAssign READ canAssign NOTIFY stateChanged)

    Q_PROPERTY(bool locked READ locked NOTIFY stateChanged)
    // "loading", "error" or "ready".
    Q_PROPERTY(QString pageStatus READ pageStatus NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int errorStatus READ errorStatus NOTIFY stateChanged)
    // The page's failure as the error panel reads it; none while the page has none.
    Q_PROPERTY(QVariant pageError READ pageError NOTIFY stateChanged)
    Q_PROPERTY(bool snapshot READ snapshot NOTIFY stateChanged)
    Q_PROPERTY(QDateTime snapshotAt READ snapshotAt NOTIFY stateChanged)
    Q_PROPERTY(bool timelineEmpty READ timelineEmpty NOTIFY stateChanged)
    Q_PROPERTY(bool searchEmpty READ searchEmpty NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY stateChanged)
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY stateChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY stateChanged)

    // "", "open", "expiring", "expired" or "unknown".
    Q_PROPERTY(QString messengerState READ messengerState NOTIFY stateChanged)
    Q_PROPERTY(QString messengerNotice READ messengerNotice NOTIFY stateChanged)

    Q_PROPERTY(bool canCompose READ canCompose NOTIFY stateChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(bool internalNote READ internalNote WRITE setInternalNote NOTIFY stateChanged)
    Q_PROPERTY(QString composerText READ composerText NOTIFY composerTextChanged)

    Q_PROPERTY(bool voicePending READ voicePending NOTIFY stateChanged)
    Q_PROPERTY(QString voiceLabel READ voiceLabel NOTIFY stateChanged)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY stateChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY stateChanged)
    // -1 while the upload has reported no size.
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY stateChanged)

public:
    explicit ChatScreenState(QObject *parent = nullptr);
    ~ChatScreenState() override;

    QVariant conversationValue() const { return QVariant::fromValue(conversation()); }
    void setConversationValue(const QVariant &value);
    QQuickItem *timelineView() const { return m_timelineView; }
    void setTimelineView(QQuickItem *view);
    rt::SnackBars *snackBars() const;
    void setSnackBars(rt::SnackBars *bars);
    ChatMessagesModel *messages() const { return m_model; }

    // The current conversation: the last one fetched or updated, else the one opened.
    Conversation conversation() const { return m_latestConversation.value_or(m_openedConversation); }
    QString title() const { return conversation()->customerName; }
    QString subtitle() const;
    QString avatarUrl() const { return conversation()->customerAvatarUrl.value_or(QString()); }
    bool hasPhone() const { return !conversation()->customerPhone.value_or(QString()).isEmpty(); }
    QString stageName() const { return conversation()->inboxStageName.value_or(QString()); }
    QString assignmentLabel() const { return conversation()->assignmentLabel(); }
    QString stateLabel() const { return stateLabelOf(conversation()->assignmentState); }
    QString priorityLabel() const { return priorityLabelOf(conversation()->priority); }
    // "Tạo Lead": not yet a recruitment lead, and a phone to find or make one with.
    bool convertShown() const;
    bool canChangeStage() const { return m_capabilities && m_capabilities->updateVudar; }
    bool canAssign() const { return m_capabilities && m_capabilities->manageAssignments; }

    bool locked() const;
    QString pageStatus() const;
    QString errorText() const { return m_pageError ? m_pageError->message() : QString(); }
    int errorStatus() const { return m_pageError ? m_pageError->statusCode().value_or(0) : 0; }
    QVariant pageError() const;
    bool snapshot() const { return m_lastPage && m_lastPage->fromSnapshot; }
    QDateTime snapshotAt() const { return m_lastPage ? m_lastPage->snapshotAt.value_or(QDateTime()) : QDateTime(); }
    bool timelineEmpty() const { return m_timeline.isEmpty(); }
    bool searchEmpty() const { return !m_timeline.isEmpty() && m_shown.isEmpty(); }
    bool hasMore() const;
    bool loadingOlder() const { return m_loadingOlder; }
    bool searching() const { return m_searching; }
    void setSearching(bool searching);
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &text);

    QString messengerState() const;
    QString messengerNotice() const;
    std::optional<MessengerWindowState> messengerStateAt(const QDateTime &time) const;
    bool messengerBlocksSend(const QDateTime &time) const;

    bool canCompose() const { return !m_capabilities || m_capabilities->sendMessages; }
    bool sendEnabled() const { return !m_sending && (m_internalNote || !messengerBlocksSend(m_now)); }
    bool sending() const { return m_sending; }
    bool internalNote() const { return m_internalNote; }
    void setInternalNote(bool note);
    QString composerText() const { return m_composerText; }

    bool voicePending() const;
    QString voiceLabel() const;
    bool progressShown() const { return m_progress.has_value(); }
    QString progressText() const;
    double progressFraction() const { return m_progress && m_progress->fraction ? *m_progress->fraction : -1.0; }

    // The timeline of loaded messages and notes, earliest first (not filtered by the search).
    const QList<ChatMessage> &timeline() const { return m_timeline; }
    // Ids sent as read receipts and acknowledged so far (for the list's owner and tests).
    qint64 acknowledgedThrough() const { return m_acknowledgedThrough; }

    // --- Actions of the view ---
    // Every edit of the composer by the user.
    Q_INVOKABLE void composerEdited(const QString &text);
    Q_INVOKABLE void send();
    Q_INVOKABLE void retry(const QString &messageId);
    // The recovery button of a refused message.
    Q_INVOKABLE void recover(const QString &messageId);
    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void retryPage();
    // "Đồng bộ" of the options menu.
    Q_INVOKABLE void sync();
    // The end of a scroll of the timeline; also every layout change of it.
    Q_INVOKABLE void scheduleReadReceipt();
    // "image", "video" or "file".
    Q_INVOKABLE void attach(const QString &kind);
    Q_INVOKABLE void recordVoice();
    Q_INVOKABLE void sendVoice();
    Q_INVOKABLE void discardVoice();
    // A tap on attachment `index` of a message.
    Q_INVOKABLE void openAttachment(const QString &messageId, int index);
    // The composer's "+" menu: what it may offer now, then the chosen entry.
    Q_INVOKABLE QVariantMap composerActions() const;
    Q_INVOKABLE void runComposerAction(const QString &action);

    // The extensions the picker offers for a kind of file.
    static QStringList extensionsFor(const QString &kind);

    // --- Conversation actions ---
    // "customer", "lead", "state", "priority", "convert", "search" or "sync".
    Q_INVOKABLE void runChatAction(const QString &action);
    Q_INVOKABLE void call();
    Q_INVOKABLE void changeStage();
    Q_INVOKABLE void assignConversation();
    static QString stateLabelOf(const QString &state);
    static QString priorityLabelOf(const QString &priority);
    // The colour of a stage's colour text: six hex digits opaque, eight as alpha, red, green,
    // blue; anything else slate grey.
    static QColor hexColor(const QString &text);
    // A lead's id as the conversion takes it.
    static bool isContactId(const QString &id);

    // A "/" word typed at the end of the draft: the draft as it was then and where the "/" is.
    struct QuickReplyCommand {
        QString draftText;
        qsizetype start = 0;
    };
    // The command at the end of `text`, if its last word begins with "/".
    static std::optional<QuickReplyCommand> quickReplyCommand(const QString &text);
    // The draft after a quick reply: the command's word replaced while the draft is unchanged,
    // else the reply after a blank line (or alone in an empty draft).
    static QString withQuickReply(const QString &current, const std::optional<QuickReplyCommand> &command,
                                  const QString &reply);
    bool quickRepliesOpen() const { return m_quickRepliesOpen; }

signals:
    void conversationChanged();
    void timelineViewChanged();
    void snackBarsChanged();
    void stateChanged();
    void composerTextChanged();
    // The list should show the newest message.
    void scrollToLatestRequested();
    // The composer should hold this text with the caret at its end.
    void composerReplaced(const QString &text);

private:
    struct Progress {
        int current = 0;
        std::optional<double> fraction;
        int total = 0;
    };
    struct PendingVoice {
        VoiceClip clip;
        AuthSessionPtr session;
    };
    // What an operation started under: it takes effect only while all of it still holds.
    struct Owner {
        std::optional<QString> principal;
        QString conversationId;
        std::optional<bool> workspaceRead;
        bool operator==(const Owner &) const = default;
    };

    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    void rebuildTimeline();
    void applyPage(const ChatMessagesPage &page);
    ChatRow rowFor(const ChatMessage &message) const;
    Owner owner() const;
    // Same principal and conversation; refreshes of the conversation also compare the workspace read.
    // Closed first: a wait may end while the screen is being destroyed, when the owner's fields
    // are no longer there to read.
    bool sameOwner(const Owner &started) const
    {
        if (m_closed)
            return false;
        const Owner now = owner();
        return started.principal == now.principal && started.conversationId == now.conversationId;
    }
    bool sameRefreshOwner(const Owner &started) const { return !m_closed && started == owner(); }
    std::optional<bool> workspaceRead() const;
    QDateTime clockNow() const;
    bool routeIsCurrent() const;
    void showSnack(const QString &text);
    void setComposer(const QString &text);
    void closeForOtherPrincipal();
    void updateProgress(int current, int total, qint64 sent = 0, qint64 size = 0);
    std::optional<ChatMessage> shownMessage(const QString &id) const;
    QVariantList photoList(const QList<ChatMessage> &timeline) const;
    AuthSessionPtr currentSession() const;

    // Loads; each keeps only its latest request.
    static QCoro::Task<> loadPage(QPointer<ChatScreenState> self);
    static QCoro::Task<> loadNotes(QPointer<ChatScreenState> self);
    static QCoro::Task<> runLoadOlder(QPointer<ChatScreenState> self, QString cursor);
    static QCoro::Task<bool> refreshConversationDetails(QPointer<ChatScreenState> self, bool force);
    // Refresh by realtime, poll and resume.
    void queueRealtimeRefresh(const RealtimeEvent &event);
    void scheduleRealtimeRefresh();
    static QCoro::Task<> refreshRealtime(QPointer<ChatScreenState> self);
    void recoverMessages();
    void lifecycleChanged(rt::AppLifecycleState state);
    void startPoll();
    // Drafts and sending.
    static QCoro::Task<> restoreChat(QPointer<ChatScreenState> self);
    static QCoro::Task<> persistDraft(QPointer<ChatScreenState> self, QString text);
    static QCoro::Task<> clearSubmittedDraft(QPointer<ChatScreenState> self, QString sent);
    static QCoro::Task<> runSend(QPointer<ChatScreenState> self);
    static QCoro::Task<> runRetry(QPointer<ChatScreenState> self, ChatMessage message);
    static QCoro::Task<> restoreFailedDraft(QPointer<ChatScreenState> self, ChatMessage message);
    bool handleMessengerRejection(const std::exception_ptr &error);
    void liftMessengerRejection(const Conversation &fresh);
    bool retryOffered(const ChatMessage &message) const;
    // Own sends on the timeline.
    void showOwnSend(const ChatMessage &message);
    void adoptConfirmed(const ChatMessage &message);
    // False when the message is not the timeline's newest: then the timeline is rebuilt.
    bool placeNewest(const ChatMessage &message);
    // The own sends that `page` lacks, put into it; those it has are forgotten.
    void keepOwnSends(ChatMessagesPage &page);
    // The rows' retry and recovery actions, which follow the sending state.
    void refreshRowActions();
    // The first page again, and the notes too when they may have changed.
    void reloadTimeline(bool withNotes);
    QString recoveryLabelFor(const ChatMessage &message) const;
    // Read receipts.
    static QCoro::Task<> acknowledgeVisibleMessages(QPointer<ChatScreenState> self);
    // Files and voice notes.
    static QCoro::Task<> runAttach(QPointer<ChatScreenState> self, QString kind);
    static QCoro::Task<> runRecordVoice(QPointer<ChatScreenState> self);
    static QCoro::Task<> runSendVoice(QPointer<ChatScreenState> self);
    static QCoro::Task<> runOpenAttachment(QPointer<ChatScreenState> self, ChatMessage message, ChatAttachment attachment);
    // Conversation actions.
    static QCoro::Task<> showCustomerInfo(QPointer<ChatScreenState> self);
    static QCoro::Task<> showLead360(QPointer<ChatScreenState> self);
    static QCoro::Task<> pickAndUpdate(QPointer<ChatScreenState> self, bool priority);
    static QCoro::Task<> changeStageNow(QPointer<ChatScreenState> self);
    static QCoro::Task<> updateConversationNow(QPointer<ChatScreenState> self, std::optional<QString> assignmentState,
                                               std::optional<QString> priority, std::optional<QString> stageId,
                                               qint64 stageLockVersion);
    static QCoro::Task<> openSuccessfulLead(QPointer<ChatScreenState> self, Conversation conversation);
    static QCoro::Task<> convertToCandidate(QPointer<ChatScreenState> self);
    static QCoro::Task<> assignNow(QPointer<ChatScreenState> self);
    void showUpdateError(const QString &text);
    // Quick replies.
    static QCoro::Task<> composerChanged(QPointer<ChatScreenState> self, QString text);
    static QCoro::Task<> showQuickReplies(QPointer<ChatScreenState> self, std::optional<QuickReplyCommand> command,
                                          QString initialQuery);

    QPointer<QQuickItem> m_timelineView;
    QPointer<rt::SnackBars> m_snackBars;
    ChatMessagesModel *m_model;
    rt::Subscription m_lifecycleSubscription;
    bool m_opened = false;
    bool m_closed = false;

    // Set once at opening.
    Conversation m_openedConversation;
    std::optional<InboxRepository> m_repository;
    std::shared_ptr<LocalDatabase> m_draftDatabase;
    std::shared_ptr<rt::Clock> m_clock;
    QString m_draftConversationId;
    std::optional<QString> m_openedPrincipal;
    bool m_openedWithWorkspaceAccess = false;

    std::optional<MobileCapabilities> m_capabilities;
    std::optional<QString> m_principal;
    AuthSessionPtr m_session;
    QDateTime m_now;
    std::optional<Conversation> m_latestConversation;
    rt::AppLifecycleState m_lifecycle = rt::AppLifecycleState::resumed;

    // Timeline.
    std::optional<ChatMessagesPage> m_lastPage;
    std::optional<ApiFailure> m_pageError;
    bool m_pageBusy = true;
    quint64 m_pageGeneration = 0;
    QList<ChatMessage> m_notes;
    quint64 m_notesGeneration = 0;
    bool m_loadingOlder = false;
    bool m_olderLoaded = false;
    std::optional<QString> m_olderCursor;
    QList<ChatMessage> m_olderMessages;
    QList<ChatMessage> m_timeline;
    QList<ChatMessage> m_shown;
    bool m_searching = false;
    QString m_searchQuery;
    bool m_initialScrollDone = false;
    // Sends of this screen, pending or confirmed, that no page has shown yet.
    QList<ChatMessage> m_ownSends;

    // Sending and drafts.
    QString m_composerText;
    bool m_sending = false;
    bool m_internalNote = false;
    bool m_draftRestored = false;
    bool m_draftEdited = false;
    bool m_quickRepliesOpen = false;
    std::optional<MessengerWindowState> m_messengerRejection;
    std::optional<QDateTime> m_rejectionCustomerMessageAt;

    // Refresh.
    rt::ClockTimer m_realtimeTimer;
    bool m_realtimeTimerActive = false;
    bool m_realtimeRefreshing = false;
    bool m_realtimePending = false;
    rt::ClockTimer m_pollTimer;
    std::optional<QDateTime> m_lastRealtimeAt;
    std::optional<QDateTime> m_detailsRefreshedAt;
    bool m_detailsRefreshing = false;
    quint64 m_detailsGeneration = 0;

    // Read receipts.
    bool m_receiptScheduled = false;
    bool m_acknowledging = false;
    qint64 m_acknowledgedThrough = 0;
    QSet<QString> m_attemptedReceipts;
    QSet<QString> m_refusedReceipts;
    QSet<QString> m_olderReceiptIds;

    // Files and voice.
    bool m_recordingVoice = false;
    std::optional<PendingVoice> m_pendingVoice;
    std::optional<Progress> m_progress;
};

} // namespace vudar::chat
