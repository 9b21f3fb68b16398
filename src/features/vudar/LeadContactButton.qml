import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Call ("call") or Zalo ("zalo"), framed in a list row, bare in the detail header.
AbstractButton {
    id: button
    property string contactAction: "call"
    property bool framed: true
    readonly property string label: contactAction === "call" ? "Gọi điện" : "Mở Zalo"

    implicitWidth: 48
    implicitHeight: 48
    Accessible.role: Accessible.Button
    Accessible.name: label
    ToolTip.text: label
    ToolTip.visible: hovered

    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: 38
            height: 36
            radius: 10
            color: !button.framed ? "transparent" : AppTheme.dark ? "#252629" : AppTheme.surfaceVariant
            border.width: button.framed ? 1 : 0
            border.color: Qt.rgba(AppTheme.outlineVariant.r, AppTheme.outlineVariant.g, AppTheme.outlineVariant.b, 0.32)
            Label {
                visible: button.contactAction === "zalo"
                anchors.centerIn: parent
                text: "Zalo"
                font.pixelSize: 11
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }
            AppIcon {
                visible: button.contactAction === "call"
                anchors.centerIn: parent
                iconName: "phone"
                size: 18
                color: AppTheme.dark ? "#6BD092" : "#167B40"
            }
        }
    }
    background: Rectangle {
        anchors.centerIn: parent
        width: 38
        height: 36
        radius: 10
        color: button.pressed ? Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.12) : "transparent"
    }
}
