/*
 * Turns the recorder's loosely typed answer into a VoiceClip, or into nothing at the first check
 * that fails. Types, names and ranges in the answer are tested before the disk is asked about the
 * folder and the file. The file name test and the duration label also stand on their own for other
 * callers.
 */
#include "core/platform/voice_clip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <limits>

namespace vudar {

namespace {

// Whole numbers only: a real number, a text or a boolean is not a length, even when it would convert.
std::optional<qint64> integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // A larger unsigned value would come out negative after the cast below.
        if (n > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

bool isVoiceRecordingName(const QString &fileName)
{
    // Anchored to the whole name, so "zoz-voice-1.m4a.tmp" does not match. The pattern is compiled
    // once, on first use.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("zoz-voice-[A-Za-z0-9_.-]+\\.m4a")));
    return pattern.match(fileName).hasMatch();
}

QString voiceDurationLabel(std::chrono::milliseconds duration)
{
    // For example, 83,900 ms is 83 whole seconds and reads "1:23"; 5,400 ms reads "0:05", and a
    // negative length "0:00".
    const qint64 seconds = std::clamp<qint64>(duration.count() / 1000, 0, 120);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString systemTemporaryDirectory()
{
    return QDir::tempPath();
}

std::optional<VoiceClip> VoiceClip::fromNative(const QVariant &answer, const TemporaryDirectory &temporaryDirectory)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = answer.toMap();

    const QVariant pathValue = map.value(QStringLiteral("path"));
    if (pathValue.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString path = pathValue.toString();
    // The path must already be in its cleaned form: "/tmp/zoz_voice/../a.m4a" cleans to
    // "/tmp/a.m4a", differs from what was sent and is refused.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return std::nullopt;

    const QFileInfo file(path);
    const QString folderPath = file.path();
    if (QFileInfo(folderPath).fileName() != folderName || !isVoiceRecordingName(file.fileName()))
        return std::nullopt;

    const auto durationMs = integerOf(map.value(QStringLiteral("duration_ms")));
    // Both bounds are allowed: 300 and 120000 pass, 299 and 120001 do not.
    if (!durationMs || *durationMs < minimumDuration.count() || *durationMs > maximumDuration.count())
        return std::nullopt;
    const auto bytes = integerOf(map.value(QStringLiteral("bytes")));
    if (!bytes || *bytes < 1 || *bytes > maximumBytes)
        return std::nullopt;
    const QVariant type = map.value(QStringLiteral("mime_type"));
    if (type.typeId() != QMetaType::QString || type.toString() != mimeType)
        return std::nullopt;

    // The folder the file lies in must be the recordings folder itself, however either is reached.
    const QFileInfo folder(QDir(temporaryDirectory ? temporaryDirectory() : systemTemporaryDirectory()).filePath(folderName));
    if (!folder.isDir())
        return std::nullopt;
    const QString canonicalFolder = folder.canonicalFilePath();
    // An empty canonical path means the folder could not be resolved, and two of those must not
    // count as the same folder.
    if (canonicalFolder.isEmpty() || canonicalFolder != QFileInfo(folderPath).canonicalFilePath())
        return std::nullopt;

    // The file itself is never a link: one would hand the caller, and the upload, whatever it points at.
    if (file.isSymLink() || !file.isFile() || file.size() != *bytes)
        return std::nullopt;

    // The clip keeps the path as the recorder gave it, not the canonical one.
    return VoiceClip(path, std::chrono::milliseconds(*durationMs));
}

void VoiceClip::discard() const
{
    QFile::remove(m_path);
}

} // namespace vudar
