import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The bell: its count as a badge, and the same count in its tooltip and accessible name.
ToolButton {
    id: bell
    objectName: "notificationsAction"

    property int count: 0
    property string label: "Thông báo"

    implicitWidth: 44
    implicitHeight: 44
    Accessible.role: Accessible.Button
    Accessible.name: label
    ToolTip.visible: hovered
    ToolTip.text: label

    AppIcon {
        anchors.centerIn: parent
        iconName: "notifications"
        color: AppTheme.appBarForeground
    }

    Rectangle {
        objectName: "notificationsBadge"
        visible: bell.count > 0
        // Inside the button, so it stays inside the window where the bell is the last action.
        x: Math.min(parent.width / 2 + 2, parent.width - width - 2)
        y: 6
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: AppTheme.error

        PlainLabel {
            id: badgeText
            anchors.centerIn: parent
            text: bell.count > 99 ? "99+" : bell.count
            font.pixelSize: 10
            font.bold: true
            color: AppTheme.onError
        }
    }
}
