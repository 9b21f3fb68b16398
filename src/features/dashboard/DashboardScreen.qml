import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The overview page, until the dashboards are in this version.
PlaceholderScreen {
    objectName: "dashboardScreen"
    required property ContainerHandle container
    // Its heavy cards are built only while it is shown.
    property bool active: false
    // Its quick actions "Chấm công" and "Quản lý".
    signal openAttendance()
    signal openManagement()
    title: "Tổng quan"
}
