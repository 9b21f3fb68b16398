#pragma once

#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>

namespace vudar::internal {

// Where the composer's files come from on this desktop: "camera" (one photo from the webcam's
// sheet), "record" (a video from it), "photos" and "video" (the file dialog filtered to pictures or
// videos). The local paths chosen, none when cancelled. Throws NoCameraFound when there is no
// webcam, any other exception when a source cannot be opened. The webcam itself is the camera seam
// (camera_capture.h).
using MediaSource = std::function<QCoro::Task<QStringList>(QObject *context, QString source)>;

struct NoCameraFound : std::exception {
    const char *what() const noexcept override { return "no camera"; }
};

QCoro::Task<QStringList> pickDesktopMedia(QObject *context, QString source);

inline const rt::Provider<MediaSource> internalMediaSourceProvider{[](rt::Ref &) -> MediaSource { return pickDesktopMedia; }};

// The extensions the composer's file source offers.
QStringList internalFileExtensions();

} // namespace vudar::internal
