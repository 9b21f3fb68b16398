import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The tile that opens the branch attendance settings; it takes no space unless the ERP offers
// settings to this session.
Item {
    id: tile
    objectName: "attendanceSettingsEntry"
    required property ContainerHandle container
    // After the settings screen closed, while the same session is signed in.
    signal settingsChanged()

    SmartAttendanceSettingsEntryState {
        id: entry
        container: tile.container
        onSettingsChanged: tile.settingsChanged()
    }

    visible: entry.shown
    implicitHeight: entry.shown ? card.implicitHeight : 0
    implicitWidth: card.implicitWidth

    Rectangle {
        id: card
        anchors.fill: parent
        implicitHeight: row.implicitHeight + 24
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder

        ItemDelegate {
            objectName: "attendanceSettingsOpen"
            anchors.fill: parent
            Accessible.name: "Cấu hình chấm công GPS"
            onClicked: entry.open()
        }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12
            AppIcon { iconName: "settings"; size: 24; color: AppTheme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: "Cấu hình chấm công GPS"
                    font.pixelSize: 16
                    font.weight: FontWeights.medium
                    color: AppTheme.onSurface
                    wrapMode: Text.Wrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: "Ngày làm việc, ca và khu vực văn phòng"
                    color: AppTheme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
            AppIcon { iconName: "chevron_right"; size: 24; color: AppTheme.onSurfaceVariant }
        }
    }
}
