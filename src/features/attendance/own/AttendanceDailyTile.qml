import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// One daily record: its day, times, hours and status, the GPS mark and the correction entry.
Item {
    id: tile
    required property int index
    required property string title
    required property string text
    required property bool gpsVerified
    required property bool canCorrect
    required property AttendanceScreenState pageState

    implicitHeight: column.implicitHeight + 16

    RowLayout {
        x: 16
        y: 8
        width: tile.width - 32
        spacing: 12
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "attendanceDailyTitle"
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
            }
            Label {
                objectName: "attendanceDailyText"
                Layout.fillWidth: true
                text: tile.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }
            Button {
                objectName: "attendanceCorrect"
                visible: tile.canCorrect
                enabled: !tile.pageState.busy
                flat: true
                text: "Điều chỉnh giờ"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: tile.pageState.correctDay(tile.index)
            }
        }
        AppIcon {
            objectName: "attendanceGpsMark"
            visible: tile.gpsVerified
            iconName: "location"
            size: 20
            color: AppTheme.primary
            Accessible.role: Accessible.Graphic
            Accessible.name: "Có xác thực GPS"
        }
    }
}
