#pragma once

#include "core/models/auth_session.h"
#include "core/platform/voice_clip.h"
#include "runtime/app_lifecycle.h"
#include "runtime/broadcast.h"
#include "runtime/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderContainer;
class ProviderWatcher;
} // namespace vudar::rt

namespace vudar::widgets {

// The signed-in session as the sheet follows it: gives the current one and watches it on the watcher.
using CurrentSessionWatch = std::function<AuthSessionPtr(rt::ProviderWatcher &)>;

// What a voice sheet records for and with. The container outlives every sheet.
struct VoiceCaptureRequest {
    // The session the recording is for; the sheet works only while it is the current one.
    AuthSessionPtr session;
    rt::ProviderContainer *container = nullptr;
    CurrentSessionWatch currentSession;
    std::shared_ptr<rt::Clock> clock = rt::Clock::system();
    rt::AppLifecycle *lifecycle = &rt::AppLifecycle::instance();
};

// The voice sheet's logic. It records through the native recorder over the voice channel: ready →
// starting → recording → finishing → review (a clip), back to ready on a failure or a discard.
// A recording stops by itself at two minutes. The recording is dropped when the application is
// paused; the sheet closes when another session becomes the current one. Made by the sheet's QML
// (from the request that captureVoiceClip hands it) and disposed with it.
class VoiceCaptureSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariant request READ request WRITE setRequest NOTIFY requestChanged)
    Q_PROPERTY(Capture capture READ capture NOTIFY captureChanged)
    Q_PROPERTY(QString recordingText READ recordingText NOTIFY elapsedChanged)
    Q_PROPERTY(bool hasClip READ hasClip NOTIFY clipChanged)
    Q_PROPERTY(QString clipText READ clipText NOTIFY clipChanged)
    Q_PROPERTY(bool previewing READ previewing NOTIFY previewChanged)
    Q_PROPERTY(bool previewBusy READ previewBusy NOTIFY previewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool sessionCurrent READ sessionCurrent NOTIFY enabledChanged)
    Q_PROPERTY(bool recordEnabled READ recordEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool clipActionsEnabled READ clipActionsEnabled NOTIFY enabledChanged)

public:
    enum class Capture { Ready, Starting, Recording, Finishing, Review };
    Q_ENUM(Capture)

    static inline const QString channelName = QStringLiteral("vn.zoviri.vudar/voice_recording");
    static constexpr auto maximumLength = std::chrono::seconds(120);

    static QString microphoneDeniedText() { return QStringLiteral("Cần cấp quyền micrô trong Cài đặt để ghi âm."); }
    static QString voiceEmptyText() { return QStringLiteral("Bản ghi quá ngắn hoặc không đọc được. Hãy ghi lại."); }
    static QString recordFailedText() { return QStringLiteral("Chưa ghi âm được. Hãy thử lại."); }
    static QString previewFailedText() { return QStringLiteral("Chưa nghe được bản ghi trên thiết bị."); }
    static QString pausedText() { return QStringLiteral("Ghi âm đã dừng khi ứng dụng chạy nền."); }

    // For QML: the request is set as a property and the sheet starts once the component is complete.
    explicit VoiceCaptureSheetState(QObject *parent = nullptr);
    // Starts at once.
    explicit VoiceCaptureSheetState(VoiceCaptureRequest request, QObject *parent = nullptr);
    ~VoiceCaptureSheetState() override;

    QVariant request() const { return QVariant::fromValue(m_request); }
    void setRequest(const QVariant &request);

    Capture capture() const { return m_capture; }
    std::chrono::milliseconds elapsed() const;
    QString recordingText() const;
    bool hasClip() const { return m_clip.has_value(); }
    const std::optional<VoiceClip> &clip() const { return m_clip; }
    QString clipText() const;
    bool previewing() const { return m_previewing; }
    bool previewBusy() const { return m_previewBusy; }
    QString errorText() const { return m_errorText; }
    bool accepted() const { return m_accepted; }
    bool nativeEngaged() const { return m_nativeEngaged; }
    bool sessionCurrent() const { return m_sessionCurrent; }
    bool recordEnabled() const;
    bool clipActionsEnabled() const;
    bool isDisposed() const { return m_disposed; }

    // "Bắt đầu ghi" or, while recording, "Dừng ghi".
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void togglePreview();
    // "Dùng bản ghi": closes the sheet with the clip.
    Q_INVOKABLE void useClip();
    // "Bỏ bản ghi".
    Q_INVOKABLE void discardClip();
    // What the sheet closes with: the accepted clip (a std::optional<VoiceClip>, empty otherwise).
    Q_INVOKABLE QVariant result() const;

    // The sheet is gone: nothing more is shown or started, and the native recorder is released
    // (its file kept when the clip was accepted, dropped otherwise). Runs once; the destructor
    // runs it too.
    void dispose();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void requestChanged();
    void captureChanged();
    void elapsedChanged();
    void clipChanged();
    void previewChanged();
    void errorTextChanged();
    void enabledChanged();
    // The sheet should close without a clip (another session) or with the accepted one.
    void closeRequested();

private:
    void start();
    void startRecording();
    void finishRecording();
    void followSession(const AuthSessionPtr &current);
    void onLifecycle(rt::AppLifecycleState state);
    void setCapture(Capture capture);
    void setErrorText(const QString &text);
    void setPreview(bool previewing, bool busy);
    void stopStopwatch();
    void scheduleTick();
    void fail(const std::exception_ptr &error);

    static QCoro::Task<> runStart(QPointer<VoiceCaptureSheetState> self);
    static QCoro::Task<> runFinish(QPointer<VoiceCaptureSheetState> self, VoiceClip::TemporaryDirectory temporaryDirectory);
    static QCoro::Task<> runPreview(QPointer<VoiceCaptureSheetState> self, bool stop, QString path);

    VoiceCaptureRequest m_request;
    std::unique_ptr<rt::ProviderWatcher> m_sessionWatcher;
    rt::Subscription m_lifecycle;

    // The stopwatch: running while m_recordingSince is set, else it shows m_recorded.
    std::optional<QDateTime> m_recordingSince;
    std::chrono::milliseconds m_recorded{0};
    Capture m_capture = Capture::Ready;
    std::optional<VoiceClip> m_clip;
    bool m_accepted = false;
    bool m_previewing = false;
    bool m_previewBusy = false;
    bool m_nativeEngaged = false;
    QString m_errorText;
    rt::ClockTimer m_tick;
    rt::ClockTimer m_previewEnd;

    bool m_started = false;
    bool m_disposed = false;
    bool m_sessionCurrent = false;
    bool m_sessionSeen = false;
};

} // namespace vudar::widgets

Q_DECLARE_METATYPE(vudar::widgets::VoiceCaptureRequest)
Q_DECLARE_METATYPE(std::optional<vudar::VoiceClip>)
