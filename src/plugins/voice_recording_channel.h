#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QAudioInput;
class QAudioOutput;
class QMediaCaptureSession;
class QMediaPlayer;
class QMediaRecorder;

namespace vudar::plugins {

// The native side of "vn.zoviri.vudar/voice_recording", on Qt Multimedia (the GStreamer backend
// of Debian's Qt 6.4): records the default audio input as AAC in an MPEG-4 file
// ("audio/mp4", zoz-voice-<uuid>.m4a) in the "zoz_voice" folder of the temporary directory, and
// plays a recording back on the default output.
//
//   "start"        → true once recording runs, false when the recorder would not start;
//                    "microphone_unavailable" without an audio input, "storage_unavailable"
//                    when the folder cannot be made safe, "format_unsupported" without the
//                    AAC/MP4 encoder, "already_recording"
//   "finish"       → {"path", "duration_ms", "bytes", "mime_type"}; "not_recording", "voice_empty"
//   "cancel"       → stops recording and playback and deletes the recording in progress and the
//                    one last handed over (a sheet that keeps its clip never cancels)
//   "preview"      {"path"} → true once playback runs; false for a file that is not a recording
//                    of this folder or cannot be played
//   "stopPreview"  → stops playback
//
// The folder lives in a directory that other users may write to (/tmp), so it must be a real
// directory of this user that nobody else may enter; it is created that way and refused otherwise.
class VoiceRecorder : public QObject {
    Q_OBJECT

public:
    // Whether the machine has an audio input to record from.
    using InputCheck = std::function<bool()>;

    explicit VoiceRecorder(QString temporaryDirectory, InputCheck hasInput = {}, QObject *parent = nullptr);
    ~VoiceRecorder() override;

    QString folder() const;

    // Stops everything and lets go of the media objects (before the application goes).
    void shutDown();

    // Answers one call of the channel; an unknown method is rt::MissingPluginException.
    static QCoro::Task<QVariant> handle(std::shared_ptr<VoiceRecorder> recorder, QString method, QVariant arguments);

private:
    static QCoro::Task<QVariant> start(QPointer<VoiceRecorder> self);
    static QCoro::Task<QVariant> finish(QPointer<VoiceRecorder> self);
    static QCoro::Task<QVariant> preview(QPointer<VoiceRecorder> self, QString path);
    void cancel();
    void stopPreview();

    // Makes the folder (owner only) or checks the one that is there; false when it is not safe.
    bool prepareFolder() const;
    bool isRecordingOfFolder(const QString &path) const;
    void ensureRecorder();

    QString m_temporaryDirectory;
    InputCheck m_hasInput;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    // The file being written (set from the start of "start"), and the one the last "finish"
    // handed over.
    QString m_recording;
    QString m_handedOver;
    // A cancelled file that the recorder may still be writing.
    QString m_dropWhenStopped;
    // Moves on with every cancel, so a start or finish still waiting knows it was overtaken.
    quint64 m_generation = 0;
};

// Answers the channel with this recorder.
void installVoiceRecordingChannel(std::shared_ptr<VoiceRecorder> recorder);
// With the system's temporary directory and input devices.
void registerVoiceRecordingChannel();

} // namespace vudar::plugins
