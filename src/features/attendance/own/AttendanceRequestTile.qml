import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// One request: its label, day, requested time, status and handling, and its actions.
Item {
    id: tile
    required property string title
    required property string text
    required property bool canCancel
    required property bool canDecide
    required property var requestId
    required property AttendanceScreenState pageState

    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        x: 16
        y: 8
        width: tile.width - 32
        spacing: 2
        Label {
            objectName: "attendanceRequestTitle"
            Layout.fillWidth: true
            text: tile.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.weight: FontWeights.medium
            color: AppTheme.onSurface
        }
        Label {
            objectName: "attendanceRequestText"
            Layout.fillWidth: true
            text: tile.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        RowLayout {
            visible: tile.canCancel || tile.canDecide
            spacing: 4
            Button {
                objectName: "attendanceCancelRequest"
                visible: tile.canCancel
                enabled: !tile.pageState.busy
                flat: true
                text: "Hủy yêu cầu"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: tile.pageState.cancelRequest(tile.requestId)
            }
            Button {
                objectName: "attendanceReject"
                visible: tile.canDecide
                enabled: !tile.pageState.busy
                flat: true
                text: "Từ chối"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: tile.pageState.decide(tile.requestId, "rejected")
            }
            FilledButton {
                objectName: "attendanceApprove"
                visible: tile.canDecide
                enabled: !tile.pageState.busy
                text: "Duyệt"
                onClicked: tile.pageState.decide(tile.requestId, "approved")
            }
        }
    }
}
