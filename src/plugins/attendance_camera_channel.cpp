/*
 * Answers the attendance camera channel by failing every call: "photo" with a platform error,
 * other methods as missing.
 */
#include "plugins/attendance_camera_channel.h"

#include "core/attendance/attendance_selfie_folder.h"
#include "runtime/method_channel.h"

namespace vudar::plugins {

namespace {

const QString channelName = QStringLiteral("vn.zoviri.vudar/attendance_camera");

QCoro::Task<QVariant> answer(QString method, QVariant arguments)
{
    Q_UNUSED(arguments);
    if (method == u"photo")
        throw rt::PlatformException(QStringLiteral("CAMERA_ANALYSIS_UNAVAILABLE"),
                                    QStringLiteral("No on-device face analysis in this edition"));
    throw rt::MissingPluginException::forMethod(method, channelName);
    // Never reached, but its co_return makes this function a coroutine, so both throws surface
    // when the task is awaited and not at the call.
    co_return QVariant();
}

} // namespace

void registerAttendanceCameraChannel()
{
    clearAttendanceSelfieFolder();
    rt::ChannelRegistry::instance().setHandler(channelName, answer);
}

} // namespace vudar::plugins
