import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// One entry of the notification centre: the group's icon (with a dot while unread), the title
// and the event label, and the time or, while it opens, a progress circle.
ItemDelegate {
    id: tile

    required property string notificationId
    required property string groupIcon
    required property string title
    required property string subtitle
    required property bool unread
    required property string timeLabel
    required property bool opening
    required property int index

    // Room at the end for the list's scroll bar, so that it never covers the time.
    property real trailingInset: 0

    signal activated()

    objectName: "notification_" + notificationId
    // Grows with a title or subtitle of two lines.
    implicitHeight: Math.max(76, texts.implicitHeight + 24)
    enabled: !opening
    padding: 0
    Accessible.name: subtitle === "" ? title : title + ", " + subtitle
    onClicked: tile.activated()
    Keys.onReturnPressed: tile.activated()
    Keys.onEnterPressed: tile.activated()

    background: Rectangle {
        color: tile.unread ? Qt.alpha(AppTheme.primary, AppTheme.dark ? 0.12 : 0.06) : "transparent"
        Rectangle {
            anchors.fill: parent
            color: AppTheme.onSurface
            opacity: tile.down ? 0.10 : (tile.hovered || tile.visualFocus ? 0.05 : 0)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            x: 72
            width: parent.width - 72
            height: 1
            color: AppTheme.outlineVariant
        }
    }

    contentItem: RowLayout {
        spacing: 16

        Item {
            Layout.leftMargin: 16
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: AppTheme.secondaryContainer
                AppIcon {
                    anchors.centerIn: parent
                    iconName: tile.groupIcon
                    size: 22
                    color: AppTheme.onSecondaryContainer
                }
            }
            Rectangle {
                objectName: "unreadDot"
                visible: tile.unread
                width: 12
                height: 12
                radius: 6
                x: parent.width - 10
                y: -1
                color: AppTheme.error
                border.width: 2
                border.color: AppTheme.pageBackground
            }
        }

        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: tile.title
                font.pixelSize: 15
                font.weight: tile.unread ? FontWeights.demiBold : Font.Normal
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: tile.subtitle !== ""
                text: tile.subtitle
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Item {
            Layout.rightMargin: 16 + tile.trailingInset
            Layout.preferredWidth: Math.max(time.implicitWidth, 24)
            Layout.preferredHeight: 24
            PlainLabel {
                id: time
                objectName: "notificationTime"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !tile.opening
                text: tile.timeLabel
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: tile.opening
                running: visible
            }
        }
    }
}
