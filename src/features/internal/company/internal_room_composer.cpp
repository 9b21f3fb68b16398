// The composer: mentions, the file sources and sending the text and each file in turn.
#include "features/internal/company/internal_room_state.h"

#include "core/providers/auth_controller.h"
#include "features/chat/chat_file_picker.h"
#include "features/internal/media/internal_media_sources.h"
#include "features/internal/tasks/internal_task_sheets.h"
#include "runtime/navigator.h"
#include "shared/widgets/sheets/capture_voice_clip.h"
#include "shared/widgets/write_guard.h"

#include <QFileInfo>
#include <QUuid>

namespace vudar::internal {

namespace {

const QUrl sourcesSheet(QStringLiteral("qrc:/qt/qml/Vudar/Internal/InternalAddFilesSheet.qml"));

// Makes the id under which a text or a file is sent. It is created here, before any request, so a
// retry can carry the id of the first try.
QString newLocalId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QString pickFailure = QStringLiteral("Chưa mở được camera hoặc thư viện. Hãy kiểm tra quyền rồi thử lại.");

} // namespace

// Takes over what the user typed. Equal text returns early, so a field that reports back a text
// set from here does not lose the local id. Any real change drops the id, because the next send is
// then a different message.
void InternalRoomState::composerEdited(const QString &text)
{
    if (text == m_composerText)
        return;
    m_composerText = text;
    m_textLocalId.reset();
    emit composerTextChanged();
}

// Blocked during a send, which has already taken its reply id and clears the reply itself when all
// parts have gone out.
void InternalRoomState::clearReply()
{
    if (m_sending)
        return;
    m_replyTo.reset();
    m_textLocalId.reset();
    emit stateChanged();
}

// The view reads m_pendingModel, not m_pending. Whoever changes the list has to call this
// afterwards, or the chips keep showing the old files.
void InternalRoomState::syncPending()
{
    QList<PendingFilesModel::Entry> entries;
    for (const PendingFile &f : m_pending)
        entries.append({f.localId, f.name, f.path});
    m_pendingModel->setEntries(entries);
}

// Touches recordings only. Picked files belong to the user and must stay on disk.
void InternalRoomState::discardPendingVoices(const QList<PendingFile> &files)
{
    for (const PendingFile &f : files)
        if (f.voice)
            f.voice->discard();
}

// A send walks its own copy of the list and removes entries as they go out, so removing by hand
// waits until it is over. The row is found by local id because its position may have moved since
// the view drew it.
void InternalRoomState::removePending(const QString &localId)
{
    if (m_sending)
        return;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).localId != localId)
            continue;
        // The recording must be discarded before the entry goes, since the entry holds the room's
        // handle to it.
        if (m_pending.at(i).voice)
            m_pending.at(i).voice->discard();
        m_pending.removeAt(i);
        syncPending();
        emit stateChanged();
        return;
    }
}

// One recording at a time, and only while there is room for another file. The sources sheet
// receives this answer, and runPick asks again before it records.
bool InternalRoomState::voiceAllowed() const
{
    if (m_pending.size() >= maxPendingFiles)
        return false;
    return std::none_of(m_pending.cbegin(), m_pending.cend(), [](const PendingFile &f) { return f.voice.has_value(); });
}

void InternalRoomState::mention(int selectionStart, int selectionEnd)
{
    if (!online() || m_sending)
        return;
    runMention(QPointer<InternalRoomState>(this), selectionStart, selectionEnd);
}

// Inserts the chosen member's name into the draft. The selection dates from before the picker
// opened, so it is tested against the text as it is now; if it no longer fits, the name goes to
// the end.
QCoro::Task<> InternalRoomState::runMention(QPointer<InternalRoomState> self, int start, int end)
{
    const std::optional<InternalMember> member =
        co_await pickInternalMember(self.data(), self->container(), self->m_repository, self->m_session);
    if (!self || !member || !self->ownsSession())
        co_return;
    const QString insert = u'@' + member->name + u' ';
    QString text = self->m_composerText;
    // A selection dragged backwards has its start after its end. For "xin anh" with start 7 and
    // end 4, the range is 4 to 7; replacing it with "@Lan " puts the cursor at 4 + 5 = 9.
    const int from = std::min(start, end);
    const int to = std::max(start, end);
    int cursor;
    if (from >= 0 && to <= text.size()) {
        text.replace(from, to - from, insert);
        cursor = from + int(insert.size());
    } else {
        text.append(insert);
        cursor = int(text.size());
    }
    // The stored text is set before the signals, so an edit reported back by the field equals it
    // and composerEdited ignores it.
    self->m_composerText = text;
    self->m_textLocalId.reset();
    // Keyed by member id, so mentioning someone twice keeps one entry. Entries stay when the name
    // is deleted from the draft; runSend leaves those out.
    self->m_mentioned.insert(member->id, *member);
    emit self->composerTextChanged();
    emit self->composerReplaced(text, cursor);
    emit self->stateChanged();
    emit self->focusComposer();
}

// m_picking is not set until a source has been chosen, so dismissing the sheet leaves nothing to
// undo.
void InternalRoomState::addFiles()
{
    if (!online() || m_sending || m_picking)
        return;
    runAddFiles(QPointer<InternalRoomState>(this));
}

QCoro::Task<> InternalRoomState::runAddFiles(QPointer<InternalRoomState> self)
{
    QPointer<rt::Navigator> navigator = self->navigator();
    if (!navigator)
        co_return;
    rt::Route sheet = rt::Route::page(sourcesSheet, {{QStringLiteral("voiceAllowed"), self->voiceAllowed()}},
                                      QStringLiteral("internal/sources"));
    const QVariant chosen = co_await navigator->showModalBottomSheet(std::move(sheet));
    // The sheet may have been open for a while, so session and network are tested again; an
    // invalid value means that it was dismissed.
    if (!self || !chosen.isValid() || !self->ownsSession() || !self->online())
        co_return;
    self->pick(chosen.toString());
}

// Sets the flag before the coroutine starts, so a second pick or an addFiles call is refused at
// once. runPick clears it on each path where the room still exists.
void InternalRoomState::pick(const QString &source)
{
    if (m_picking || m_sending)
        return;
    m_picking = true;
    emit stateChanged();
    runPick(QPointer<InternalRoomState>(this), source);
}

// Gathers files from one source into m_pending: "voice" records a clip, "file" opens the file
// picker and any other name goes to the media source. Nothing is uploaded here.
QCoro::Task<> InternalRoomState::runPick(QPointer<InternalRoomState> self, QString source)
{
    const AuthSessionPtr session = self->m_session;
    try {
        if (source == u"voice") {
            if (self->voiceAllowed()) {
                widgets::VoiceCaptureRequest request;
                request.session = session;
                request.container = &self->container()->container();
                request.currentSession = [](rt::ProviderWatcher &w) { return sessionOf(w.watch(authControllerProvider)); };
                request.clock = self->m_clock;
                const std::optional<VoiceClip> clip = co_await widgets::captureVoiceClip(self->navigator(), std::move(request));
                if (clip) {
                    // If the room closed or the owner changed during recording, nothing takes the
                    // clip over, so it is discarded instead of being left on disk.
                    if (self && self->ownsSession()) {
                        QString label = voiceDurationLabel(clip->duration());
                        // The label becomes part of a file name, and Windows does not allow a
                        // colon there: 0:07 turns into 0-07.
                        label.replace(label.indexOf(u':'), 1, u'-');
                        self->m_pending.append(PendingFile{clip->path(), QStringLiteral("Ghi âm ") + label + QStringLiteral(".m4a"),
                                                           newLocalId(), *clip});
                        self->syncPending();
                    } else {
                        clip->discard();
                    }
                }
            }
        } else {
            QStringList candidates;
            if (source == u"file") {
                const chat::FilePicker picker = self->container()->container().read(chat::chatFilePickerProvider);
                const QStringList extensions = internalFileExtensions();
                candidates = co_await picker(self.data(), extensions);
            } else {
                const MediaSource media = self->container()->container().read(internalMediaSourceProvider);
                candidates = co_await media(self.data(), source);
            }
            if (self && self->ownsSession()) {
                int accepted = 0;
                int skipped = 0;
                QList<PendingFile> added;
                for (const QString &path : candidates) {
                    const QFileInfo info(path);
                    // False for folders as well as for paths that no longer exist; both count as
                    // skipped.
                    if (!info.isFile()) {
                        ++skipped;
                        continue;
                    }
                    // The new files join m_pending only after the loop, so the limit is tested on
                    // both counts together. With a limit of 8 and six files pending, three good
                    // files give 6 and 7, which pass, and then 8, which is skipped.
                    if (info.size() <= maxFileBytes && accepted + self->m_pending.size() < maxPendingFiles) {
                        ++accepted;
                        // The file's own name: a local path never leaves this machine.
                        added.append(PendingFile{path, info.fileName(), newLocalId(), std::nullopt});
                    } else {
                        ++skipped;
                    }
                }
                self->m_pending.append(added);
                self->syncPending();
                // The numbers in this text are written out, so they have to be changed together
                // with maxPendingFiles and maxFileBytes.
                if (skipped > 0)
                    self->notice(QString::number(skipped)
                                 + QStringLiteral(" tệp chưa được thêm. Chọn tối đa 8 tệp, 20 MB mỗi tệp."));
            }
        }
    } catch (const NoCameraFound &) {
        if (self)
            self->notice(QStringLiteral("Không tìm thấy camera trên máy này."));
    } catch (...) {
        // Catches everything because pick does not wait for this coroutine: an exception would
        // reach nobody, and the flag below would stay set.
        if (self)
            self->notice(pickFailure);
    }
    if (!self)
        co_return;
    self->m_picking = false;
    emit self->stateChanged();
}

// Text of spaces alone counts as empty, but pending files can be sent without any text.
void InternalRoomState::send()
{
    if (m_sending || !online() || !m_page || !m_page->canPost || !ownsSession())
        return;
    if (m_composerText.trimmed().isEmpty() && m_pending.isEmpty())
        return;
    runSend(QPointer<InternalRoomState>(this));
}

// Sends the text as one message and then each file as its own, all with the same reply id. Each
// part leaves the draft only once the server has answered. If the text and file A go out and file
// B fails, B and the reply remain, and the next send carries B alone.
QCoro::Task<> InternalRoomState::runSend(QPointer<InternalRoomState> self)
{
    const QString text = self->m_composerText.trimmed();
    // A copy, because m_pending shrinks during the loop below.
    const QList<PendingFile> files = self->m_pending;
    QStringList mentions;
    // Only members whose name still stands in the text after an @ are reported, so a mention
    // deleted from the draft notifies nobody through this list.
    for (const InternalMember &m : std::as_const(self->m_mentioned))
        if (text.contains(u'@' + m.name))
            mentions.append(m.id);
    std::optional<QString> replyId;
    if (self->m_replyTo)
        replyId = self->m_replyTo->id;
    self->m_sending = true;
    self->m_sendError.reset();
    emit self->stateChanged();

    const AuthSessionPtr session = self->m_session;
    const std::shared_ptr<InternalRepository> repository = self->m_repository;
    bool stopped = false;
    std::optional<ApiFailure> failure;
    try {
        if (!text.isEmpty()) {
            // A failed send leaves the id in place, so trying again with unchanged text uses the
            // same one. Editing, a new mention or another reply target clears it beforehand.
            if (!self->m_textLocalId)
                self->m_textLocalId = newLocalId();
            const QString localId = *self->m_textLocalId;
            const std::optional<InternalRepository::SendFile> noFile;
            const ProgressCallback noProgress;
            const InternalMessage sent = co_await widgets::guardWrite(repository->send(session, localId, replyId, text, mentions, noFile, noProgress));
            // The answer may arrive after the room has gone or changed owner. Then nothing is
            // touched and the files are not sent under the old session.
            if (!self || !self->ownsSession()) {
                stopped = true;
            } else {
                self->putMessage(sent);
                self->m_composerText.clear();
                self->m_mentioned.clear();
                self->m_textLocalId.reset();
                emit self->composerTextChanged();
                emit self->composerReplaced(QString(), 0);
                self->rebuild();
            }
        }
        for (const PendingFile &file : files) {
            if (stopped || !self || !self->ownsSession()) {
                stopped = true;
                break;
            }
            self->m_uploadingName = file.name;
            self->m_uploadProgress.reset();
            emit self->stateChanged();
            // The upload may still report progress when the room has been destroyed, so the
            // callback holds a pointer it can test.
            QPointer<InternalRoomState> progressOwner = self;
            ProgressCallback progress = [progressOwner](qint64 sentBytes, qint64 total) {
                // An unknown total would mean dividing by zero or a negative number, so such
                // reports are ignored. 5 MB of 20 MB gives 0.25, and the clamp keeps overshooting
                // counts at 1.
                if (!progressOwner || total <= 0 || !progressOwner->ownsSession())
                    return;
                progressOwner->m_uploadProgress = std::clamp(double(sentBytes) / double(total), 0.0, 1.0);
                emit progressOwner->stateChanged();
            };
            const std::optional<InternalRepository::SendFile> upload = InternalRepository::SendFile{file.path, file.name};
            const QStringList noMentions;
            const QString noText;
            const InternalMessage sent =
                co_await repository->send(session, file.localId, replyId, noText, noMentions, upload, std::move(progress));
            if (!self || !self->ownsSession()) {
                stopped = true;
                break;
            }
            self->putMessage(sent);
            // The entry is searched by local id, as earlier files have already left the list and
            // the positions differ from those in the copy.
            for (int i = 0; i < self->m_pending.size(); ++i)
                if (self->m_pending.at(i).localId == file.localId) {
                    self->m_pending.removeAt(i);
                    break;
                }
            self->syncPending();
            self->rebuild();
            if (file.voice)
                file.voice->discard();
        }
        // The reply is dropped only when all parts have gone out, so files left over from a failed
        // send keep it.
        if (!stopped && self && self->ownsSession()) {
            self->m_replyTo.reset();
            emit self->scrollToLatestRequested();
            // Set here without waiting for the view to scroll, because checkRead judges by this
            // offset whether the newest messages are in sight.
            self->m_offset = 0;
            self->checkRead();
        }
    } catch (const ApiFailure &e) {
        failure = e;
    }
    if (failure && self && self->ownsSession())
        self->m_sendError = QStringLiteral("Chưa gửi được. Bản nháp vẫn còn. ") + failure->message();
    // The destructor leaves recordings alone while a send is running, so this is where they are
    // discarded once the room has closed.
    if (!self || self->m_closed) {
        discardPendingVoices(files);
        co_return;
    }
    self->m_sending = false;
    self->m_uploadingName.reset();
    self->m_uploadProgress.reset();
    emit self->stateChanged();
}

} // namespace vudar::internal
