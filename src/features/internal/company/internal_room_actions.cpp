// The room's tasks, the message actions, photos and files, and the notification targets.
#include "features/internal/company/internal_room_state.h"

#include "core/providers/session_providers.h"
#include "features/internal/tasks/internal_task_sheets.h"
#include "runtime/navigator.h"
#include "shared/widgets/write_guard.h"

#include <QTimer>

namespace vudar::internal {

namespace {

const QUrl actionsSheet(QStringLiteral("qrc:/qt/qml/Vudar/Internal/InternalMessageActions.qml"));
const QUrl messageSheet(QStringLiteral("qrc:/qt/qml/Vudar/Internal/InternalMessageSheet.qml"));
const QUrl photoViewer(QStringLiteral("qrc:/qt/qml/Vudar/Internal/InternalPhotoViewer.qml"));
const QUrl dialogPage(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml"));

// Both conditions are needed: a MIME type alone does not make an image the viewer can fetch, so an
// attachment with an empty path stays out of the gallery.
bool isImage(const InternalAttachment &a)
{
    return a.mime.startsWith(QStringLiteral("image/")) && !a.path.isEmpty();
}

} // namespace

// The coroutine reads m_repository and m_session straight away and without a check of its own, so
// the conditions are settled here. Offline, before the first page has arrived or after a change of
// owner, the tap does nothing.
void InternalRoomState::openTasks()
{
    if (!online() || !m_page || !ownsSession())
        return;
    runOpenTasks(QPointer<InternalRoomState>(this));
}

// Opens the task list and gives it two callbacks into the room. Both may be called after the room
// has gone, so they hold a QPointer and test it on each call.
QCoro::Task<> InternalRoomState::runOpenTasks(QPointer<InternalRoomState> self)
{
    QPointer<InternalRoomState> guard = self;
    // A change made in the task list reloads the room's tasks quietly, so a failure there shows no
    // second error and only the labels on the rows go without an update.
    std::function<void()> onChanged = [guard] {
        if (guard)
            runLoadTasks(guard, true);
    };
    // This lambda is not a coroutine itself: it hands on the task of runLoadTasks, which keeps its
    // own copy of the pointer. A gone room answers with an empty list through a lambda without
    // captures, so no frame refers to a destroyed closure. Here quiet is false, so a failure
    // reaches the task list.
    InternalTaskContext::LoadTasks loadTasks = [guard]() -> QCoro::Task<QList<InternalTask>> {
        if (!guard)
            return []() -> QCoro::Task<QList<InternalTask>> { co_return QList<InternalTask>(); }();
        return runLoadTasks(guard, false);
    };
    co_await openInternalTasks(self.data(), self->container(), self->m_repository, self->m_session, std::move(onChanged),
                               std::move(loadTasks));
}

// An empty id starts a task that belongs to no message. An id that find no longer knows gives the
// same result, because related then stays unset.
void InternalRoomState::createTask(const QString &messageId)
{
    if (!online() || !m_page || !m_page->canAssign || !ownsSession())
        return;
    std::optional<InternalMessage> related;
    if (!messageId.isEmpty())
        related = find(messageId);
    runCreateTask(QPointer<InternalRoomState>(this), std::move(related));
}

// Waits for the composer, then shows the new task without waiting for the server's list. The
// message is handed over by value, so it outlives any change to the room while the composer is
// open.
QCoro::Task<> InternalRoomState::runCreateTask(QPointer<InternalRoomState> self, std::optional<InternalMessage> related)
{
    const std::optional<InternalTask> created = co_await openInternalTaskComposer(
        self.data(), self->container(), self->m_repository, self->m_session, std::move(related));
    if (!self || !created || !self->ownsSession())
        co_return;
    // m_tasks is keyed by message id, so a task without a message has no row to label and is left
    // out. With the entry in place, rebuild draws the label at once and load then fetches the
    // room.
    if (!created->messageId.isEmpty())
        self->m_tasks.insert(created->messageId, *created);
    self->rebuild();
    self->load();
}

// A recalled message offers no actions, and neither does a room where the user may not post. The
// message is copied into the coroutine, so its reference into the room's map is not held across
// the waits.
void InternalRoomState::messageAction(const QString &messageId)
{
    const std::optional<InternalMessage> message = find(messageId);
    if (!online() || !message || message->recalled || !m_page || !m_page->canPost)
        return;
    runMessageAction(QPointer<InternalRoomState>(this), *message);
}

// Shows the action sheet, carries out the choice and puts the server's answer back into the room.
// It works from the message as it was when tapped: if that copy was pinned, the sheet offers to
// unpin and the request asks for unpinned, even when a poll changed the room in between.
QCoro::Task<> InternalRoomState::runMessageAction(QPointer<InternalRoomState> self, InternalMessage message)
{
    QPointer<rt::Navigator> navigator = self->navigator();
    if (!navigator)
        co_return;
    const bool mine = self->m_session && message.authorId == self->m_session->user().id;
    const InternalRoomPage page = *self->m_page;
    // The rights come from the page held when the sheet opened. Recall is offered for one's own
    // messages and, for other people's, to those who may pin.
    QVariantMap properties{
        {QStringLiteral("pinLabel"), page.canPin ? (message.pinned ? QStringLiteral("Bỏ ghim") : QStringLiteral("Ghim tin nhắn")) : QString()},
        {QStringLiteral("canTask"), page.canAssign},
        {QStringLiteral("canRecall"), mine || page.canPin},
    };
    rt::Route sheet = rt::Route::page(actionsSheet, std::move(properties), QStringLiteral("internal/actions"));
    const QVariant chosen = co_await navigator->showModalBottomSheet(std::move(sheet));
    // An invalid value means that the sheet was dismissed without a choice. The room may also have
    // closed or changed owner while the sheet was up, so the state is tested before anything is
    // read from it.
    if (!self || self->m_closed || !self->ownsSession() || !chosen.isValid())
        co_return;
    const QString choice = chosen.toString();
    if (choice == u"reply") {
        // The reply target is part of what gets sent, so the local id kept for an earlier try no
        // longer fits and is dropped.
        self->m_replyTo = message;
        self->m_textLocalId.reset();
        emit self->stateChanged();
        emit self->focusComposer();
        co_return;
    }
    if (choice == u"task") {
        // createTask looks the message up again and tests canAssign itself, so a right lost while
        // the sheet was open still counts.
        self->createTask(message.id);
        co_return;
    }
    if (choice == u"recall") {
        QVariantMap dialog{{QStringLiteral("title"), QStringLiteral("Thu hồi tin nhắn?")},
                           {QStringLiteral("text"), QStringLiteral("Tin nhắn sẽ được thu hồi trong phòng Nội bộ.")},
                           {QStringLiteral("acceptText"), QStringLiteral("Thu hồi")},
                           {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
                           {QStringLiteral("destructive"), true}};
        rt::Route confirm = rt::Route::page(dialogPage, std::move(dialog), QStringLiteral("internal/recall"));
        // The navigator can disappear during the first wait, independently of the room, which is
        // why it is held in a QPointer and tested again before the dialog.
        if (!navigator)
            co_return;
        const QVariant confirmed = co_await navigator->showDialog(std::move(confirm));
        // Dismissing the dialog gives an invalid value, which converts to false and counts as a
        // refusal.
        if (!self || !self->ownsSession() || confirmed.toBool() != true)
            co_return;
    }
    // Local copies keep the repository and session alive for the request, even if the room is
    // destroyed before the answer comes.
    const AuthSessionPtr session = self->m_session;
    const std::shared_ptr<InternalRepository> repository = self->m_repository;
    try {
        InternalMessage updated;
        if (choice == u"pin") {
            updated = co_await widgets::guardWrite(repository->pin(session, message.id, !message.pinned));
        } else if (choice == u"recall") {
            updated = co_await widgets::guardWrite(repository->recall(session, message.id));
        } else {
            // A second tap on one's own reaction takes it back.
            const bool own = std::any_of(message.reactions.cbegin(), message.reactions.cend(),
                                         [&](const InternalReaction &r) { return r.mine && r.emoji == choice; });
            // Whatever is neither reply, task, pin nor recall is taken as an emoji. An unset value
            // asks the repository to withdraw the reaction; a set one places it.
            std::optional<QString> emoji;
            if (!own)
                emoji = choice;
            updated = co_await widgets::guardWrite(repository->react(session, message.id, emoji));
        }
        // An answer that carries another id is dropped. replaceMessage changes only the stored
        // copy, so rebuild must follow for the row to show it.
        if (self && self->ownsSession() && updated.id == message.id) {
            self->replaceMessage(updated);
            self->rebuild();
        }
    } catch (const ApiFailure &e) {
        if (self)
            self->notice(e.message());
    }
}

void InternalRoomState::openPhotos(const QVariantList &photos, int index)
{
    runOpenPhotos(QPointer<InternalRoomState>(this), photos, index);
}

// Opens the viewer on all photos of the room, so that one can swipe from message to message, or on
// just the given photos when the tapped one is not among them.
QCoro::Task<> InternalRoomState::runOpenPhotos(QPointer<InternalRoomState> self, QVariantList photos, int index)
{
    if (!self->ownsSession() || !self->online()) {
        self->notice(QStringLiteral("Cần kết nối mạng để kiểm tra ảnh Nội bộ."));
        co_return;
    }
    QVariantList room;
    // The maps must have exactly the keys and values that the caller's photos carry, since indexOf
    // below compares whole maps. An extra key on one side would make the search miss.
    for (const InternalMessage &m : self->timeline())
        if (!m.recalled)
            for (const InternalAttachment &a : m.attachments)
                if (isImage(a))
                    room.append(QVariantMap{{QStringLiteral("path"), a.path}, {QStringLiteral("staged"), false}});
    QVariantList shown = photos;
    int start = index;
    if (index >= 0 && index < photos.size()) {
        // The index moves from the message's list to the room's. With five photos in earlier
        // messages, the second photo of this one arrives as index 1 and starts at 6. Photos that
        // are not found, such as staged ones, keep their own list and index.
        const int found = int(room.indexOf(photos.at(index)));
        if (found >= 0) {
            shown = room;
            start = found;
        }
    }
    QPointer<rt::Navigator> navigator = self->navigator();
    // The emptiness test also protects the clamp below, whose upper bound would be -1 for an empty
    // list.
    if (!navigator || shown.isEmpty())
        co_return;
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(self->container())},
                           {QStringLiteral("photos"), shown},
                           {QStringLiteral("initialIndex"), std::clamp(start, 0, int(shown.size()) - 1)},
                           {QStringLiteral("session"), QVariant::fromValue(self->m_session)}};
    rt::Route page = rt::Route::page(photoViewer, std::move(properties), QStringLiteral("internal/photos"));
    co_await navigator->push(std::move(page));
}

// The index comes from the view and may be out of date after a poll has replaced the message, so
// it is checked against the attachments held now.
void InternalRoomState::openFile(const QString &messageId, int attachmentIndex)
{
    const std::optional<InternalMessage> message = find(messageId);
    if (!message || attachmentIndex < 0 || attachmentIndex >= message->attachments.size())
        return;
    const InternalAttachment attachment = message->attachments.at(attachmentIndex);
    if (!ownsSession() || attachment.path.isEmpty())
        return;
    if (!online()) {
        notice(QStringLiteral("Cần kết nối mạng để kiểm tra tệp Nội bộ."));
        return;
    }
    runOpenFile(QPointer<InternalRoomState>(this), attachment);
}

// The opener and the attachment are held by the coroutine, so opening goes on if the room closes;
// only the error message needs the room.
QCoro::Task<> InternalRoomState::runOpenFile(QPointer<InternalRoomState> self, InternalAttachment attachment)
{
    const AttachmentOpener opener = self->container()->container().read(attachmentOpenerProvider);
    try {
        co_await opener.open(attachment.mime, attachment.name, attachment.path, true);
    } catch (const std::exception &e) {
        if (self) {
            // The application's own exceptions carry a text meant for the user. Any other
            // exception gets the general sentence instead of its technical wording.
            const auto *failure = dynamic_cast<const rt::Exception *>(&e);
            self->notice(failure ? failure->message() : QStringLiteral("Không mở được tệp."));
        }
    }
}

// Defers the opening to the next turn of the event loop, so a target set while the screen is being
// built waits for that to finish. The timer is bound to this object and does not fire once it is
// destroyed.
void InternalRoomState::queueTarget()
{
    if (!m_target || !m_activeTab)
        return;
    QTimer::singleShot(0, this, [this] { runOpenTarget(QPointer<InternalRoomState>(this)); });
}

// Fetches the task or message a notification points to, shows it and then reports the target as
// handled. If a target names both, the task wins. One run at a time: m_openingTarget turns away
// the calls that polls and reconnects make meanwhile.
QCoro::Task<> InternalRoomState::runOpenTarget(QPointer<InternalRoomState> self)
{
    if (self->m_closed || !self->isActive() || !self->m_target || self->m_openingTarget || !self->online())
        co_return;
    self->m_openingTarget = true;
    const InternalNotificationTarget target = *self->m_target;
    const AuthSessionPtr session = self->m_session;
    const std::shared_ptr<InternalRepository> repository = self->m_repository;
    // Asked after each fetch, before anything is shown. A target that was cleared or replaced in
    // the meantime no longer equals the copy, so its sheet does not open.
    const auto stillThere = [&]() {
        return self && !self->m_closed && self->isActive() && self->ownsSession() && self->m_target == target;
    };
    try {
        if (target.taskId) {
            const InternalTask task = co_await repository->task(session, *target.taskId);
            if (stillThere()) {
                if (task.id != *target.taskId)
                    throw InternalRepository::taskNotOpened();
                const bool changed = co_await openInternalTaskDetail(self.data(), self->container(), repository, session, task);
                // The detail page reports whether it changed the task; only then are the labels in
                // the room loaded again.
                if (changed && self && self->ownsSession())
                    runLoadTasks(self, true);
            }
        } else if (target.messageId) {
            const InternalMessage message = co_await repository->message(session, *target.messageId);
            if (stillThere()) {
                if (message.id != *target.messageId)
                    throw InternalRepository::messageNotFound();
                QPointer<rt::Navigator> navigator = self->navigator();
                if (navigator) {
                    // The sheet draws the fetched copy through the room, which knows its reply and task.
                    if (!self->m_messages.contains(message.id))
                        self->m_sheetMessages.insert(message.id, message);
                    // Rebuilding raises stateChanged before the sheet is created, so bindings are
                    // up to date with the added copy.
                    self->rebuild();
                    QVariantMap properties{{QStringLiteral("room"), QVariant::fromValue(self.data())},
                                           {QStringLiteral("messageId"), message.id},
                                           {QStringLiteral("session"), QVariant::fromValue(session)},
                                           {QStringLiteral("container"), QVariant::fromValue(self->container())}};
                    rt::Route sheet = rt::Route::page(messageSheet, std::move(properties), QStringLiteral("internal/message"));
                    rt::SheetOptions options;
                    options.heightFraction = 0;
                    co_await navigator->showModalBottomSheet(std::move(sheet), options);
                    // The wait ends when the sheet closes. The fetched copy has no further use
                    // then, and removing it stops find from returning an old version.
                    if (self)
                        self->m_sheetMessages.remove(message.id);
                }
            }
        }
    } catch (const ApiFailure &e) {
        if (self)
            self->notice(e.message());
    }
    if (!self)
        co_return;
    // Reached after success, after an API failure and when the target was dropped, so a later
    // target is not blocked by this one.
    self->m_openingTarget = false;
    if (!self->m_closed)
        emit self->targetHandled(QVariantMap{
            {QStringLiteral("messageId"), target.messageId ? QVariant(*target.messageId) : QVariant()},
            {QStringLiteral("taskId"), target.taskId ? QVariant(*target.taskId) : QVariant()},
            {QStringLiteral("branchId"), target.branchId ? QVariant(*target.branchId) : QVariant()}});
    // A target that arrived during this run was turned away by m_openingTarget, so it is queued
    // now. The pointer is tested once more because a receiver of targetHandled may have closed the
    // room.
    if (self && self->m_target && *self->m_target != target)
        self->queueTarget();
}

} // namespace vudar::internal
