import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The attendance page, until attendance is in this version.
PlaceholderScreen {
    objectName: "attendanceScreen"
    required property ContainerHandle container
    // The shell's smart-attendance state.
    property QtObject controller
    title: "Chấm công"
}
