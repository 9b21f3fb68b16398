// Drafts, sending and retries, and the Messenger reply window.
#include "features/chat/chat_screen_state.h"

#include "features/chat/chat_timeline.h"
#include "runtime/navigator.h"
#include "runtime/timeout.h"


namespace vudar::chat {

namespace {

constexpr std::chrono::seconds draftReadLimit{2};
constexpr std::chrono::seconds draftClearLimit{6};

// Wording follows what runSend did with the text. A refusal is tested first because that path
// keeps the draft. For a queued failure the unknown outcome is tested before willRetry, so a
// message that may have arrived is not announced as one to be retried. Any failure left over never
// touched the draft, which is why the last text can say it is kept.
QString sendFailureText(const ApiFailure &failure, bool refused)
{
    if (refused)
        return QString::fromUtf8("Messenger chưa cho gửi. Bản nháp được giữ và không tự gửi lại.");
    if (const std::optional<QueuedSendFailure> queued = failure.as<QueuedSendFailure>()) {
        if (queued->outcomeUnknown())
            return QString::fromUtf8("Chưa rõ kết quả. Nội dung được giữ và chưa tự gửi lại.");
        if (queued->willRetry())
            return QString::fromUtf8("Nội dung đã lưu; ứng dụng sẽ đối soát và thử lại an toàn.");
        return QString::fromUtf8("Nội dung đã lưu. Chưa thể gửi: ") + failure.message();
    }
    return QString::fromUtf8("Chưa gửi được: ") + failure.message() + QString::fromUtf8(". Bản nháp vẫn được giữ.");
}

rt::Route appendDraftSheet()
{
    return rt::Route::page(QUrl(QString::fromUtf8("qrc:/qt/qml/Vudar/Chat/ChatAppendDraftSheet.qml")), {},
                           QString::fromUtf8("chat_append_draft"));
}

} // namespace

// The database handle and the id are copied before the wait, so the read itself does not lean on
// the screen. A failed read leaves `stored` empty and m_draftRestored untouched, but listeners are
// still told.
QCoro::Task<> ChatScreenState::restoreChat(QPointer<ChatScreenState> self)
{
    const std::shared_ptr<LocalDatabase> database = self->m_draftDatabase;
    const QString id = self->m_draftConversationId;
    std::optional<QString> stored;
    try {
        stored = co_await rt::withTimeout(database->readDraft(id), draftReadLimit);
    } catch (...) {
    }
    if (!self || self->m_closed)
        co_return;
    if (stored) {
        self->m_draftRestored = true;
        // The user may type while the read is pending. composerEdited has then set m_draftEdited,
        // and the typed text wins over the stored one.
        if (!self->m_draftEdited)
            self->setComposer(*stored);
    }
    emit self->stateChanged();
}

// `self` is used only before the wait, so the write can finish after the screen is gone. Write
// errors are swallowed, and callers cannot tell whether the text was stored. `text` is taken by
// value because the coroutine outlives the caller's argument.
QCoro::Task<> ChatScreenState::persistDraft(QPointer<ChatScreenState> self, QString text)
{
    const std::shared_ptr<LocalDatabase> database = self->m_draftDatabase;
    const QString id = self->m_draftConversationId;
    try {
        co_await database->saveDraft(id, text);
    } catch (...) {
    }
}

QCoro::Task<> ChatScreenState::clearSubmittedDraft(QPointer<ChatScreenState> self, QString sent)
{
    if (!self)
        co_return;
    // Empties the composer only if it still holds exactly what was sent. If "ok" was sent and the
    // user has since typed "ok, and", the longer text stays.
    if (!self->m_closed && self->m_composerText == sent)
        self->setComposer(QString());
    // The stored draft is cleared even when the screen has been closed, as long as the object
    // still exists. Otherwise text that was already sent could come back as a draft.
    const std::shared_ptr<LocalDatabase> database = self->m_draftDatabase;
    const QString id = self->m_draftConversationId;
    try {
        co_await rt::withTimeout(database->clearDraftIfCurrent(id, sent), draftClearLimit);
    } catch (...) {
    }
}

void ChatScreenState::composerEdited(const QString &text)
{
    // Text equal to what is held is dropped, so an echo from the view does not mark the draft as
    // edited. That flag would stop restoreChat from filling in the stored draft.
    if (text == m_composerText || m_closed)
        return;
    m_composerText = text;
    m_draftEdited = true;
    emit composerTextChanged();
    composerChanged(QPointer<ChatScreenState>(this), text);
}

void ChatScreenState::setInternalNote(bool note)
{
    // The mode cannot be switched during a send. runSend resets m_internalNote itself once a send
    // has succeeded.
    if (m_internalNote == note || m_sending)
        return;
    m_internalNote = note;
    rebuildTimeline();
    emit stateChanged();
}

void ChatScreenState::send()
{
    // Capabilities that are not known yet do not block; only a loaded set that denies sending
    // does.
    if ((m_capabilities && !m_capabilities->sendMessages) || m_closed)
        return;
    if (m_composerText.trimmed().isEmpty() || m_sending)
        return;
    // Internal notes skip the Messenger window. The check reads clockNow() at the moment of
    // sending, while the display methods work from m_now, which can lag behind.
    if (!m_internalNote && messengerBlocksSend(clockNow()))
        return;
    runSend(QPointer<ChatScreenState>(this));
}

QCoro::Task<> ChatScreenState::runSend(QPointer<ChatScreenState> self)
{
    // Mode, text and owner are captured before the first wait, because the user can keep typing
    // while the message is on its way. Later steps compare against these copies instead of the
    // current fields.
    const bool note = self->m_internalNote;
    const QString sent = self->m_composerText;
    const Owner started = self->owner();
    const InboxRepository repository = *self->m_repository;
    // Set before anything suspends, so a second send() or retry() is turned away while this one
    // runs.
    self->m_sending = true;
    self->refreshRowActions();
    emit self->stateChanged();
    std::optional<ApiFailure> failure;
    std::exception_ptr error;
    // The optimistic row appears as soon as the pending message is stored, and the confirmed one
    // takes its place as soon as the server's answer is checked.
    const auto seen = [self, started](const ChatMessage &message) {
        // An answer can arrive after the screen is gone or has changed owner; it must not add rows
        // there.
        if (!self || !self->sameOwner(started))
            return;
        if (message->isLocalCopy())
            self->showOwnSend(message);
        else
            self->adoptConfirmed(message);
    };
    // The repository gets trimmed text, but `sent` keeps the raw text. With " hi " in the
    // composer, "hi" goes out while the later comparisons still need " hi " to match.
    QCoro::Task<ChatMessage> sending = repository.sendText(started.conversationId, note, sent.trimmed(), seen);
    try {
        co_await sending;
    } catch (const ApiFailure &e) {
        // C++ does not allow co_await inside a catch handler, so the failure is only recorded here
        // and handled after the try. `failure` serves the wording and the type test, `error` the
        // rethrow in handleMessengerRejection.
        failure = e;
        error = std::current_exception();
    } catch (const std::exception &e) {
        // Wrapped so the code below handles one failure type. `error` keeps the original
        // exception, which handleMessengerRejection does not take for a Messenger refusal.
        failure = ApiFailure(QString::fromUtf8(e.what()));
        error = std::current_exception();
    }
    if (!failure) {
        // Already shown in the pending row's place; the reload below brings the rest.
        co_await clearSubmittedDraft(self, sent);
        // Clearing the draft was another wait, so the screen and its owner are checked again
        // before any field is written.
        if (!self || !self->sameOwner(started))
            co_return;
        self->reloadTimeline(note);
        // The next message goes to the customer again unless note mode is chosen anew. The reload
        // above uses the captured `note`, so this reset does not affect it.
        self->m_internalNote = false;
        emit self->scrollToLatestRequested();
    } else {
        if (!self)
            co_return;
        // The short circuit matters: for a failed note handleMessengerRejection is not called, so
        // a note cannot put the conversation into the rejected state.
        const bool refused = !note && self->handleMessengerRejection(error);
        // After a refusal the unchanged text is stored as the draft again.
        if (refused && !self->m_closed && self->m_composerText == sent) {
            co_await persistDraft(self, sent);
        } else if (!refused && failure->is<QueuedSendFailure>()) {
            // A queued failure means the content is already saved for sending, so leaving it in
            // the composer would invite a second copy. Any other failure takes neither branch and
            // the composer stays as it is.
            co_await clearSubmittedDraft(self, sent);
        }
        if (!self || !self->sameOwner(started))
            co_return;
        self->reloadTimeline(note);
        self->showSnack(sendFailureText(*failure, refused));
    }
    self->m_sending = false;
    self->refreshRowActions();
    emit self->stateChanged();
}

// Starts the loads without waiting for them. Notes are fetched separately from the page, so they
// are asked for only when a note was involved.
void ChatScreenState::reloadTimeline(bool withNotes)
{
    QPointer<ChatScreenState> self(this);
    loadPage(self);
    if (withNotes)
        loadNotes(self);
}

// Decides whether a row offers a retry. The non-empty local id is required because retryOutbox
// finds the message by it. Messages refused by the Messenger window are left out here;
// recoveryLabelFor covers the outbound ones.
bool ChatScreenState::retryOffered(const ChatMessage &message) const
{
    if (m_sending || message->deliveryStatus != u"failed" || message->messengerWindowFailure())
        return false;
    if (message->direction == MessageDirection::outbound && messengerBlocksSend(m_now))
        return false;
    return message->localId && !message->localId->isEmpty();
}

// Looks the message up again and repeats the checks, because the row may have been drawn before
// the state changed. The window is tested against clockNow(), not the m_now used for drawing.
void ChatScreenState::retry(const QString &messageId)
{
    const std::optional<ChatMessage> message = shownMessage(messageId);
    if (!message || m_closed)
        return;
    const ChatMessage &m = *message;
    if (MessengerWindowState::fromErrorCode(m->errorCode) || m_sending || !m->localId || m->localId->isEmpty())
        return;
    if (m->direction == MessageDirection::outbound && messengerBlocksSend(clockNow()))
        return;
    runRetry(QPointer<ChatScreenState>(this), m);
}

QCoro::Task<> ChatScreenState::runRetry(QPointer<ChatScreenState> self, ChatMessage message)
{
    const Owner started = self->owner();
    const InboxRepository repository = *self->m_repository;
    const bool withFiles = !message->mediaItems().isEmpty();
    self->m_sending = true;
    if (withFiles)
        self->updateProgress(1, 1);
    self->refreshRowActions();
    emit self->stateChanged();
    InboxRepository::Progress progress;
    // The callback exists only for messages with files. For plain text an empty function is passed
    // and no progress is shown.
    if (withFiles)
        progress = [self](qint64 sent, qint64 total) {
            if (self)
                self->updateProgress(1, 1, sent, total);
        };
    // Separates two outcomes: empty means the call itself failed, while 0 means it ran but nothing
    // went out. Only a completed call reloads the timeline.
    std::optional<int> count;
    try {
        count = co_await repository.retryOutbox(*message->localId, progress);
    } catch (...) {
    }
    if (!self || !self->sameOwner(started))
        co_return;
    if (count) {
        self->reloadTimeline(message->direction == MessageDirection::internal);
        if (*count == 0)
            self->showSnack(QString::fromUtf8("Vẫn chưa gửi được. Hãy kiểm tra kết nối."));
    } else {
        self->showSnack(QString::fromUtf8("Chưa thể thử lại. Nội dung vẫn được giữ."));
    }
    self->m_sending = false;
    self->m_progress.reset();
    self->refreshRowActions();
    emit self->stateChanged();
}

// The returned label is also the command: recover() compares it with the same literals, so a
// change of wording here must be made there too. An empty label means nothing is offered, as for a
// text message whose text is blank.
QString ChatScreenState::recoveryLabelFor(const ChatMessage &message) const
{
    if (message->direction != MessageDirection::outbound || !message->messengerWindowFailure() || m_sending
        || !canCompose())
        return {};
    if (message->mediaItems().isEmpty())
        return message->text.value_or(QString()).trimmed().isEmpty() ? QString() : QString::fromUtf8("Khôi phục bản nháp");
    return messengerBlocksSend(m_now) ? QString::fromUtf8("Xem tệp đã lưu") : QString::fromUtf8("Chọn lại tệp");
}

void ChatScreenState::recover(const QString &messageId)
{
    const std::optional<ChatMessage> message = shownMessage(messageId);
    if (!message)
        return;
    // The label is worked out afresh, so the action follows the present state. If the window
    // expired since the row was drawn, the saved file is opened instead of the picker.
    const QString label = recoveryLabelFor(*message);
    if (label == u"Khôi phục bản nháp") {
        restoreFailedDraft(QPointer<ChatScreenState>(this), *message);
    } else if (label == u"Xem tệp đã lưu") {
        openAttachment(messageId, 0);
    } else if (label == u"Chọn lại tệp") {
        // first() relies on recoveryLabelFor giving the file labels only when there is at least
        // one media item.
        const MessageMedia media = (*message)->mediaItems().first().media();
        attach(media == MessageMedia::image || media == MessageMedia::sticker ? QString::fromUtf8("image")
               : media == MessageMedia::video                                 ? QString::fromUtf8("video")
                                                                              : QString::fromUtf8("file"));
    }
}

// Puts the text of a refused message back into the composer. With "A" typed and "B" refused, the
// result is "A", a blank line, then "B", once the user agrees. If the composer is blank or already
// holds "B", it becomes "B" without a question.
QCoro::Task<> ChatScreenState::restoreFailedDraft(QPointer<ChatScreenState> self, ChatMessage message)
{
    const QString text = message->text.value_or(QString()).trimmed();
    if (text.isEmpty() || self->m_sending)
        co_return;
    const QString current = self->m_composerText;
    const std::optional<QString> principal = self->m_principal;
    QString next = text;
    if (!current.trimmed().isEmpty() && current.trimmed() != text) {
        // Joins what is being typed only when the user says so.
        rt::Navigator *navigator = rt::Navigator::of(self.data());
        if (!navigator)
            co_return;
        const QVariant answer = co_await navigator->showModalBottomSheet(appendDraftSheet());
        // The answer applies only to the state in which it was asked. Closing the sheet without
        // accepting, a send in progress, edited text or a changed m_principal all drop it.
        if (!self || answer != QVariant(true) || self->m_closed || self->m_sending || self->m_composerText != current
            || self->m_principal != principal)
            co_return;
        next = current + QString::fromUtf8("\n\n") + text;
    }
    // Recovery is offered for outbound messages only, so the text must not go out as an internal
    // note.
    self->m_internalNote = false;
    self->m_draftEdited = true;
    self->setComposer(next);
    emit self->stateChanged();
    co_await persistDraft(self, next);
}

// A refusal by the server takes precedence over the window computed from the clock. An empty
// result means nothing is known about the window.
std::optional<MessengerWindowState> ChatScreenState::messengerStateAt(const QDateTime &time) const
{
    if (m_messengerRejection)
        return m_messengerRejection;
    const std::optional<MessengerWindow> &window = conversation()->messengerWindow;
    if (!window)
        return std::nullopt;
    return window->stateAt(time);
}

// A recorded rejection blocks whatever its state is, even `unknown`. Without one, only `expired`
// blocks, so a conversation with no window data can still be sent to.
bool ChatScreenState::messengerBlocksSend(const QDateTime &time) const
{
    if (m_messengerRejection)
        return true;
    const std::optional<MessengerWindowState> state = messengerStateAt(time);
    return state && *state == MessengerWindowState::expired;
}

QString ChatScreenState::messengerState() const
{
    const std::optional<MessengerWindowState> state = messengerStateAt(m_now);
    return state ? state->name() : QString();
}

QString ChatScreenState::messengerNotice() const
{
    const std::optional<MessengerWindowState> state = messengerStateAt(m_now);
    if (!state)
        return {};
    const std::optional<MessengerWindow> &window = conversation()->messengerWindow;
    return messengerNoticeText(*state, window ? window->expiresAt : std::nullopt, m_now);
}

// Reports whether the error was a Messenger refusal and, if so, records it. The exception is
// rethrown to recover its type; a null pointer or another type gives false. On a closed screen the
// answer is still true, but no state changes.
bool ChatScreenState::handleMessengerRejection(const std::exception_ptr &error)
{
    std::optional<MessengerWindowState> state;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        state = MessengerWindowState::fromErrorCode(failure.code());
    } catch (...) {
    }
    if (!state)
        return false;
    if (!m_closed) {
        m_messengerRejection = state;
        const std::optional<MessengerWindow> &window = conversation()->messengerWindow;
        // Kept as the mark that liftMessengerRejection compares with: only a newer customer
        // message ends the block.
        m_rejectionCustomerMessageAt = window ? window->lastCustomerMessageAt : std::nullopt;
        rebuildTimeline();
        emit stateChanged();
        refreshConversationDetails(QPointer<ChatScreenState>(this), false);
    }
    return true;
}

// Ends a recorded rejection once the customer has written again. If the last customer message was
// at 10:00 when the refusal came, fresh data still showing 10:00 keeps the block even if the
// window reads open, and 10:05 lifts it. If no time was recorded, one customer message time in the
// fresh data is enough.
void ChatScreenState::liftMessengerRejection(const Conversation &fresh)
{
    if (!m_messengerRejection || !fresh->messengerWindow)
        return;
    const MessengerWindow &window = *fresh->messengerWindow;
    const MessengerWindowState state = window.stateAt(clockNow());
    if (state != MessengerWindowState::open && state != MessengerWindowState::expiring)
        return;
    if (!window.lastCustomerMessageAt)
        return;
    if (m_rejectionCustomerMessageAt && !(*window.lastCustomerMessageAt > *m_rejectionCustomerMessageAt))
        return;
    m_messengerRejection.reset();
    m_rejectionCustomerMessageAt.reset();
}

} // namespace vudar::chat
