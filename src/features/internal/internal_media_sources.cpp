/*
 * Turns a source name into local file paths for the desktop. Photos and video go through the file
 * dialog with their own extension lists, while the camera source takes a still through Qt
 * Multimedia and returns its saved path. Sources that cannot be served end in an exception, not an
 * empty list.
 */
#include "features/internal/internal_media_sources.h"

#include "features/chat/chat_file_picker.h"

#include <QCamera>
#include <QCoroSignal>
#include <QDir>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QUuid>

namespace vudar::internal {

namespace {

// One still from the default webcam, written to the temporary directory.
QCoro::Task<QStringList> captureStill()
{
    // These three objects live in the coroutine's frame, so they stay alive through both waits
    // below.
    QMediaCaptureSession session;
    QCamera camera(QMediaDevices::defaultVideoInput());
    QImageCapture capture;
    session.setCamera(&camera);
    session.setImageCapture(&capture);
    camera.start();
    // A camera that is ready already may send no further change signal, so the wait is entered
    // only when it is not. The signal carries the new state, and false ends the capture.
    if (!capture.isReadyForCapture()) {
        const bool ready = co_await qCoro(&capture, &QImageCapture::readyForCaptureChanged);
        if (!ready)
            throw std::runtime_error("the camera is not ready");
    }
    // The random UUID keeps two captures from writing to the same file.
    const QString path = QDir::temp().filePath(QStringLiteral("zoz-camera-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                               + QStringLiteral(".jpg"));
    capture.captureToFile(path);
    const auto saved = co_await qCoro(&capture, &QImageCapture::imageSaved);
    camera.stop();
    // imageSaved carries the capture id and the file name; element 1 is the name actually written.
    co_return QStringList{std::get<1>(saved)};
}

} // namespace

QStringList internalFileExtensions()
{
    // Extensions are listed without a dot, like the picture and video lists below.
    return {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
            QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("wav"), QStringLiteral("aac")};
}

QCoro::Task<QStringList> pickDesktopMedia(QObject *context, QString source)
{
    if (source == u"photos") {
        const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("heic")};
        QStringList picked = co_await chat::pickFilesWithDialog(context, pictures);
        co_return picked;
    }
    if (source == u"video") {
        const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("webm"), QStringLiteral("mkv")};
        // With three picked files only the first is returned; an empty pick stays empty, since
        // mid() accepts a range past the end.
        QStringList picked = co_await chat::pickFilesWithDialog(context, videos);
        // One video, as the gallery source gives.
        co_return picked.mid(0, 1);
    }
    // Placed after the dialog sources so that they work on a machine without a camera; any other
    // source name reaches this check first.
    if (QMediaDevices::videoInputs().isEmpty())
        throw NoCameraFound();
    if (source == u"camera") {
        QStringList still = co_await captureStill();
        co_return still;
    }
    // Recording a video from a webcam needs a preview and a stop control this build does not have.
    throw std::runtime_error("video recording is not available");
}

} // namespace vudar::internal
