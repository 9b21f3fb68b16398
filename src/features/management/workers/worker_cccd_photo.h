#pragma once

// Where an identity-card photo comes from: the gallery (the shared file dialog) or the camera,
// always through the crop page. The picker is a seam the quick form reads from its provider.

#include "runtime/container_handle.h"
#include "runtime/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vudar {

enum class WorkerCccdSource { camera, gallery };
// What the photo sheet of a side offers: a new photo from either source, or the held one cropped again.
enum class WorkerCccdPhotoAction { camera, gallery, crop };

// The cropped JPEG, or none when the user cancels or the caller stopped being current. `context`
// is an object of the caller's page; its container opens the crop page.
using WorkerCccdImagePicker = std::function<QCoro::Task<std::optional<QByteArray>>(
    WorkerCccdSource source, QObject *context, rt::ContainerHandle *handle, QString side, std::function<bool()> isCurrent)>;

QCoro::Task<std::optional<QByteArray>> pickWorkerCccdImage(WorkerCccdSource source, QObject *context, rt::ContainerHandle *handle,
                                                           QString side, std::function<bool()> isCurrent);

inline const rt::Provider<WorkerCccdImagePicker> workerCccdImagePickerProvider{
    [](rt::Ref &) { return WorkerCccdImagePicker(pickWorkerCccdImage); }};

// The picker's own limits on a picked file: at most 1600 pixels a side, JPEG of quality 80,
// nothing of its metadata. What is no image by its header comes back as it was, for the crop
// page to refuse.
QByteArray withWorkerCccdPickerLimits(const QByteArray &bytes);

// Opens the crop page over the caller; the JPEG it closes with, none when left without one.
QCoro::Task<std::optional<QByteArray>> cropWorkerCccdPhoto(QObject *context, rt::ContainerHandle *handle, QByteArray bytes,
                                                           QString side);

} // namespace vudar
