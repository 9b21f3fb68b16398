/*
 * Records a voice clip into a private folder and plays clips back, with each channel call run as a
 * coroutine that waits for recorder or player signals. A call enters through handle, which passes
 * the longer work to start, finish or preview. A clip's path is first the recording in progress
 * and, once finish succeeds, the clip handed over; cancel deletes whichever of the two is set.
 * Cancel also raises a generation number, by which a start or finish that was waiting learns that
 * it must not go on. The media objects are made on first use and kept until shutDown.
 */
#include "plugins/voice_recording_channel.h"

#include "core/platform/voice_clip.h"
#include "runtime/method_channel.h"
#include "runtime/shared.h"
#include "runtime/timeout.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace vudar::plugins {

namespace {

const QString channelName = QStringLiteral("vn.zoviri.vudar/voice_recording");

// Long enough for a backend that builds its pipeline on first use; a recorder that says
// nothing for this long is not going to.
constexpr auto startLimit = std::chrono::seconds(5);
// Also bounds how long a start waits for a cancelled recording to wind down, so a start can take
// up to 10 + 5 = 15 seconds before it answers.
constexpr auto finishLimit = std::chrono::seconds(10);

QMediaFormat recordingFormat()
{
    // The container and codec are set together, and start asks whether this very pair can be
    // encoded before it touches the recorder.
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    return format;
}

// The outcome a signal handler gives, or false when none came in time.
QCoro::Task<bool> waitBounded(rt::Completer<bool> outcome, std::chrono::milliseconds limit)
{
    // A timeout becomes false, the same answer as a reported error; callers do not tell the two
    // apart.
    try {
        const bool value = co_await rt::withTimeout(outcome.shared().get(), limit);
        co_return value;
    } catch (const rt::TimeoutException &) {
        co_return false;
    }
}

void disconnectAll(const QList<QMetaObject::Connection> &connections)
{
    // The recorder and the player outlive a single wait, so handlers left connected would pile up
    // with every clip.
    for (const auto &c : connections)
        QObject::disconnect(c);
}

// Stops the recorder (unless it already is) and waits until it has let go of its file.
QCoro::Task<bool> stopRecorder(QMediaRecorder *recorder, std::chrono::milliseconds limit)
{
    rt::Completer<bool> stopped;
    // Connected before stop() is called, so a change reported during that call is not missed.
    const QList<QMetaObject::Connection> links{
        QObject::connect(recorder, &QMediaRecorder::recorderStateChanged, recorder, [stopped](QMediaRecorder::RecorderState state) {
            if (state == QMediaRecorder::StoppedState)
                stopped.complete(true);
        }),
        QObject::connect(recorder, &QMediaRecorder::errorOccurred, recorder, [stopped] { stopped.complete(false); }),
    };
    if (recorder->recorderState() != QMediaRecorder::StoppedState)
        recorder->stop();
    // A recorder that was already stopped reports no change of state, so without this check the
    // wait would run to its limit.
    if (recorder->recorderState() == QMediaRecorder::StoppedState)
        stopped.complete(true);
    const bool done = co_await waitBounded(stopped, limit);
    disconnectAll(links);
    co_return done;
}

bool defaultHasInput()
{
    // Asked anew at each start, so a microphone plugged in later is noticed.
    return !QMediaDevices::audioInputs().isEmpty();
}

} // namespace

// An empty check is replaced by the default here, so start can call m_hasInput without testing it.
VoiceRecorder::VoiceRecorder(QString temporaryDirectory, InputCheck hasInput, QObject *parent)
    : QObject(parent), m_temporaryDirectory(std::move(temporaryDirectory)),
      m_hasInput(hasInput ? std::move(hasInput) : InputCheck(defaultHasInput))
{
}

VoiceRecorder::~VoiceRecorder()
{
    // This may be the second run, after the one at application quit. By then the pointers are null
    // and the paths empty, so only the generation moves on.
    shutDown();
}

void VoiceRecorder::shutDown()
{
    // Comes first because it raises the generation while the recorder still exists. A start or
    // finish that wakes later sees the change and leaves before it uses its raw recorder pointer.
    cancel();
    // The player and the recorder go before the session and the devices they use.
    m_player.reset();
    m_output.reset();
    m_recorder.reset();
    m_session.reset();
    m_input.reset();
}

QString VoiceRecorder::folder() const
{
    return QDir(m_temporaryDirectory).filePath(VoiceClip::folderName);
}

bool VoiceRecorder::prepareFolder() const
{
    const QString path = folder();
    QFileInfo info(path);
    // exists() follows links and is false for a link with no target, so the link test is needed to
    // keep mkdir from being tried on such a name.
    if (!info.exists() && !info.isSymLink()) {
        // Made for the owner alone from the start: no moment in which another user could enter.
        QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // QFileInfo caches what it has read; without this the new folder would still count as
        // absent and be refused.
        info.refresh();
    }
    // The result of mkdir is not looked at, because this test covers it: a failed mkdir leaves no
    // directory, and a directory that someone else made in the meantime goes through the same
    // checks as an old one.
    if (info.isSymLink() || !info.isDir())
        return false;
#ifndef Q_OS_WIN
    // The owner is checked before the permissions, since a folder that belongs to another user is
    // refused whatever its mode.
    if (info.ownerId() != ::getuid())
        return false;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One bit for group or others is enough: a folder with mode 0755 is set to 0700, while one at
    // 0700 passes untouched. If the mode cannot be changed, the folder is refused.
    if ((info.permissions() & others) &&
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
#endif
    return true;
}

// Decides what preview may open, as the path comes from the caller: an absolute path to a regular
// file, not a link, with a recording's name, lying directly in the folder.
bool VoiceRecorder::isRecordingOfFolder(const QString &path) const
{
    const QFileInfo file(path);
    if (!file.isAbsolute() || file.isSymLink() || !file.isFile() || !isVoiceRecordingName(file.fileName()))
        return false;
    const QString canonicalFolder = QFileInfo(folder()).canonicalFilePath();
    // Both sides are canonical, so a temporary directory reached through a link still matches. If
    // /tmp leads to /private/tmp, both become /private/tmp/zoz_voice. A file in a subfolder has
    // another parent and fails, and a folder that does not exist has an empty canonical path and
    // matches nothing.
    return !canonicalFolder.isEmpty() && QFileInfo(file.canonicalFilePath()).path() == canonicalFolder;
}

void VoiceRecorder::ensureRecorder()
{
    // One recorder serves all clips, so the handler below is connected just once.
    if (m_recorder)
        return;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_input = std::make_unique<QAudioInput>();
    m_recorder = std::make_unique<QMediaRecorder>();
    m_session->setAudioInput(m_input.get());
    m_session->setRecorder(m_recorder.get());
    // A cancelled recording may still be finishing its file when it is removed; remove it again
    // once the recorder has let go of it.
    connect(m_recorder.get(), &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
        // The path is taken out before the file is removed, so the stop of a later recording does
        // not act on it again.
        if (state == QMediaRecorder::StoppedState && !m_dropWhenStopped.isEmpty())
            QFile::remove(std::exchange(m_dropWhenStopped, QString()));
    });
}

QCoro::Task<QVariant> VoiceRecorder::handle(std::shared_ptr<VoiceRecorder> recorder, QString method, QVariant arguments)
{
    // The shared pointer must not be null, as the steps use the object before their first wait. It
    // stays in this coroutine's frame, which keeps the recorder alive until the call is answered.
    const QPointer<VoiceRecorder> self = recorder.get();
    if (method == u"start") {
        co_return co_await start(self);
    }
    if (method == u"finish") {
        co_return co_await finish(self);
    }
    if (method == u"cancel") {
        // Answered at once, without waiting for the recorder to stop.
        recorder->cancel();
        co_return QVariant();
    }
    if (method == u"preview") {
        // Arguments that are not a map give an empty one, so a missing path and one that is not a
        // string both answer false instead of raising an error.
        const QVariant path = arguments.toMap().value(QStringLiteral("path"));
        if (path.metaType() != QMetaType::fromType<QString>())
            co_return false;
        co_return co_await preview(self, path.toString());
    }
    if (method == u"stopPreview") {
        recorder->stopPreview();
        co_return QVariant();
    }
    throw rt::MissingPluginException();
}

QCoro::Task<QVariant> VoiceRecorder::start(QPointer<VoiceRecorder> self)
{
    // These checks run before anything is changed, so a refused start leaves the earlier clip in
    // place, still open to cancel.
    if (!self->m_recording.isEmpty())
        throw rt::PlatformException(QStringLiteral("already_recording"));
    if (!self->prepareFolder())
        throw rt::PlatformException(QStringLiteral("storage_unavailable"), QStringLiteral("The recordings folder is not safe to use"));
    if (!self->m_hasInput())
        throw rt::PlatformException(QStringLiteral("microphone_unavailable"), QStringLiteral("No audio input"));
    const QMediaFormat format = recordingFormat();
    if (!format.isSupported(QMediaFormat::Encode))
        throw rt::PlatformException(QStringLiteral("format_unsupported"), QStringLiteral("No AAC encoder for MPEG-4 audio"));

    self->ensureRecorder();
    QMediaRecorder *recorder = self->m_recorder.get();
    // The clip handed over before belongs to whoever took it; this recording starts afresh.
    self->m_handedOver.clear();
    // A fresh name for each clip keeps it apart from a cancelled file that is still being written.
    // The name must pass isVoiceRecordingName, or preview would refuse the clip.
    const QString path = QDir(self->folder()).filePath(QStringLiteral("zoz-voice-%1.m4a").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // Taken from here on, also while a cancelled recording winds down.
    self->m_recording = path;
    // Kept for comparison after each wait: if a cancel moves the number from 4 to 5, this start is
    // over. m_recording could not show that, as a newer start may have filled it again.
    const quint64 generation = self->m_generation;
    if (recorder->recorderState() != QMediaRecorder::StoppedState) {
        const bool idle = co_await stopRecorder(recorder, finishLimit);
        // An overtaken start leaves m_recording alone, because the path in it may belong to a
        // newer start.
        if (!self || generation != self->m_generation)
            co_return false;
        if (!idle) {
            // Gives the place free again; otherwise every later start would fail with
            // already_recording until a cancel.
            self->m_recording.clear();
            co_return false;
        }
    }
    // The default input can change between recordings, so it is set each time. The recorder is
    // stopped at this point, as a new format and location call for.
    self->m_input->setDevice(QMediaDevices::defaultAudioInput());
    recorder->setMediaFormat(format);
    recorder->setQuality(QMediaRecorder::NormalQuality);
    recorder->setOutputLocation(QUrl::fromLocalFile(path));

    rt::Completer<bool> started;
    const QList<QMetaObject::Connection> links{
        connect(recorder, &QMediaRecorder::recorderStateChanged, self, [started](QMediaRecorder::RecorderState state) {
            if (state == QMediaRecorder::RecordingState)
                started.complete(true);
        }),
        connect(recorder, &QMediaRecorder::errorOccurred, self, [started] { started.complete(false); }),
    };
    recorder->record();
    // Looks at the state as well as the signals, so an outcome that is already there when record()
    // returns does not have to wait for the limit.
    if (recorder->recorderState() == QMediaRecorder::RecordingState)
        started.complete(true);
    else if (recorder->error() != QMediaRecorder::NoError)
        started.complete(false);
    const bool running = co_await waitBounded(started, startLimit);
    disconnectAll(links);
    if (!self || generation != self->m_generation)
        co_return false; // cancelled meanwhile: cancel has stopped it and removed the file
    if (!running) {
        self->m_recording.clear();
        // Set before stop(), because the state may change during that call and the handler from
        // ensureRecorder must then find the path. The direct removal below covers a recorder that
        // never ran and so reports no stop.
        self->m_dropWhenStopped = path;
        recorder->stop();
        QFile::remove(path);
        co_return false;
    }
    co_return true;
}

QCoro::Task<QVariant> VoiceRecorder::finish(QPointer<VoiceRecorder> self)
{
    if (self->m_recording.isEmpty())
        throw rt::PlatformException(QStringLiteral("not_recording"));
    // Emptied before the wait, so a second finish in the meantime gets not_recording instead of
    // the same clip.
    const QString path = std::exchange(self->m_recording, QString());
    const quint64 generation = self->m_generation;
    QMediaRecorder *recorder = self->m_recorder.get();
    // The file is complete only once the recorder has stopped: the MPEG-4 index comes last.
    const bool complete = co_await stopRecorder(recorder, finishLimit);
    // Must come before the recorder is used again: shutDown raises the generation and then
    // destroys the recorder.
    if (!self || generation != self->m_generation)
        throw rt::PlatformException(QStringLiteral("cancelled"));
    const qint64 durationMs = recorder->duration();
    const QFileInfo file(path);
    // A clip whose recorder reported an error or did not stop in time is treated like a missing or
    // empty file: it is removed and nothing is handed over.
    if (!complete || !file.isFile() || file.size() <= 0) {
        QFile::remove(path);
        throw rt::PlatformException(QStringLiteral("voice_empty"));
    }
    // From here a cancel deletes this clip, until the next start clears the path and leaves the
    // file to its taker.
    self->m_handedOver = path;
    co_return QVariantMap{
        {QStringLiteral("path"), path},
        {QStringLiteral("duration_ms"), durationMs},
        {QStringLiteral("bytes"), file.size()},
        {QStringLiteral("mime_type"), VoiceClip::mimeType},
    };
}

void VoiceRecorder::cancel()
{
    // Raised before anything is stopped, so whatever the signals of stop() wake already sees that
    // it was overtaken.
    ++m_generation;
    stopPreview();
    if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState) {
        // Noted before stop(), whose signal may come during the call, and before the loop below
        // empties m_recording.
        m_dropWhenStopped = m_recording;
        m_recorder->stop();
    }
    // Both paths are emptied as they are read, so a second cancel finds nothing to delete.
    for (const QString &path : {std::exchange(m_recording, QString()), std::exchange(m_handedOver, QString())}) {
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

QCoro::Task<QVariant> VoiceRecorder::preview(QPointer<VoiceRecorder> self, QString path)
{
    // A refused path and a machine without an audio output give the same answer, and neither
    // disturbs a clip that is playing.
    if (!self->isRecordingOfFolder(path) || QMediaDevices::audioOutputs().isEmpty())
        co_return false;
    if (!self->m_player) {
        self->m_player = std::make_unique<QMediaPlayer>();
        self->m_output = std::make_unique<QAudioOutput>();
        self->m_player->setAudioOutput(self->m_output.get());
    }
    QMediaPlayer *player = self->m_player.get();
    self->m_output->setDevice(QMediaDevices::defaultAudioOutput());
    // Ends the previous clip before the handlers are connected, so its state is not taken for the
    // start of this one.
    player->stop();
    player->setSource(QUrl::fromLocalFile(path));

    rt::Completer<bool> playing;
    // Three signals can settle the wait: playback running, a player error, or a file the player
    // finds invalid. The last two answer false without waiting for the limit.
    const QList<QMetaObject::Connection> links{
        connect(player, &QMediaPlayer::playbackStateChanged, self, [playing](QMediaPlayer::PlaybackState state) {
            if (state == QMediaPlayer::PlayingState)
                playing.complete(true);
        }),
        connect(player, &QMediaPlayer::errorOccurred, self, [playing] { playing.complete(false); }),
        connect(player, &QMediaPlayer::mediaStatusChanged, self, [playing](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia)
                playing.complete(false);
        }),
    };
    player->play();
    if (player->playbackState() == QMediaPlayer::PlayingState)
        playing.complete(true);
    else if (player->error() != QMediaPlayer::NoError)
        playing.complete(false);
    const bool started = co_await waitBounded(playing, startLimit);
    disconnectAll(links);
    if (!self)
        co_return false;
    if (!started)
        player->stop();
    co_return started;
}

void VoiceRecorder::stopPreview()
{
    // There is no player before the first preview, and none after shutDown.
    if (m_player)
        m_player->stop();
}

void installVoiceRecordingChannel(std::shared_ptr<VoiceRecorder> recorder)
{
    // The handler owns a share of the recorder, so the recorder lives as long as the registry
    // keeps this handler.
    rt::ChannelRegistry::instance().setHandler(channelName, [recorder](QString method, QVariant arguments) {
        return VoiceRecorder::handle(recorder, std::move(method), std::move(arguments));
    });
}

void registerVoiceRecordingChannel()
{
    auto recorder = std::make_shared<VoiceRecorder>(QDir::tempPath());
    // The media objects go while the application still exists; the registry outlives it.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, recorder.get(), &VoiceRecorder::shutDown);
    // Moved away last, since the connection above still needs the pointer.
    installVoiceRecordingChannel(std::move(recorder));
}

} // namespace vudar::plugins
