import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One signed-in device: its name (the server's, as plain text), when it was last active and, for
// another device, its sign-out button.
Pane {
    id: row

    property string deviceName
    property string lastSeen
    property bool current: false
    property bool revoking: false
    property bool busy: false
    signal revoke()

    Accessible.name: deviceName
    padding: 8
    background: null

    contentItem: RowLayout {
        spacing: 12
        AppIcon {
            iconName: row.current ? "smartphone" : "computer"
            size: 22
            color: row.current ? AppTheme.primary : AppTheme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Row {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "deviceName"
                    width: Math.min(implicitWidth, parent.width - (chip.visible ? chip.width + parent.spacing : 0))
                    text: row.deviceName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    color: AppTheme.onSurface
                }
                Label {
                    id: chip
                    objectName: "thisDeviceChip"
                    visible: row.current
                    text: "Thiết bị này"
                    font.pixelSize: 12
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 2
                    bottomPadding: 2
                    color: AppTheme.onSecondaryContainer
                    background: Rectangle { radius: 8; color: AppTheme.secondaryContainer }
                }
            }
            Label {
                objectName: "deviceLastSeen"
                Layout.fillWidth: true
                text: "Hoạt động gần nhất: " + row.lastSeen
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
            }
        }
        Item {
            visible: !row.current
            implicitWidth: 40
            implicitHeight: 40
            IconButton {
                objectName: "revokeDevice"
                anchors.fill: parent
                visible: !row.revoking
                enabled: !row.busy
                icon.source: AppIcons.source("logout")
                icon.color: AppTheme.error
                Accessible.name: "Đăng xuất thiết bị"
                ToolTip.visible: hovered
                ToolTip.text: "Đăng xuất thiết bị"
                onClicked: row.revoke()
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: row.revoking
                running: visible
            }
        }
    }
}
