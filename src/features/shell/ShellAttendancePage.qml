import QtQuick
import Vudar.Widgets
import Vudar.Shell
import Vudar.Attendance

// The attendance destination.
AttendanceScreen {
    required property AppShellState shellCore
    controller: shellCore.smartAttendance
}
