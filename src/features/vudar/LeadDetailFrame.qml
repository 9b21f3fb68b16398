import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The detail sheet's frame: its title with a close button over the body, 0.82 of the height.
Item {
    id: frame
    default property alias body: content.data
    signal closeRequested()

    implicitWidth: 560
    implicitHeight: (parent ? parent.height : 700) * 0.82

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 6
            Label {
                Layout.fillWidth: true
                text: "Chi tiết Lead"
                font.pixelSize: 22
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }
            IconButton {
                objectName: "leadDetailClose"
                implicitWidth: 48
                implicitHeight: 48
                icon.source: AppIcons.source("close")
                icon.color: AppTheme.onSurface
                Accessible.name: "Đóng chi tiết Lead"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: frame.closeRequested()
            }
        }
        Item {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
