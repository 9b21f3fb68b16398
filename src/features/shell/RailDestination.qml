import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One destination of the side rail: its icon (filled when selected), its label when the rail is
// extended, and a badge.
AbstractButton {
    id: item

    property string label
    property string iconName
    property bool selected: false
    property bool extended: true
    property int badge: 0

    implicitHeight: 48
    leftPadding: 0
    rightPadding: 0
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: selected
    // Only the collapsed rail hides the label that the tip would repeat.
    ToolTip.visible: hovered && !extended
    ToolTip.text: label
    ToolTip.delay: 500

    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 24
        color: item.selected ? AppTheme.navigationIndicator : (item.hovered ? AppTheme.surfaceVariant : "transparent")
    }

    contentItem: RowLayout {
        spacing: item.extended ? 12 : 0
        // Collapsed, the icon sits in the middle of the rail.
        Item { Layout.preferredWidth: item.extended ? 24 : Math.max(0, (item.width - 24) / 2) }
        AppIcon {
            iconName: item.selected ? item.iconName + "_filled" : item.iconName
            color: item.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant

            Rectangle {
                objectName: "railBadge"
                visible: item.badge > 0
                x: 14
                y: -4
                height: 16
                width: Math.max(16, badgeText.implicitWidth + 8)
                radius: 8
                color: AppTheme.error
                PlainLabel {
                    id: badgeText
                    anchors.centerIn: parent
                    text: item.badge > 99 ? "99+" : item.badge
                    font.pixelSize: 10
                    font.bold: true
                    color: AppTheme.onError
                }
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            visible: item.extended
            text: item.label
            elide: Text.ElideRight
            font.bold: item.selected
            color: item.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurface
        }
    }
}
