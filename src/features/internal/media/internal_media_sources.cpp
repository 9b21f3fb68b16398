/*
 * Turns the name of a media source into local file paths. pickDesktopMedia sends "photos" and
 * "video" to the file dialog with an extension filter, and any other name to captureWithCamera,
 * which looks for a webcam, shows the camera sheet and waits for its result. An exception thrown
 * on the camera path travels through the awaited task to the caller, while a closed sheet is an
 * ordinary empty list.
 */
#include "features/internal/media/internal_media_sources.h"

#include "shared/widgets/controls/file_dialog.h"

#include "shared/widgets/media/camera_capture.h"
#include "runtime/navigator.h"

#include <QPointer>
#include <QUrl>

namespace vudar::internal {

namespace {

const QUrl cameraSheet(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/CameraSheet.qml"));

// One photo or one video from the webcam, through the camera sheet; none when it is closed.
QCoro::Task<QStringList> captureWithCamera(QObject *context, QString mode)
{
    // The composers' states carry the container their page was given.
    QPointer<rt::ContainerHandle> handle = context ? context->property("container").value<rt::ContainerHandle *>() : nullptr;
    QPointer<rt::Navigator> navigator = rt::Navigator::of(context);
    // A null context leaves the handle null as well, so it ends here instead of being dereferenced
    // below.
    if (!handle || !navigator)
        throw std::runtime_error("no camera host");
    const widgets::CameraDeviceFactory factory = handle->container().read(widgets::cameraDeviceProvider);
    // The factory is called once just as a probe. An empty result means there is no webcam, and
    // throwing now keeps an empty camera sheet from opening.
    if (!factory || !factory())
        throw NoCameraFound();
    rt::Route sheet = rt::Route::page(cameraSheet, {{QStringLiteral("container"), QVariant::fromValue(handle.data())},
                                                    {QStringLiteral("mode"), mode}},
                                      QStringLiteral("internal/camera"));
    rt::SheetOptions options;
    options.heightFraction = 0.8;
    const QVariant taken = co_await navigator->showModalBottomSheet(std::move(sheet), options);
    // A dismissed sheet gives an invalid value. An empty string counts the same, so the caller
    // gets an empty list and not a list holding one empty path.
    if (!taken.isValid() || taken.toString().isEmpty())
        co_return QStringList();
    co_return QStringList{taken.toString()};
}

} // namespace

QStringList internalFileExtensions()
{
    return {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
            QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("wav"), QStringLiteral("aac")};
}

QCoro::Task<QStringList> pickDesktopMedia(QObject *context, QString source)
{
    if (source == u"photos") {
        const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("heic")};
        QStringList picked = co_await widgets::pickFilesWithDialog(context, pictures);
        co_return picked;
    }
    if (source == u"video") {
        const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("webm"), QStringLiteral("mkv")};
        QStringList picked = co_await widgets::pickFilesWithDialog(context, videos);
        // One video, as the gallery source gives.
        co_return picked.mid(0, 1);
    }
    // "record" becomes the sheet's "video" mode; "camera", and any name not handled above, takes a
    // photo.
    const QString mode = source == u"record" ? QStringLiteral("video") : QStringLiteral("photo");
    QStringList taken = co_await captureWithCamera(context, mode);
    co_return taken;
}

} // namespace vudar::internal
