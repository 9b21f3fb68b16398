import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// Today's smart attendance: the state the ERP holds for today, and the work week.
Rectangle {
    id: card
    objectName: "smartAttendanceCard"

    property QtObject controller
    required property ContainerHandle container
    // The work-week button (company profile only).
    property bool showWorkweek: false

    SmartAttendanceCardState { id: today; controller: card.controller }

    implicitHeight: today.shown ? column.implicitHeight + 32 : 0
    visible: today.shown
    radius: 12
    color: AppTheme.cardColor
    border.color: AppTheme.cardBorder

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 6
        Label { text: "Chấm công hôm nay"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
        PlainLabel { objectName: "smartAttendanceStatus"; text: today.statusLine; color: AppTheme.onSurface }
        PlainLabel { objectName: "smartAttendanceTimes"; text: today.timesLine; color: AppTheme.onSurfaceVariant }
        Label {
            visible: today.historicalGps
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Có giờ công GPS từ trước khi yêu cầu ảnh."
            color: AppTheme.onSurfaceVariant
        }
        Label {
            visible: today.reviewRequired
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Cần quản lý kiểm tra lại dữ liệu chấm công."
            color: AppTheme.error
        }
        SmartAttendanceWorkweekButton {
            visible: card.showWorkweek
            container: card.container
        }
        ProgressBar { Layout.fillWidth: true; visible: today.loading; indeterminate: true }
        PlainLabel {
            objectName: "smartAttendanceError"
            visible: today.error !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: today.error
            color: AppTheme.error
        }
    }
}
