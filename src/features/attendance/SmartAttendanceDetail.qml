import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// One employee's attendance day.
PlaceholderScreen {
    objectName: "smartAttendanceDetail"
    required property ContainerHandle container
    // { employeeId, workDate }
    property var target: null
    property bool allowDateChange: false
    title: "Chi tiết chấm công"
    canGoBack: true
}
