#pragma once

#include <QString>

namespace vudar {

// The one folder a check-in photo passes through between the camera and its analysis: the
// application's own, open to its owner only. Empty when it cannot be made so; nothing is written
// then.
QString attendanceSelfieFolder();

// Removes what an earlier run left there (a photo whose analysis never finished).
void clearAttendanceSelfieFolder();

} // namespace vudar
