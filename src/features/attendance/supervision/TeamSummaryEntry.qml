import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The tile that opens the staff attendance report; it takes no space until today's report is in.
Item {
    id: tile
    objectName: "teamSummaryEntry"
    required property ContainerHandle container

    TeamSummaryEntryState { id: entry; container: tile.container }

    visible: entry.shown
    implicitHeight: entry.shown ? card.implicitHeight : 0

    Rectangle {
        id: card
        anchors.fill: parent
        implicitHeight: row.implicitHeight + 24
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder
        ItemDelegate {
            objectName: "teamSummaryOpen"
            anchors.fill: parent
            Accessible.name: "Tổng quan chấm công nhân viên"
            onClicked: entry.open()
        }
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12
            AppIcon { iconName: "groups"; size: 24; color: AppTheme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: "Tổng quan chấm công nhân viên"
                    font.pixelSize: 16
                    font.weight: FontWeights.medium
                    color: AppTheme.onSurface
                    wrapMode: Text.Wrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: "Giờ đến, giờ về và lượt cần kiểm tra theo ngày"
                    color: AppTheme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
            AppIcon { iconName: "chevron_right"; size: 24; color: AppTheme.onSurfaceVariant }
        }
    }
}
