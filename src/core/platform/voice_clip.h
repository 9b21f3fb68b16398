#pragma once

#include "runtime/provider.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

namespace vudar {

// "m:ss" of the whole seconds (truncated), held to 0:00 … 2:00.
QString voiceDurationLabel(std::chrono::milliseconds duration);

// A recording's file name: "zoz-voice-" followed by letters, digits, "_", "." or "-", then ".m4a".
bool isVoiceRecordingName(const QString &fileName);

// A voice recording handed over by the recorder: an audio file in the recordings folder of the
// system's temporary directory and its length. Made only by fromNative, after every check; the
// caller owns the file from then on and removes it with discard().
class VoiceClip {
public:
    using TemporaryDirectory = std::function<QString()>;

    static constexpr auto minimumDuration = std::chrono::milliseconds(300);
    static constexpr auto maximumDuration = std::chrono::milliseconds(120'000);
    static constexpr qint64 maximumBytes = 20'971'520;
    static inline const QString folderName = QStringLiteral("zoz_voice");
    static inline const QString mimeType = QStringLiteral("audio/mp4");

    // The clip that the recorder's "finish" answer describes ("path", "duration_ms", "bytes",
    // "mime_type"), or nothing when any part of it does not hold up: a file outside the recordings
    // folder (also through a symbolic link), another name or type, a length out of range, or a
    // file whose size is not the one announced.
    static std::optional<VoiceClip> fromNative(const QVariant &answer, const TemporaryDirectory &temporaryDirectory);

    const QString &path() const { return m_path; }
    std::chrono::milliseconds duration() const { return m_duration; }
    QString durationLabel() const { return voiceDurationLabel(m_duration); }

    // Removes the file; a file that is already gone or cannot be removed is left at that.
    void discard() const;

    bool operator==(const VoiceClip &) const = default;

private:
    VoiceClip(QString path, std::chrono::milliseconds duration) : m_path(std::move(path)), m_duration(duration) {}

    QString m_path;
    std::chrono::milliseconds m_duration{0};
};

// Where the system keeps temporary files, as the recorder sees it (QDir::tempPath()).
QString systemTemporaryDirectory();

// The function that names the system's temporary directory; tests point it elsewhere.
inline const rt::Provider<VoiceClip::TemporaryDirectory> voiceTemporaryDirectoryProvider{
    [](rt::Ref &) -> VoiceClip::TemporaryDirectory { return systemTemporaryDirectory; }};

} // namespace vudar
