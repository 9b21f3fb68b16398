// The branch room's composer and send with its receipt check, and the doors to the branch's tasks.
#include "features/internal/branch/branch_room_state.h"

#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"
#include "features/internal/branch/branch_media_picker.h"
#include "features/internal/tasks/branch_task_transport.h"
#include "features/internal/tasks/internal_task_sheets.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/write_guard.h"

#include <QUuid>

namespace vudar::internal {

namespace {

const QString roomPath = QStringLiteral("/internal/chat");

// Gives strings and integers one text form, so an id sent as 42 or as "42" compares equal. Null,
// missing, boolean, floating and compound values all become an empty string, so a caller that must
// tell absent from empty has to check that itself.
QString textOf(const boost::json::value *value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
    if (value->is_int64())
        return QString::number(value->get_int64());
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    return {};
}

// QString::size() counts UTF-16 units, so an emoji outside the basic plane would count as 2.
// Converting to UCS-4 counts it as 1, the unit in which the text limit is expressed.
qsizetype codePoints(const QString &text)
{
    return qsizetype(text.toUcs4().size());
}

} // namespace

// Text equal to the stored value stops here, so a view that writes back what it was just given
// sets off no further signal.
void BranchRoomState::composerEdited(const QString &text)
{
    if (text == m_composerText)
        return;
    m_composerText = text;
    emit composerTextChanged();
}

// Keeps a copy of the quoted message, so the quote no longer depends on the timeline. Unknown or
// recalled messages, a room that is not writable and a send in flight leave the current quote as
// it is.
void BranchRoomState::reply(const QString &messageId)
{
    const std::optional<InternalMessage> message = find(messageId);
    if (!message || message->recalled || !m_writable || m_sendToken)
        return;
    m_replyTo = message;
    m_sendError.reset();
    emit stateChanged();
}

// The quote stays fixed while a send runs.
void BranchRoomState::clearReply()
{
    if (m_sendToken)
        return;
    m_replyTo.reset();
    emit stateChanged();
}

// Empties the attachment slot and discards the draft, unless the send in flight is using that same
// draft. In that case only this reference is dropped and the file stays readable for the upload.
void BranchRoomState::removeMedia()
{
    if (m_mediaDraft) {
        // A draft that a send in flight still reads is deleted by nothing but its owner's end.
        if (!(m_pending && m_pending->media == m_mediaDraft && m_sendToken))
            m_mediaDraft->discard();
    }
    m_mediaDraft.reset();
    if (!m_closed)
        emit stateChanged();
}

// Checks everything before the coroutine starts, because runPick uses the graph and the session
// without testing them again. A second pick, or a pick during a send, is ignored.
void BranchRoomState::pickMedia()
{
    rt::ProviderContainer *g = graph();
    if (!g || !m_scope || !sessionOf(g->read(authControllerProvider)) || !canSend(*m_scope) || !mediaAllowed(*m_scope)
        || m_picking || m_sendToken)
        return;
    runPick(QPointer(this), *m_scope);
}

// Runs one pick and stores its draft. Until the first co_await the object is still alive, since
// the caller is on the stack; after it, self must be tested before each use.
QCoro::Task<> BranchRoomState::runPick(QPointer<BranchRoomState> self, BranchRoomScope scope)
{
    self->m_picking = true;
    emit self->stateChanged();
    rt::ProviderContainer *g = self->graph();
    const AuthSessionPtr session = sessionOf(g->read(authControllerProvider));
    const BranchMediaPick pick = g->read(branchMediaPickerProvider);
    try {
        const std::optional<BranchMediaDraft> draft = co_await pick(self.data(), g, session);
        if (draft) {
            // The sheet may have been open for long, so the rights are checked again for the scope
            // the pick began with. A draft that arrives too late has no other owner and is
            // discarded.
            if (self && self->canSend(scope) && self->mediaAllowed(scope)) {
                // The earlier draft is released before the new one takes its place, otherwise its
                // recording would be left without an owner.
                self->removeMedia();
                self->m_mediaDraft = *draft;
                self->m_sendError.reset();
            } else {
                draft->discard();
            }
        }
    } catch (const ApiFailure &failure) {
        // A refused file is reported in the same error slot as a failed send, and only while the
        // room still accepts attachments.
        if (self && self->canSend(scope) && self->mediaAllowed(scope))
            self->m_sendError = failure.message();
    } catch (...) {
        if (self && self->canSend(scope) && self->mediaAllowed(scope))
            self->m_sendError = QStringLiteral("Chưa mở được thiết bị hoặc tệp đã chọn.");
    }
    if (self && !self->m_closed) {
        self->m_picking = false;
        emit self->stateChanged();
    }
}

// Takes a snapshot of scope, text, attachment and quote, then starts the request. The text is
// trimmed first, so blanks alone count as empty, yet an attachment may go without text. The page
// must have loaded and allow posting.
void BranchRoomState::send()
{
    if (!m_scope)
        return;
    const BranchRoomScope scope = *m_scope;
    const QString text = m_composerText.trimmed();
    const std::optional<BranchMediaDraft> draft = m_mediaDraft;
    const PageState page = readPage(scope);
    if ((text.isEmpty() && !draft) || (draft && !mediaAllowed(scope)) || codePoints(text) > maxTextCodePoints || m_sendToken
        || m_picking || !canSend(scope) || page.isLoading() || !page.hasValue() || !page.valueOrNull()->canPost)
        return;
    // Zero stands for no quoted message, and the request then leaves the field out.
    const qint64 replyTo = m_replyTo ? branchMessageId(m_replyTo->id) : 0;
    PendingSend pending;
    // Repeating an unconfirmed send with the same text, quote and attachment reuses its local id.
    // After a failed "ok", sending "ok" again carries the old id, while "ok!" gets a fresh one.
    if (m_pending && m_pending->text == text && m_pending->replyToId == replyTo && m_pending->media == draft)
        pending = *m_pending;
    else
        pending = PendingSend{QUuid::createUuid().toString(QUuid::WithoutBraces), draft, replyTo, text};
    const std::shared_ptr<ApiClient> client = graph()->read(apiClientProvider);
    if (!client || client->config().profile() != BackendProfile::company)
        return;
    // The pending send is stored before the request starts and outlives a failure, which is what
    // makes reusing its id possible.
    m_pending = pending;
    m_sendToken = rt::CancelToken();
    // The serial identifies this send, so that late callbacks of an earlier one can be told apart.
    const quint64 serial = ++m_sendSerial;
    m_sendError.reset();
    m_uploadProgress.reset();
    emit stateChanged();
    runSend(QPointer(this), scope, std::move(pending), serial);
}

// Posts one message and accepts it only when the reply proves that exactly this message was
// stored. The pending send is held by value, so its draft outlives the room object if that goes
// first.
QCoro::Task<> BranchRoomState::runSend(QPointer<BranchRoomState> self, BranchRoomScope scope, PendingSend pending, quint64 serial)
{
    const rt::CancelToken token = *self->m_sendToken;
    // True while this send is still the room's current one. If send 3 ends after send 4 has begun,
    // the serials differ and send 3 leaves the state alone.
    const auto mine = [&] { return self && !self->m_closed && self->m_sendToken && self->m_sendSerial == serial; };
    // Adds the right to post, and to attach media when there is a draft. It is evaluated both
    // before the request and after the reply, as the rights may change in between.
    const auto guards = [&] {
        return mine() && self->canSend(scope) && (!pending.media || self->mediaAllowed(scope));
    };
    try {
        RequestBody body;
        if (pending.media) {
            QList<std::pair<QString, QString>> fields{{QStringLiteral("text"), pending.text},
                                                      {QStringLiteral("local_id"), pending.localId}};
            if (pending.replyToId > 0)
                fields.append({QStringLiteral("reply_to_id"), QString::number(pending.replyToId)});
            body = pending.media->multipart(fields);
        } else {
            boost::json::object json{{"text", pending.text.toStdString()}, {"local_id", pending.localId.toStdString()}};
            if (pending.replyToId > 0)
                json["reply_to_id"] = pending.replyToId;
            body = boost::json::value(std::move(json));
        }
        if (guards()) {
            RequestOptions options = branchRequestOptions(scope, true);
            options.cancel = token;
            if (pending.media) {
                const QPointer<BranchRoomState> guard = self;
                // The callback may run after the room is gone or another send has begun, so it
                // captures a guarded pointer and the serial. An unknown total is skipped, which
                // also avoids dividing by zero; 512 of 2048 bytes gives 0.25.
                options.onSendProgress = [guard, scope, serial](qint64 sent, qint64 total) {
                    if (total <= 0 || !guard || !guard->m_sendToken || guard->m_sendSerial != serial || !guard->mediaAllowed(scope))
                        return;
                    guard->m_uploadProgress = std::clamp(double(sent) / double(total), 0.0, 1.0);
                    emit guard->stateChanged();
                };
            }
            const std::shared_ptr<ApiClient> client = self->graph()->read(apiClientProvider);
            const ApiResponse response = co_await widgets::guardWrite(client->post(roomPath, std::move(body), std::move(options)));
            if (guards()) {
                const std::optional<boost::json::object> meta = branchRoomProof(response.data, scope);
                const boost::json::value *data =
                    response.data.is_object() ? response.data.get_object().if_contains("data") : nullptr;
                const boost::json::object *message = data ? data->if_object() : nullptr;
                // A success status alone is not enough: local id, author, quoted message,
                // attachments and text must all match what was sent. The text needs its own string
                // check because textOf would turn the number 5 into "5" and a missing field into
                // an empty text, which would match a message that has only an attachment.
                const bool accepted = meta && textOf(meta->if_contains("local_id")) == pending.localId
                    && (response.statusCode == 200 || response.statusCode == 201) && message
                    && branchMessageId(message->if_contains("id")) > 0 && textOf(message->if_contains("author_id")) == scope.actorId
                    && branchMessageId(message->if_contains("reply_to_id")) == pending.replyToId
                    && branchMediaMatchesReceipt(message->if_contains("attachments"), pending.media)
                    && message->if_contains("text") && message->at("text").is_string()
                    && textOf(message->if_contains("text")) == pending.text;
                if (accepted) {
                    // Forgetting the pending send gives the next message a new local id, even if
                    // its text is the same.
                    self->m_pending.reset();
                    self->m_replyTo.reset();
                    self->m_composerText.clear();
                    emit self->composerTextChanged();
                    emit self->composerReplaced(QString());
                    // The file was sent: a recording is deleted, a user's own file stays.
                    self->m_sendToken.reset();
                    self->removeMedia();
                    // The token is put back so that the closing block still recognises this send
                    // as current and clears the token and the progress.
                    self->m_sendToken = token;
                    self->invalidateRoom(scope);
                } else {
                    // The composer and the pending send stay untouched here, so sending again
                    // repeats the request with the same local id.
                    self->m_sendError = QStringLiteral("ERP chưa xác nhận tin nhắn. Gửi lại để kiểm tra.");
                }
            }
        }
    } catch (const HttpException &failure) {
        if (mine() && self->readWriteScope() == scope) {
            self->m_sendError = failure.message();
            // These statuses can mean that the user's rights have changed, so the capabilities are
            // fetched anew instead of being relied on.
            const int status = failure.statusCode().value_or(0);
            if (status == 401 || status == 403 || status == 404 || status == 409)
                self->invalidateCapabilities();
        }
    } catch (const ApiFailure &failure) {
        if (mine() && self->canSend(scope))
            self->m_sendError = failure.message();
    } catch (...) {
        if (mine() && self->canSend(scope))
            self->m_sendError = QStringLiteral("Chưa thể đọc tệp để gửi. Hãy thử lại.");
    }
    if (!self) {
        // The room went while this send still read its recording: the send was its last owner.
        if (pending.media)
            pending.media->discard();
        co_return;
    }
    // Success, failure and a request that was never posted all end here. Only the current send may
    // clear the token, or it would release the composer during a newer one.
    if (mine()) {
        self->m_sendToken.reset();
        self->m_uploadProgress.reset();
        emit self->stateChanged();
    }
}

// --- tasks ---

void BranchRoomState::openTasks()
{
    if (m_scope && pageLoaded())
        openWork(*m_scope, std::nullopt, std::nullopt);
}

// Starts a task from a message, which must still be in the timeline and not recalled. The message
// travels along as the task's related one.
void BranchRoomState::createTask(const QString &messageId)
{
    const std::optional<InternalMessage> message = find(messageId);
    if (m_scope && message && !message->recalled && m_writable && m_tasksOn)
        openWork(*m_scope, std::nullopt, message);
}

void BranchRoomState::openCard(const QString &messageId, const QString &taskId)
{
    const std::optional<InternalMessage> message = find(messageId);
    if (!m_scope || !message)
        return;
    // Only a card attached to this very message can be opened; an unknown task id does nothing.
    for (const InternalTask &card : message->workTaskCards)
        if (card.id == taskId) {
            openWork(*m_scope, card, std::nullopt);
            return;
        }
}

namespace {

// Builds a task transport bound to one branch and one scope. It receives a provider of the task
// right, a test of whether a session still fits, and an action for rejected requests that
// refreshes the capabilities.
std::shared_ptr<OwnedBranchTasks> branchTransport(QPointer<BranchRoomState> state, rt::ProviderContainer *g,
                                                  const BranchRoomScope &scope)
{
    rt::Provider<bool> right = rt::Provider<bool>([scope](rt::Ref &ref) { return ref.watch(branchTaskScopeProvider(scope)); }).autoDispose();
    const auto isCurrent = [state, scope](const AuthSessionPtr &session) {
        if (!state || !state->active() || !session || !state->container())
            return false;
        try {
            // The principal alone does not suffice: the same user with another credential
            // generation no longer matches the scope.
            return session->principalNamespace() == scope.principal && session->credentialGeneration() == scope.generation
                && state->container()->container().read(branchTaskScopeProvider(scope));
        } catch (...) {
            // A right that cannot be read counts as absent.
            return false;
        }
    };
    const auto rejected = [state] {
        if (state && state->container())
            state->container()->container().invalidate(mobileCapabilitiesProvider);
    };
    return std::make_shared<OwnedBranchTasks>(g->read(apiClientProvider), scope.branchId, std::move(right), isCurrent, rejected);
}

} // namespace

// Common entry to the three task screens: a card opens its detail, a related message opens the
// composer, and neither opens the list. A missing session or task right stops all of them.
void BranchRoomState::openWork(const BranchRoomScope &scope, std::optional<InternalTask> card, std::optional<InternalMessage> related)
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    const AuthSessionPtr session = sessionOf(g->read(authControllerProvider));
    if (!session || !readTaskScope(scope))
        return;
    if (card)
        runOpenCard(QPointer(this), scope, session, *card);
    else if (related)
        runCompose(QPointer(this), scope, session, *related);
    else
        runOpenTasks(QPointer(this), scope, session);
}

QCoro::Task<> BranchRoomState::runOpenTasks(QPointer<BranchRoomState> self, BranchRoomScope scope, AuthSessionPtr session)
{
    // This coroutine owns the transport until the task list closes. The callbacks below hold it
    // weakly, so a stored callback does not prolong its life; each locks it for the length of its
    // own call and fails, or returns false, once it is gone.
    const std::shared_ptr<OwnedBranchTasks> transport = branchTransport(self, self->graph(), scope);
    const QPointer<BranchRoomState> guard = self;
    std::function<void()> onChanged = [guard, scope] {
        if (guard && guard->readTaskScope(scope))
            guard->invalidateRoom(scope);
    };
    const std::weak_ptr<OwnedBranchTasks> weak = transport;
    InternalTaskContext::LoadTasks loadTasks = [weak, session]() -> QCoro::Task<QList<InternalTask>> {
        const std::shared_ptr<OwnedBranchTasks> tasks = weak.lock();
        if (!tasks)
            throw BranchInternalTasks::scopeFailure();
        BranchInternalTasks::Page page = co_await tasks->list(session);
        co_return page.tasks;
    };
    InternalTaskContext::PagedTasks pagedTasks = [weak, session](std::optional<QString> before)
        -> QCoro::Task<InternalTaskContext::TaskPage> {
        const std::shared_ptr<OwnedBranchTasks> tasks = weak.lock();
        if (!tasks)
            throw BranchInternalTasks::scopeFailure();
        BranchInternalTasks::Page page = co_await tasks->list(session, std::move(before));
        co_return InternalTaskContext::TaskPage{std::move(page.cursor), std::move(page.tasks)};
    };
    // Whether the user may write here is decided when the list opens.
    InternalTaskContext::CreateTask onCreate;
    if (self->canSend(scope)) {
        onCreate = [guard, scope, session, weak](QObject *view) -> QCoro::Task<bool> {
            const std::shared_ptr<OwnedBranchTasks> tasks = weak.lock();
            // The rights are checked again at the moment of creation, since the list may have been
            // open for a while.
            if (!guard || !tasks || !guard->canSend(scope) || !guard->readTaskScope(scope))
                co_return false;
            const std::optional<InternalTask> created =
                co_await openInternalTaskComposer(view, guard->container(), tasks, session, std::nullopt);
            // Reports success only if a task was created and the task right still holds for this
            // scope.
            co_return created && guard && guard->readTaskScope(scope);
        };
    }
    co_await openInternalTasks(self.data(), self->container(), transport, session, std::move(onChanged), std::move(loadTasks),
                               std::move(onCreate), std::move(pagedTasks));
}

// Opens the task composer for a message and reloads the room only when a task was really created,
// so that its new card can appear.
QCoro::Task<> BranchRoomState::runCompose(QPointer<BranchRoomState> self, BranchRoomScope scope, AuthSessionPtr session,
                                          InternalMessage related)
{
    if (!self->canSend(scope) || !self->readTaskScope(scope))
        co_return;
    const std::shared_ptr<OwnedBranchTasks> transport = branchTransport(self, self->graph(), scope);
    const std::optional<InternalTask> created =
        co_await openInternalTaskComposer(self.data(), self->container(), transport, session, std::move(related));
    if (created && self && self->readTaskScope(scope))
        self->invalidateRoom(scope);
}

// Fetches the task afresh before showing it, as the card in the timeline may be out of date. The
// flag admits one opening at a time, so a double tap sends a single request.
QCoro::Task<> BranchRoomState::runOpenCard(QPointer<BranchRoomState> self, BranchRoomScope scope, AuthSessionPtr session,
                                           InternalTask card)
{
    if (self->m_openingCard)
        co_return;
    self->m_openingCard = true;
    emit self->stateChanged();
    const std::shared_ptr<OwnedBranchTasks> transport = branchTransport(self, self->graph(), scope);
    const auto current = [&] { return self && !self->m_closed && self->active() && self->readTaskScope(scope); };
    try {
        const InternalTask task = co_await transport->detail(session, card.id, card.messageId);
        // If the user has moved to another route during the fetch, the detail is not pushed on top
        // of it.
        if (current() && self->routeIsCurrent()) {
            // The flag is lowered before the detail opens, because the next wait lasts until the
            // user closes it.
            self->m_openingCard = false;
            emit self->stateChanged();
            const bool changed = co_await openInternalTaskDetail(self.data(), self->container(), transport, session, task);
            if (changed && self && self->readTaskScope(scope))
                self->invalidateRoom(scope);
        }
    } catch (const ApiFailure &) {
        if (current()) {
            // A card that fails to open may be stale, so the room is reloaded as well as the
            // message shown.
            self->invalidateRoom(scope);
            if (rt::SnackBars *bars = rt::SnackBars::of(self))
                bars->show(QStringLiteral("Không mở được công việc. Vui lòng thử lại."));
        }
    }
    // Also covers the paths where no detail was opened, which would otherwise leave the flag set
    // and block later cards.
    if (self && !self->m_closed) {
        self->m_openingCard = false;
        emit self->stateChanged();
    }
}

} // namespace vudar::internal
