import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The notification centre, until it is in this version.
PlaceholderScreen {
    objectName: "notificationsScreen"
    required property ContainerHandle container
    // Its ways out: a lead id; nothing; { employeeId, workDate }; { messageId, taskId, branchId }.
    property var openLead: null
    property var openAttendance: null
    property var openAttendanceDetail: null
    property var openInternal: null
    title: "Thông báo"
    canGoBack: true
}
