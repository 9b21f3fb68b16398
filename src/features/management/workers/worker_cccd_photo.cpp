#include "features/management/workers/worker_cccd_photo.h"

#include "features/documents/attachment_view_state.h"
#include "features/management/management_pages.h"
#include "shared/widgets/controls/file_dialog.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPointer>

namespace vudar {

namespace {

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
        if (bytes.size() + piece.size() > readLimit) {
            file->cancel();
            co_return QByteArray();
        }
        bytes.append(piece);
    }
    co_return bytes;
}

} // namespace

QByteArray withWorkerCccdPickerLimits(const QByteArray &bytes)
{
    QImage image;
    try {
        image = AttachmentViewState::decodeImage(bytes, pickerSide);
    } catch (...) {
        return bytes;
    }
    // Written anew: no metadata of the original goes with it.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(pickerQuality);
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
    bytes.clear();
    const QVariant result = co_await pushManagementPage(context, std::move(route));
    if (result.typeId() != QMetaType::QByteArray)
        co_return std::nullopt;
    co_return result.toByteArray();
}

QCoro::Task<std::optional<QByteArray>> pickWorkerCccdImage(WorkerCccdSource source, QObject *context, rt::ContainerHandle *handle,
                                                           QString side, std::function<bool()> isCurrent)
{
    // The desktop takes card photos from files; a camera capture is not offered here.
    if (source != WorkerCccdSource::gallery || !context)
        co_return std::nullopt;
    QPointer<QObject> caller(context);
    if (!handle)
        co_return std::nullopt;
    // The shared file dialog, which tests answer through its provider.
    const widgets::SingleFilePicker dialog = handle->container().read(widgets::filePickerProvider);
    const widgets::PickedFilePtr file = co_await dialog(context, imageExtensions());
    if (!file || !caller || !isCurrent())
        co_return std::nullopt;
    QByteArray bytes = co_await readAll(file);
    if (!caller || !isCurrent())
        co_return std::nullopt;
    std::optional<QByteArray> cropped = co_await cropWorkerCccdPhoto(caller.data(), handle, withWorkerCccdPickerLimits(bytes), side);
    if (!caller || !isCurrent())
        co_return std::nullopt;
    co_return cropped;
}

} // namespace vudar
