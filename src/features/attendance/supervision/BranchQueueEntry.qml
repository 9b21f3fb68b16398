import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The tile that opens the branch approval queue; it takes no space until the queue is known.
Item {
    id: tile
    objectName: "branchQueueEntry"
    required property ContainerHandle container

    BranchQueueEntryState { id: entry; container: tile.container }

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
            objectName: "branchQueueOpen"
            anchors.fill: parent
            enabled: !entry.failed
            Accessible.name: entry.failed ? "Chưa kiểm tra được quyền duyệt cấp đầu." : entry.title
            onClicked: entry.open()
        }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12
            AppIcon {
                iconName: entry.failed ? "cloud_off" : "task_alt"
                size: 24
                color: entry.failed ? AppTheme.outline : AppTheme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    objectName: "branchQueueEntryTitle"
                    Layout.fillWidth: true
                    text: entry.failed ? "Chưa kiểm tra được quyền duyệt cấp đầu." : entry.title
                    font.pixelSize: 16
                    font.weight: FontWeights.medium
                    color: AppTheme.onSurface
                    wrapMode: Text.Wrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: !entry.failed
                    text: "Xử lý và theo dõi yêu cầu chấm công của chi nhánh"
                    color: AppTheme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
            ToolButton {
                objectName: "branchQueueRecheck"
                visible: entry.failed
                icon.source: AppIcons.source("refresh")
                Accessible.name: "Thử kiểm tra quyền duyệt lại"
                ToolTip.visible: hovered
                ToolTip.text: "Thử kiểm tra quyền duyệt lại"
                onClicked: entry.recheck()
            }
            AppIcon {
                visible: !entry.failed
                iconName: "chevron_right"
                size: 24
                color: AppTheme.onSurfaceVariant
            }
        }
    }
}
