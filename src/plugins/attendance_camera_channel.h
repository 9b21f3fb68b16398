#pragma once

namespace vudar::plugins {

// The native side of "vn.zoviri.vudar/attendance_camera". No face analysis exists on this
// desktop, so "photo" fails with a platform error whose code begins "CAMERA_" (the capture then
// asks the user to try again). Registering also clears what an earlier run left in the capture's
// photo folder.
void registerAttendanceCameraChannel();

} // namespace vudar::plugins
