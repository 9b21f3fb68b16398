import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// A round icon button of a fixed size, so rows of them never wait on their icons to lay out.
AbstractButton {
    id: button
    property string iconName
    property color iconColor: AppTheme.onSurface
    property real iconSize: 22
    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            iconName: button.iconName
            size: button.iconSize
            color: button.iconColor
            opacity: button.enabled ? 1 : 0.38
        }
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? Qt.rgba(0.5, 0.5, 0.5, 0.24) : button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    }
}
