import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// A loaded month: the cards above, one row per daily record, then the requests and their pages.
// While it rests at its top, it stays there as the cards above the records load and grow.
TopRestingList {
    id: list
    objectName: "attendanceList"

    required property AttendanceScreenState pageState
    required property ContainerHandle container
    property QtObject controller
    property Component toolsArea

    readonly property real side: 16

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    model: pageState.daily
    spacing: 0
    ScrollBar.vertical: ScrollBar {}


    header: ColumnLayout {
        width: list.width
        spacing: 12

        Item { implicitHeight: 4 }

        Card {
            objectName: "attendanceSampleNotice"
            visible: list.pageState.reviewOnly
            Label { text: "Chấm công mẫu"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
            Label {
                Layout.fillWidth: true
                text: "Các lượt thử chỉ xuất hiện trong tài khoản xét duyệt."
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }
        }

        RowLayout {
            objectName: "attendanceScopeSwitch"
            visible: list.pageState.canViewTeam
            Layout.leftMargin: list.side
            spacing: 0
            PlainButton {
                objectName: "attendanceScopeSelf"
                text: "Của tôi"
                highlighted: list.pageState.scope === "self"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: list.pageState.changeScope("self")
            }
            PlainButton {
                objectName: "attendanceScopeTeam"
                text: "Nhân viên"
                highlighted: list.pageState.scope === "team"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: list.pageState.changeScope("team")
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.leftMargin: list.side
            Layout.rightMargin: list.side
            active: list.pageState.showTools
            visible: active
            sourceComponent: list.toolsArea
        }

        SmartAttendanceCard {
            Layout.fillWidth: true
            Layout.leftMargin: list.side
            Layout.rightMargin: list.side
            visible: list.pageState.showTodayCard
            controller: list.controller
            container: list.container
            showWorkweek: list.pageState.companyProfile
        }

        Card {
            objectName: "attendanceSummary"
                Label { text: "Tổng hợp tháng"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                PlainLabel {
                    objectName: "attendanceSummaryLine"
                    text: list.pageState.summaryLine
                    color: AppTheme.onSurfaceVariant
                }
                Label {
                    objectName: "attendanceLocked"
                    visible: list.pageState.monthLocked
                    text: "Kỳ công đã khóa"
                    color: AppTheme.error
                }
                FilledButton {
                    objectName: "attendanceCheckIn"
                    visible: list.pageState.showCapture
                    enabled: list.pageState.online
                    text: "Chấm vào / Chấm ra"
                    icon.source: AppIcons.source("camera")
                    onClicked: list.pageState.openCapture()
                }
                PlainLabel {
                    objectName: "attendanceCheckInHint"
                    visible: list.pageState.showCapture
                    Layout.fillWidth: true
                    text: list.pageState.captureHint
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
        }

        SmartAttendanceHistoryCard {
            Layout.fillWidth: true
            Layout.leftMargin: list.side
            Layout.rightMargin: list.side
            visible: list.pageState.showHistory
            active: list.pageState.showHistory
            container: list.container
            controller: list.controller
            month: list.pageState.monthKey
        }

        Label {
            Layout.leftMargin: list.side
            text: "Lịch sử chấm công"
            font.pixelSize: 16
            font.weight: FontWeights.medium
            color: AppTheme.onSurface
        }
        Label {
            objectName: "attendanceDailyEmpty"
            Layout.leftMargin: list.side
            visible: list.count === 0
            text: "Chưa có bản ghi trong kỳ này."
            color: AppTheme.onSurfaceVariant
        }
    }

    delegate: AttendanceDailyTile {
        width: list.width
        pageState: list.pageState
    }

    footer: AttendanceRequestsSection {
        width: list.width
        pageState: list.pageState
    }
}
