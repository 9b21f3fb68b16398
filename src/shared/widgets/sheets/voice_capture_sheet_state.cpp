/*
 * Runs a voice recording from the first tap to an accepted or discarded clip, driving a native
 * recorder through asynchronous calls. A tap moves the capture state forward, sends one request,
 * and a static coroutine carries on when the answer comes, first checking that the sheet still
 * exists and is not disposed. The stopwatch, its one-second tick and the preview timer use the
 * request's clock. Session and lifecycle callbacks can interrupt the work from outside. State
 * changes go through small setters that signal only on a real change, and dispose() ends the
 * timers, the watching and the native side.
 */
#include "shared/widgets/sheets/voice_capture_sheet_state.h"

#include "core/models/notification_session.h"
#include "runtime/method_channel.h"
#include "runtime/provider.h"

#include <QDebug>
#include <QVariantMap>

namespace vudar::widgets {

namespace {

rt::MethodChannel recorder()
{
    return rt::MethodChannel(VoiceCaptureSheetState::channelName);
}

// The recorder's yes: a boolean true, nothing that merely converts to one.
bool isTrue(const QVariant &answer)
{
    // Checks the type before the value because QVariant would also turn a number such as 1 into
    // true.
    return answer.metaType() == QMetaType::fromType<bool>() && answer.toBool();
}

// A call whose platform failure (or missing recorder) does not matter; anything else is passed on.
QCoro::Task<> invokeIgnoringNativeFailures(QString method)
{
    // The method name is taken by value: the coroutine keeps its own copy while suspended, after
    // the caller's temporary string is gone.
    try {
        co_await recorder().invoke(method);
    } catch (const rt::PlatformException &) {
    } catch (const rt::MissingPluginException &) {
    }
}

// Left to run: "cancel" and "stopPreview" after the sheet has moved on.
QCoro::Task<> invokeAndLog(QString method)
{
    // Callers drop the returned task, so an exception that got past this point would reach nobody.
    // It ends here as a warning.
    try {
        co_await invokeIgnoringNativeFailures(method);
    } catch (const std::exception &e) {
        qWarning() << "voice recorder:" << method << "failed:" << e.what();
    }
}

} // namespace

VoiceCaptureSheetState::VoiceCaptureSheetState(QObject *parent) : QObject(parent) {}

VoiceCaptureSheetState::VoiceCaptureSheetState(VoiceCaptureRequest request, QObject *parent)
    : QObject(parent), m_request(std::move(request))
{
    start();
}

VoiceCaptureSheetState::~VoiceCaptureSheetState()
{
    dispose();
}

void VoiceCaptureSheetState::setRequest(const QVariant &request)
{
    // Once started, the callbacks and coroutines rely on the request's clock and container, so a
    // later request is ignored, as is a variant of another type.
    if (m_started || request.metaType() != QMetaType::fromType<VoiceCaptureRequest>())
        return;
    m_request = request.value<VoiceCaptureRequest>();
    emit requestChanged();
}

void VoiceCaptureSheetState::start()
{
    if (m_started)
        return;
    // Set before the completeness check, so an incomplete request is not tried again:
    // m_sessionCurrent stays false and a second start() returns at once.
    m_started = true;
    if (!m_request.container || !m_request.currentSession || !m_request.clock || !m_request.lifecycle) {
        // Without them no button is ever enabled.
        qWarning() << "VoiceCaptureSheetState: started without a complete request";
        return;
    }
    m_lifecycle = m_request.lifecycle->listen([this](rt::AppLifecycleState state) { onLifecycle(state); });
    // The watcher hands itself to currentSession, which registers what it reads there, so a change
    // of session leads back into followSession.
    m_sessionWatcher = std::make_unique<rt::ProviderWatcher>(*m_request.container, [this](rt::ProviderWatcher &w) {
        followSession(m_request.currentSession(w));
    });
    m_sessionWatcher->start();
}

void VoiceCaptureSheetState::followSession(const AuthSessionPtr &current)
{
    const bool same = isSameNotificationSession(m_request.session, current);
    if (same != m_sessionCurrent) {
        m_sessionCurrent = same;
        emit enabledChanged();
    }
    // The first report only sets the baseline. A sheet opened on a session that is already
    // different stays open with its buttons disabled; only a later report of a different session
    // closes it.
    const bool first = !m_sessionSeen;
    m_sessionSeen = true;
    if (first || same || m_disposed)
        return;
    // Another account (or none): nothing recorded here may reach it.
    m_tick.cancel();
    m_previewEnd.cancel();
    stopStopwatch();
    if (m_nativeEngaged)
        invokeAndLog(QStringLiteral("cancel"));
    // On the next turn: whoever closes the sheet may dispose of this object, and this runs
    // inside the session watcher.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_disposed)
            emit closeRequested();
    }, Qt::QueuedConnection);
}

void VoiceCaptureSheetState::onLifecycle(rt::AppLifecycleState state)
{
    if (state != rt::AppLifecycleState::paused || m_disposed)
        return;
    if (m_capture == Capture::Recording) {
        m_tick.cancel();
        stopStopwatch();
        // Cleared because the cancel goes out right here; dispose() then has nothing left to
        // release unless another recording is started.
        m_nativeEngaged = false;
        invokeAndLog(QStringLiteral("cancel"));
        setCapture(Capture::Ready);
        setErrorText(pausedText());
    }
    if (m_previewing) {
        m_previewEnd.cancel();
        setPreview(false, m_previewBusy);
    }
}

std::chrono::milliseconds VoiceCaptureSheetState::elapsed() const
{
    if (!m_recordingSince)
        return m_recorded;
    // Read from the clock rather than by counting ticks, so late ticks do not make the length
    // drift.
    return std::chrono::milliseconds(m_recordingSince->msecsTo(m_request.clock->now()));
}

QString VoiceCaptureSheetState::recordingText() const
{
    return QStringLiteral("Đang ghi · ") + voiceDurationLabel(elapsed());
}

QString VoiceCaptureSheetState::clipText() const
{
    return m_clip ? QStringLiteral("Bản ghi · ") + m_clip->durationLabel() : QString();
}

bool VoiceCaptureSheetState::recordEnabled() const
{
    // Also true in Review, where a tap reaches startRecording and ends there, since that needs
    // Ready. The clip must be discarded before a new recording.
    return m_sessionCurrent && !m_disposed && m_capture != Capture::Starting && m_capture != Capture::Finishing;
}

bool VoiceCaptureSheetState::clipActionsEnabled() const
{
    return m_sessionCurrent && !m_disposed && !m_previewBusy;
}

void VoiceCaptureSheetState::toggleRecording()
{
    if (!recordEnabled())
        return;
    if (m_capture == Capture::Recording)
        finishRecording();
    else
        startRecording();
}

void VoiceCaptureSheetState::startRecording()
{
    if (m_capture != Capture::Ready)
        return;
    setErrorText({});
    // Set before the request is sent, so that a sheet disposed while the answer is pending still
    // cancels the recorder.
    m_nativeEngaged = true;
    setCapture(Capture::Starting);
    runStart(this);
}

QCoro::Task<> VoiceCaptureSheetState::runStart(QPointer<VoiceCaptureSheetState> self)
{
    bool started = false;
    std::exception_ptr failure;
    try {
        const QString method = QStringLiteral("start");
        const QVariant answer = co_await recorder().invoke(method);
        started = isTrue(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet may have gone during the await. Failures were only stored above, so this one check
    // comes before any use of self, on success and failure alike.
    if (!self || self->m_disposed)
        co_return;
    if (failure || !started) {
        self->fail(failure);
        co_return;
    }
    self->m_recorded = std::chrono::milliseconds(0);
    // The stopwatch runs before the state becomes Recording, so whoever reacts to captureChanged
    // already reads a time counted from this start.
    self->m_recordingSince = self->m_request.clock->now();
    self->setCapture(Capture::Recording);
    emit self->elapsedChanged();
    self->scheduleTick();
}

void VoiceCaptureSheetState::scheduleTick()
{
    m_tick = m_request.clock->singleShot(std::chrono::seconds(1), [this] {
        if (m_capture != Capture::Recording)
            return;
        // The limit is tested once per tick, so it can be passed by up to about a second: a tick
        // at 119.9 s goes on and the next, near 120.9 s, finishes the recording.
        if (elapsed() >= maximumLength) {
            finishRecording();
            return;
        }
        emit elapsedChanged();
        scheduleTick();
    });
}

void VoiceCaptureSheetState::stopStopwatch()
{
    if (!m_recordingSince)
        return;
    // elapsed() needs m_recordingSince, so the length is saved before the start time is cleared.
    m_recorded = elapsed();
    m_recordingSince.reset();
    emit elapsedChanged();
}

void VoiceCaptureSheetState::finishRecording()
{
    if (m_capture != Capture::Recording)
        return;
    m_tick.cancel();
    stopStopwatch();
    setCapture(Capture::Finishing);
    // The directory is read now and passed by value, so the coroutine can still build the clip,
    // and discard it, after the sheet has gone.
    runFinish(this, m_request.container->read(voiceTemporaryDirectoryProvider));
}

QCoro::Task<> VoiceCaptureSheetState::runFinish(QPointer<VoiceCaptureSheetState> self,
                                                 VoiceClip::TemporaryDirectory temporaryDirectory)
{
    std::optional<VoiceClip> clip;
    std::exception_ptr failure;
    try {
        const QString method = QStringLiteral("finish");
        const QVariant answer = co_await recorder().invoke(method);
        clip = VoiceClip::fromNative(answer, temporaryDirectory);
        if (!clip)
            failure = std::make_exception_ptr(rt::PlatformException(QStringLiteral("voice_empty")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_disposed) {
        // The recorder delivered a clip that no sheet will show, so it is dropped here instead of
        // being left behind.
        if (clip)
            clip->discard();
        co_return;
    }
    if (failure) {
        self->fail(failure);
        co_return;
    }
    self->m_clip = std::move(clip);
    emit self->clipChanged();
    self->setCapture(Capture::Review);
}

void VoiceCaptureSheetState::fail(const std::exception_ptr &error)
{
    // The recorder's own message never reaches the user.
    QString text = recordFailedText();
    // Rethrows the stored exception to sort it by type and code. A null pointer, meaning the
    // recorder answered without a true, keeps the general text, as does an unknown code.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const rt::PlatformException &e) {
        if (e.code() == u"microphone_denied")
            text = microphoneDeniedText();
        else if (e.code() == u"voice_empty")
            text = voiceEmptyText();
    } catch (...) {
    }
    setCapture(Capture::Ready);
    setErrorText(text);
}

void VoiceCaptureSheetState::togglePreview()
{
    if (!m_clip || !clipActionsEnabled())
        return;
    const bool stop = m_previewing;
    // Busy is set before the call goes out. It disables the clip actions, so a second tap, a use
    // or a discard cannot overlap the pending answer.
    setPreview(m_previewing, true);
    runPreview(this, stop, m_clip->path());
}

QCoro::Task<> VoiceCaptureSheetState::runPreview(QPointer<VoiceCaptureSheetState> self, bool stop, QString path)
{
    bool failed = false;
    if (stop) {
        try {
            const QString method = QStringLiteral("stopPreview");
            co_await invokeIgnoringNativeFailures(method);
        } catch (...) {
            failed = true;
        }
        if (!self || self->m_disposed)
            co_return;
        // Without this, the end timer of the stopped playback could later switch off a newer one.
        self->m_previewEnd.cancel();
        self->setPreview(false, true);
    } else {
        bool started = false;
        try {
            const QString method = QStringLiteral("preview");
            const QVariantMap arguments{{QStringLiteral("path"), path}};
            const QVariant answer = co_await recorder().invoke(method, arguments);
            started = isTrue(answer);
        } catch (...) {
            failed = true;
        }
        if (!self || self->m_disposed)
            co_return;
        if (started && self->m_clip) {
            self->setPreview(true, true);
            // Playback is taken to end after the clip's own length. The raw pointer holds because
            // dispose(), which the destructor also runs, cancels this timer. Passing on the
            // current busy flag keeps the buttons locked if a stop request is still under way.
            self->m_previewEnd = self->m_request.clock->singleShot(self->m_clip->duration(), [raw = self.data()] {
                raw->setPreview(false, raw->m_previewBusy);
            });
        } else {
            failed = true;
        }
    }
    if (failed)
        self->setErrorText(previewFailedText());
    self->setPreview(self->m_previewing, false);
}

void VoiceCaptureSheetState::useClip()
{
    if (!m_clip || !clipActionsEnabled())
        return;
    m_accepted = true;
    emit closeRequested();
}

void VoiceCaptureSheetState::discardClip()
{
    if (!m_clip || !clipActionsEnabled())
        return;
    // The clip goes before the recorder is told, so it cannot be used while its file is being
    // dropped. The recorder removes the file; the sheet does not.
    m_previewEnd.cancel();
    m_clip.reset();
    emit clipChanged();
    setPreview(false, false);
    setErrorText({});
    setCapture(Capture::Ready);
    invokeAndLog(QStringLiteral("cancel"));
}

QVariant VoiceCaptureSheetState::result() const
{
    // Both branches give the same optional type, so the receiver unpacks one type whether or not a
    // clip was accepted.
    return QVariant::fromValue(m_accepted ? m_clip : std::optional<VoiceClip>());
}

void VoiceCaptureSheetState::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that coroutines resuming later and a repeated dispose() find it and return.
    // The subscriptions and timers, whose callbacks hold a plain this, are ended next.
    m_disposed = true;
    m_lifecycle.cancel();
    m_sessionWatcher.reset();
    m_tick.cancel();
    m_previewEnd.cancel();
    // An accepted clip's file must stay: only the playback stops.
    if (m_nativeEngaged)
        invokeAndLog(m_accepted ? QStringLiteral("stopPreview") : QStringLiteral("cancel"));
}

void VoiceCaptureSheetState::setCapture(Capture capture)
{
    if (capture == m_capture)
        return;
    m_capture = capture;
    emit captureChanged();
    // recordEnabled depends on the capture state, so its readers must be told as well.
    emit enabledChanged();
}

void VoiceCaptureSheetState::setErrorText(const QString &text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void VoiceCaptureSheetState::setPreview(bool previewing, bool busy)
{
    if (previewing == m_previewing && busy == m_previewBusy)
        return;
    m_previewing = previewing;
    m_previewBusy = busy;
    emit previewChanged();
    emit enabledChanged();
}

} // namespace vudar::widgets
