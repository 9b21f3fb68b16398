/*
 * Gets a card photo from the camera sheet or the file dialog, reduces it and passes it through the
 * crop page. pickWorkerCccdImage() runs these steps in order and, after each wait, checks that the
 * caller still exists and is still current, giving no photo otherwise. Both sources end as plain
 * bytes held in memory, which withWorkerCccdPickerLimits() writes anew before
 * cropWorkerCccdPhoto() opens the page. Camera set-up problems are thrown to the caller, while
 * closing the sheet or the crop page counts as no photo.
 */
#include "features/management/workers/worker_cccd_photo.h"

#include "features/documents/attachment_view_state.h"
#include "features/management/management_pages.h"
#include "shared/widgets/controls/file_dialog.h"
#include "shared/widgets/media/camera_capture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>
#include <QTemporaryDir>

#include <stdexcept>

namespace vudar {

namespace {

// The same limit the crop page decodes to, so a picture reduced here is not reduced there a second
// time.
constexpr int pickerSide = 1600;
constexpr int pickerQuality = 80;
// More than any 24-million-pixel photo needs.
constexpr qint64 readLimit = 64 * 1024 * 1024;

QStringList imageExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
}

QCoro::Task<QByteArray> readAll(widgets::PickedFilePtr file)
{
    QByteArray bytes;
    for (;;) {
        QByteArray piece = co_await file->read();
        if (piece.isEmpty())
            break;
        // Tested before the piece is appended, so the buffer never grows past the limit. Too large
        // a file gives the same empty result as an empty one.
        if (bytes.size() + piece.size() > readLimit) {
            file->cancel();
            co_return QByteArray();
        }
        bytes.append(piece);
    }
    co_return bytes;
}

// One photo from the webcam through the camera sheet; empty when the sheet is closed. The photo is
// written in a folder of its own that only this user may open, and is gone once read.
QCoro::Task<QByteArray> takeCardPhoto(QObject *context, rt::ContainerHandle *handle)
{
    // The factory is called once just to learn whether there is a camera, so its absence is
    // reported before a sheet opens.
    const widgets::CameraDeviceFactory factory = handle->container().read(widgets::cameraDeviceProvider);
    if (!factory || !factory())
        throw std::runtime_error("no camera");
    QPointer<rt::Navigator> navigator = rt::Navigator::of(context);
    if (!navigator)
        throw std::runtime_error("no page for the camera");
    // Owned by this coroutine, so the folder and whatever is left in it are deleted on each way
    // out, a throw included. It has to live until the photo is read.
    const auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid())
        throw std::runtime_error("no folder for the camera");
    rt::Route sheet = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/CameraSheet.qml")),
                                      {{QStringLiteral("container"), QVariant::fromValue(handle)},
                                       {QStringLiteral("mode"), QStringLiteral("photo")},
                                       {QStringLiteral("folder"), folder->path()}},
                                      QStringLiteral("management/worker-cccd-camera"));
    rt::SheetOptions options;
    options.heightFraction = 0.8;
    const QVariant taken = co_await navigator->showModalBottomSheet(std::move(sheet), options);
    // Only a photo of its own folder: the sheet hands back a path, and nothing else is read.
    const QString path = taken.toString();
    // canonicalPath() resolves links and gives the folder the file really lies in. It is empty for
    // a file that does not exist, which therefore fails the comparison too.
    if (path.isEmpty() || QFileInfo(path).canonicalPath() != QDir(folder->path()).canonicalPath())
        co_return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the camera's photo cannot be read");
    // One byte past the limit is enough to tell a photo that is too large from one of exactly the
    // limit, without reading the rest.
    QByteArray bytes = file.read(readLimit + 1);
    file.close();
    file.remove();
    if (bytes.size() > readLimit)
        co_return QByteArray();
    co_return bytes;
}

} // namespace

QByteArray withWorkerCccdPickerLimits(const QByteArray &bytes)
{
    QImage image;
    try {
        image = AttachmentViewState::decodeImage(bytes, pickerSide);
    } catch (...) {
        // An undecodable input is not an error at this point: the crop page decodes it again and
        // shows its own message.
        return bytes;
    }
    // Written anew: no metadata of the original goes with it.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(pickerQuality);
    // RGB32 has no alpha channel, matching what JPEG can hold.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return bytes;
    return out;
}

QCoro::Task<std::optional<QByteArray>> cropWorkerCccdPhoto(QObject *context, rt::ContainerHandle *handle, QByteArray bytes,
                                                           QString side)
{
    rt::Route route = rt::Route::page(managementViewUrl("WorkerCccdCropPage.qml"),
                                      {{QStringLiteral("container"), QVariant::fromValue(handle)},
                                       {QStringLiteral("bytes"), bytes},
                                       {QStringLiteral("side"), side}},
                                      QStringLiteral("management/worker-cccd-crop"));
    // The route has its own reference by now. Clearing this one keeps the coroutine from holding
    // the photo for as long as the page is open.
    bytes.clear();
    const QVariant result = co_await pushManagementPage(context, std::move(route));
    // The type is checked rather than converted, since toByteArray() would turn other values into
    // bytes as well. A page left without a crop thus gives no photo instead of an empty one.
    if (result.typeId() != QMetaType::QByteArray)
        co_return std::nullopt;
    co_return result.toByteArray();
}

QCoro::Task<std::optional<QByteArray>> pickWorkerCccdImage(WorkerCccdSource source, QObject *context, rt::ContainerHandle *handle,
                                                           QString side, std::function<bool()> isCurrent)
{
    if (!context || !handle)
        co_return std::nullopt;
    // context is used directly only up to the first wait. After that the page may be gone, and the
    // guarded pointer tells.
    QPointer<QObject> caller(context);
    QByteArray bytes;
    if (source == WorkerCccdSource::camera) {
        bytes = co_await takeCardPhoto(context, handle);
        // caller is tested before isCurrent() is called, so the callback does not run for a page
        // already destroyed.
        if (bytes.isEmpty() || !caller || !isCurrent())
            co_return std::nullopt;
    } else {
        // The shared file dialog, which tests answer through its provider.
        const widgets::SingleFilePicker dialog = handle->container().read(widgets::filePickerProvider);
        const widgets::PickedFilePtr file = co_await dialog(context, imageExtensions());
        if (!file || !caller || !isCurrent())
            co_return std::nullopt;
        // An empty or oversized file is not stopped here, unlike an empty camera result: its empty
        // bytes go on to the crop page, where the user sees that the picture is unreadable.
        bytes = co_await readAll(file);
        if (!caller || !isCurrent())
            co_return std::nullopt;
    }
    std::optional<QByteArray> cropped = co_await cropWorkerCccdPhoto(caller.data(), handle, withWorkerCccdPickerLimits(bytes), side);
    // The crop page can stay open for long, so a finished crop is still dropped if the caller has
    // moved on.
    if (!caller || !isCurrent())
        co_return std::nullopt;
    co_return cropped;
}

} // namespace vudar
