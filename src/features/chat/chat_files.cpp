// Files, voice notes, opening attachments, and the composer's "+" menu.
#include "features/chat/chat_screen_state.h"

#include "core/models/notification_session.h"
#include "core/providers/auth_controller.h"
#include "core/providers/feed_providers.h"
#include "core/providers/session_providers.h"
#include "features/chat/chat_file_picker.h"
#include "runtime/navigator.h"
#include "shared/widgets/sheets/capture_voice_clip.h"

#include <cmath>

namespace vudar::chat {

namespace {

const QUrl photoViewerPage(QString::fromUtf8("qrc:/qt/qml/Vudar/Chat/ChatPhotoViewer.qml"));

bool isImage(const ChatAttachment &attachment)
{
    return attachment.media() == MessageMedia::image;
}

// The path and staged pair is also the lookup key: runOpenAttachment builds the same map for the
// tapped photo and finds it by equality among those from photoList, so both must come from here.
QVariantMap photoReference(const ChatMessage &message, const ChatAttachment &attachment)
{
    return {{QString::fromUtf8("path"), attachment.mediaUrl},
            {QString::fromUtf8("staged"), message->id.startsWith(QString::fromUtf8("local:"))}};
}

rt::Route viewerRoute(rt::ContainerHandle *container, const QVariantList &photos, int at)
{
    return rt::Route::page(photoViewerPage,
                           {{QString::fromUtf8("container"), QVariant::fromValue(container)},
                            {QString::fromUtf8("photos"), photos},
                            {QString::fromUtf8("initialIndex"), at}},
                           QString::fromUtf8("chat_photos"));
}


} // namespace

// A kind other than image or video falls through to the document and audio list.
QStringList ChatScreenState::extensionsFor(const QString &kind)
{
    if (kind == u"image")
        return {QString::fromUtf8("jpg"), QString::fromUtf8("jpeg"), QString::fromUtf8("png"), QString::fromUtf8("webp"), QString::fromUtf8("gif")};
    if (kind == u"video")
        return {QString::fromUtf8("mp4"), QString::fromUtf8("mov")};
    return {QString::fromUtf8("pdf"), QString::fromUtf8("doc"), QString::fromUtf8("docx"), QString::fromUtf8("xls"), QString::fromUtf8("xlsx"),
            QString::fromUtf8("m4a"), QString::fromUtf8("mp3"), QString::fromUtf8("ogg"), QString::fromUtf8("wav"), QString::fromUtf8("aac")};
}

// Reads the provider at call time, so it can differ from m_session or from a session captured
// before a suspension. Null without a container.
AuthSessionPtr ChatScreenState::currentSession() const
{
    return container() ? sessionOf(container()->container().read(authControllerProvider)) : nullptr;
}

// Receives progress from file and voice sends, and does nothing once the screen is closed.
void ChatScreenState::updateProgress(int current, int total, qint64 sent, qint64 size)
{
    if (m_closed)
        return;
    std::optional<double> fraction;
    // A size of zero leaves the fraction empty instead of dividing by it. The clamp keeps an
    // overshoot such as 120 of 100 at 1.0.
    if (size >= 1)
        fraction = std::clamp(double(sent) / double(size), 0.0, 1.0);
    // Drops steps under one percent for the same file so the view isn't redrawn on each small
    // chunk: after 0.500, a report of 0.505 is skipped and 0.520 passes. A fraction of exactly 1.0
    // passes regardless, so the text can reach 100%.
    if (m_progress && m_progress->current == current && m_progress->total == total
        && std::abs(fraction.value_or(0) - m_progress->fraction.value_or(0)) < 0.01 && fraction != 1.0)
        return;
    m_progress = Progress{current, fraction, total};
    emit stateChanged();
}

// With file 2 of 5 at 0.426 this gives "Đang gửi tệp 2/5 · 43%". Without a known fraction the
// percentage is left out.
QString ChatScreenState::progressText() const
{
    if (!m_progress)
        return {};
    QString text = QString::fromUtf8("Đang gửi tệp %1/%2").arg(m_progress->current).arg(m_progress->total);
    if (m_progress->fraction)
        text += QString::fromUtf8(" · %1%").arg(qRound(*m_progress->fraction * 100));
    return text;
}

// A clip counts as pending only under the session it was recorded in, whereas voiceLabel describes
// whichever clip is held.
bool ChatScreenState::voicePending() const
{
    return m_pendingVoice && isSameNotificationSession(m_pendingVoice->session, m_session);
}

QString ChatScreenState::voiceLabel() const
{
    return m_pendingVoice ? QString::fromUtf8("Bản ghi · ") + m_pendingVoice->clip.durationLabel() : QString();
}

// Capabilities that aren't known yet don't block attaching. Recording and sending a voice clip do
// require them.
void ChatScreenState::attach(const QString &kind)
{
    if (m_sending || m_internalNote || m_closed || messengerBlocksSend(clockNow())
        || (m_capabilities && !m_capabilities->sendMessages))
        return;
    runAttach(QPointer<ChatScreenState>(this), kind);
}

// The screen can be destroyed or change owner while this is suspended, so self is tested again
// after a co_await before it is used.
QCoro::Task<> ChatScreenState::runAttach(QPointer<ChatScreenState> self, QString kind)
{
    // Taken before the first suspension: started is what later checks compare against, and the
    // repository copy lives in the coroutine frame, so an upload doesn't depend on the screen's
    // member.
    const Owner started = self->owner();
    const InboxRepository repository = *self->m_repository;
    const FilePicker picker = self->container()->container().read(chatFilePickerProvider);
    // Set before the picker opens. The task runs eagerly up to its first co_await, so a second
    // attach is already refused while the dialog is showing.
    self->m_sending = true;
    self->refreshRowActions();
    emit self->stateChanged();
    try {
        const QStringList picked = co_await picker(self.data(), extensionsFor(kind));
        // Cancelling yields an empty list, which skips straight to the cleanup at the end.
        if (self && self->sameOwner(started) && !picked.isEmpty()) {
            QStringList paths;
            int unsent = 0;
            // An empty path counts as unsent, while a repeated one is dropped without counting:
            // "a.pdf", "", "a.pdf" leaves one path and unsent at 1.
            for (const QString &path : picked) {
                if (path.isEmpty())
                    ++unsent;
                else if (!paths.contains(path))
                    paths << path;
            }
            bool blocked = false;
            bool gone = false;
            for (int n = 1; n <= paths.size(); ++n) {
                // Tested before each file because the previous upload suspended. Setting gone also
                // suppresses the reload and the message below, which belong to the conversation
                // the send started in.
                if (!self || !self->sameOwner(started)) {
                    gone = true;
                    break;
                }
                // Asked again with the current clock, since the answer can change while an earlier
                // file uploads.
                if (self->messengerBlocksSend(self->clockNow())) {
                    blocked = true;
                    break;
                }
                const int total = int(paths.size());
                self->updateProgress(n, total);
                std::exception_ptr error;
                const InboxRepository::Progress progress = [self, n, total](qint64 sent, qint64 size) {
                    if (self)
                        self->updateProgress(n, total, sent, size);
                };
                // Caught per file so that one failure doesn't end the batch: if the second of
                // three throws, unsent becomes 1 and the third is still tried.
                try {
                    co_await repository.sendAttachment(started.conversationId, paths.at(n - 1), progress);
                } catch (...) {
                    error = std::current_exception();
                }
                // A rejection that handleMessengerRejection recognises stops the loop, leaving
                // later files untried. Other errors are only counted.
                if (error && self && self->handleMessengerRejection(error)) {
                    blocked = true;
                    break;
                }
                if (error)
                    ++unsent;
            }
            // The page reloads even when some files failed. The blocked message takes precedence
            // over the unsent count, so only one of the two is shown.
            if (!gone && self && self->sameOwner(started)) {
                loadPage(self);
                emit self->scrollToLatestRequested();
                if (blocked)
                    self->showSnack(QString::fromUtf8("Messenger chưa cho gửi. Các tệp đã lưu được giữ, những tệp còn lại chưa gửi."));
                else if (unsent > 0)
                    self->showSnack(QString::fromUtf8("Có %1 tệp chưa gửi được. Kiểm tra mục Gửi lại trong hội thoại hoặc chọn lại tệp chưa được lưu.")
                                        .arg(unsent));
            }
        }
    } catch (...) {
        // Upload errors were already caught per file and don't arrive here, which is why the text
        // speaks of the picker.
        if (self)
            self->showSnack(QString::fromUtf8("Chưa mở được bộ chọn ảnh và tệp."));
    }
    // Success, cancel, failure and a changed owner all end here. Leaving m_sending set would keep
    // attaching, voice and the composer actions refused.
    if (!self)
        co_return;
    self->m_sending = false;
    self->m_progress.reset();
    self->refreshRowActions();
    emit self->stateChanged();
}

// Stricter than attach: it needs a session and known capabilities, and refuses while a clip is
// being recorded or is waiting, so at most one clip is held.
void ChatScreenState::recordVoice()
{
    if (m_sending || m_internalNote || messengerBlocksSend(clockNow()) || m_recordingVoice || m_pendingVoice || !m_session
        || !m_capabilities || !m_capabilities->sendMessages || m_closed)
        return;
    runRecordVoice(QPointer<ChatScreenState>(this));
}

QCoro::Task<> ChatScreenState::runRecordVoice(QPointer<ChatScreenState> self)
{
    // Kept to compare with the session in force once the capture ends, and stored with the clip so
    // that sendVoice can check it again.
    const AuthSessionPtr session = self->m_session;
    self->m_recordingVoice = true;
    emit self->stateChanged();
    widgets::VoiceCaptureRequest request;
    request.session = session;
    request.container = &self->container()->container();
    request.currentSession = [](rt::ProviderWatcher &w) { return sessionOf(w.watch(authControllerProvider)); };
    request.clock = self->m_clock;
    std::optional<VoiceClip> clip;
    // A throw leaves clip empty and continues like a capture that returned nothing, so
    // m_recordingVoice is still cleared below.
    try {
        clip = co_await widgets::captureVoiceClip(rt::Navigator::of(self.data()), std::move(request));
    } catch (...) {
    }
    // The clip is either handed to m_pendingVoice or discarded. It is discarded if the screen is
    // gone or closed, the session changed, or sending is no longer permitted, since nothing else
    // would hold it.
    if (clip) {
        if (self && !self->m_closed && isSameNotificationSession(session, self->currentSession()) && self->m_capabilities
            && self->m_capabilities->sendMessages)
            self->m_pendingVoice.emplace(PendingVoice{*clip, session});
        else
            clip->discard();
    }
    if (!self)
        co_return;
    self->m_recordingVoice = false;
    emit self->stateChanged();
}

// The clip's session is checked against the live one, so a recording made under one session isn't
// sent under another.
void ChatScreenState::sendVoice()
{
    if (m_sending || m_internalNote || messengerBlocksSend(clockNow()) || !m_pendingVoice
        || !isSameNotificationSession(m_pendingVoice->session, currentSession()) || !m_capabilities
        || !m_capabilities->sendMessages || m_closed)
        return;
    runSendVoice(QPointer<ChatScreenState>(this));
}

QCoro::Task<> ChatScreenState::runSendVoice(QPointer<ChatScreenState> self)
{
    // A copy, because the clip's path and session are still needed after the upload, when the
    // screen and its m_pendingVoice may no longer exist.
    const PendingVoice pending = *self->m_pendingVoice;
    const Owner started = self->owner();
    const InboxRepository repository = *self->m_repository;
    self->m_sending = true;
    emit self->stateChanged();
    // Shared with the onStaged callback, so the flag stays valid for whichever side lives longer.
    // It picks the error text and decides whether the clip is discarded and whether the page
    // reloads.
    auto staged = std::make_shared<bool>(false);
    self->updateProgress(1, 1);
    std::exception_ptr error;
    try {
        const InboxRepository::Progress progress = [self](qint64 sent, qint64 size) {
            if (self)
                self->updateProgress(1, 1, sent, size);
        };
        const std::function<void()> onStaged = [staged] { *staged = true; };
        co_await repository.sendAttachment(started.conversationId, pending.clip.path(), progress, pending.session, onStaged);
    } catch (...) {
        error = std::current_exception();
    }
    if (error && self) {
        const bool blocked = self->handleMessengerRejection(error);
        // The rejection is handled first whatever the session, but the message is shown only to
        // the session that recorded the clip.
        if (isSameNotificationSession(pending.session, self->currentSession())) {
            QString text;
            if (blocked) {
                text = QString::fromUtf8("Messenger chưa cho gửi. Bản ghi đã lưu không tự gửi lại.");
            } else if (*staged) {
                text = QString::fromUtf8("Chưa xác nhận gửi. Bản ghi đã được lưu để xử lý trong hội thoại.");
            } else {
                // Rethrown to recover the concrete type. ApiFailure is tried first so that its own
                // message() is used.
                try {
                    std::rethrow_exception(error);
                } catch (const ApiFailure &failure) {
                    text = QString::fromUtf8("Chưa gửi được bản ghi. ") + failure.message();
                } catch (const std::exception &failure) {
                    text = QString::fromUtf8("Chưa gửi được bản ghi. ") + QString::fromUtf8(failure.what());
                }
            }
            self->showSnack(text);
        }
    }
    // Once staged, the recording is no longer needed here, and with the screen gone nobody could
    // send it again. In the remaining case, not staged with the screen alive, the clip stays in
    // m_pendingVoice for another try.
    if (*staged || !self)
        pending.clip.discard();
    if (!self)
        co_return;
    self->m_sending = false;
    self->m_progress.reset();
    if (*staged)
        self->m_pendingVoice.reset();
    emit self->stateChanged();
    // The error isn't consulted here: a clip that was staged and then failed still refreshes the
    // lists.
    if (!*staged || !isSameNotificationSession(pending.session, self->currentSession()))
        co_return;
    // The inbox row shows the new last message too.
    if (self->container())
        self->container()->container().invalidate(conversationsProvider);
    // The conversation list is refreshed even if the screen has changed owner meanwhile; the page
    // reloads only for the owner that sent.
    if (self->sameOwner(started))
        loadPage(self);
}

// Refused during a send, because runSendVoice is still using the clip's file. The copy outlives
// the reset, so the view updates before the file is discarded.
void ChatScreenState::discardVoice()
{
    if (!m_pendingVoice || m_sending)
        return;
    const VoiceClip clip = m_pendingVoice->clip;
    m_pendingVoice.reset();
    emit stateChanged();
    clip.discard();
}

QVariantList ChatScreenState::photoList(const QList<ChatMessage> &timeline) const
{
    QVariantList photos;
    for (const ChatMessage &message : timeline)
        for (const ChatAttachment &attachment : message->mediaItems())
            if (isImage(attachment))
                photos.push_back(photoReference(message, attachment));
    return photos;
}

// The index counts within mediaItems(), the same numbering that attachmentsOf gives the view. An
// unknown message or an index out of range is ignored.
void ChatScreenState::openAttachment(const QString &messageId, int index)
{
    const std::optional<ChatMessage> message = shownMessage(messageId);
    if (!message)
        return;
    const QList<ChatAttachment> items = (*message)->mediaItems();
    if (index < 0 || index >= items.size())
        return;
    runOpenAttachment(QPointer<ChatScreenState>(this), *message, items.at(index));
}

QCoro::Task<> ChatScreenState::runOpenAttachment(QPointer<ChatScreenState> self, ChatMessage message, ChatAttachment attachment)
{
    if (isImage(attachment)) {
        const QVariantList photos = self->photoList(self->m_timeline);
        // Compares whole maps by value, so if two photos have equal references the first position
        // is used.
        const qsizetype at = photos.indexOf(QVariant(photoReference(message, attachment)));
        rt::Navigator *navigator = rt::Navigator::of(self.data());
        if (at < 0 || !navigator)
            co_return;
        co_await navigator->push(viewerRoute(self->container(), photos, int(at)));
        co_return;
    }
    const Owner started = self->owner();
    const AttachmentOpener opener = self->container()->container().read(attachmentOpenerProvider);
    try {
        // The generic binary type stands in when the attachment has no MIME type.
        co_await opener.open(attachment.mimeType.value_or(QString::fromUtf8("application/octet-stream")),
                             attachment.originalName, attachment.mediaUrl);
    } catch (const std::exception &error) {
        if (self && self->sameOwner(started)) {
            const auto *failure = dynamic_cast<const rt::Exception *>(&error);
            self->showSnack(QString::fromUtf8("Không thể mở tệp: ")
                            + (failure ? failure->message() : QString::fromUtf8(error.what())));
        }
    }
}

// Recording needs everything attaching needs and more: with a clip waiting, canAttach can be true
// while canRecord is false.
QVariantMap ChatScreenState::composerActions() const
{
    const bool canAttach = !m_internalNote && !messengerBlocksSend(clockNow());
    const bool canRecord = canAttach && m_capabilities && m_capabilities->sendMessages && !m_recordingVoice && !m_pendingVoice;
    return {{QString::fromUtf8("canAttach"), canAttach},
            {QString::fromUtf8("canRecord"), canRecord},
            {QString::fromUtf8("internalNote"), m_internalNote}};
}

// The first check covers every action, the note toggle included. In note mode attach and
// recordVoice refuse by themselves, but internalNote still works, so the mode can be switched off
// again. An unknown action does nothing.
void ChatScreenState::runComposerAction(const QString &action)
{
    if (m_sending || m_closed || (m_capabilities && !m_capabilities->sendMessages))
        return;
    if (action == u"image" || action == u"video" || action == u"file")
        attach(action);
    else if (action == u"voice")
        recordVoice();
    else if (action == u"internalNote")
        setInternalNote(!m_internalNote);
    else if (action == u"quickReply")
        showQuickReplies(QPointer<ChatScreenState>(this), std::nullopt, QString());
    else if (action == u"conversationAction")
        runChatAction(QStringLiteral("customer"));
}

} // namespace vudar::chat
