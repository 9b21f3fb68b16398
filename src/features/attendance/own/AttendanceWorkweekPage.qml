import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The weekly schedule the ERP judges attendance by: fixed or personal, weekdays, shifts and the
// branch's coming days off.
Page {
    id: page
    objectName: "workweekPage"

    required property ContainerHandle container
    required property var owner
    readonly property alias pageState: week

    WorkweekState { id: week; container: page.container; owner: page.owner; loads: true }

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        title: "Lịch làm việc hằng tuần"
        backObjectName: "workweekBack"
        IconButton {
            objectName: "workweekReload"
            visible: week.sameOwner
            enabled: week.online && week.mode !== WorkweekState.Loading
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Tải lại lịch làm việc"
            ToolTip.visible: hovered
            ToolTip.text: "Tải lại lịch làm việc"
            onClicked: week.reload()
        }
    }

    EmptyPanel {
        objectName: "workweekOwnerChanged"
        anchors.fill: parent
        visible: !week.sameOwner
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    EmptyPanel {
        objectName: "workweekOffline"
        anchors.fill: parent
        visible: week.sameOwner && week.mode === WorkweekState.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem lịch làm việc từ ERP."
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: week.sameOwner && week.mode === WorkweekState.Loading
        running: visible
    }
    ErrorPanel {
        objectName: "workweekError"
        anchors.fill: parent
        visible: week.sameOwner && week.mode === WorkweekState.Failed
        error: week.error
        retry: () => week.reload()
    }
    EmptyPanel {
        objectName: "workweekNone"
        anchors.fill: parent
        visible: week.sameOwner && week.mode === WorkweekState.None
        icon: "calendar"
        message: "ERP chưa cung cấp lịch làm việc hằng tuần cho tài khoản này."
    }

    ListView {
        id: shiftList
        objectName: "workweekSchedule"
        anchors.fill: parent
        visible: week.sameOwner && week.mode === WorkweekState.Schedule
        model: week.shifts
        header: ColumnLayout {
            width: shiftList.width
            spacing: 0
            WorkweekRow { title: week.scheduleTitle; subtitle: week.scheduleSubtitle; objectName: "workweekKind" }
            WorkweekRow { title: "Ngày làm việc"; subtitle: week.weekdaysLine; objectName: "workweekDays" }
        }
        delegate: WorkweekRow {
            required property int index
            required property string display
            width: shiftList.width
            title: "Ca " + (index + 1)
            subtitle: display
        }
        footer: WorkweekRow {
            width: shiftList.width
            objectName: "workweekDaysOff"
            visible: week.daysOffLine !== ""
            height: visible ? implicitHeight : 0
            title: "Ngày nghỉ sắp tới của chi nhánh"
            subtitle: week.daysOffLine
        }
    }

    component WorkweekRow: ColumnLayout {
        property string title
        property string subtitle
        Layout.fillWidth: true
        spacing: 2
        Item { implicitHeight: 6 }
        PlainLabel { Layout.leftMargin: 16; text: parent.title; font.weight: FontWeights.medium; color: AppTheme.onSurface }
        PlainLabel {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: parent.subtitle
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        Item { implicitHeight: 6 }
    }
}
