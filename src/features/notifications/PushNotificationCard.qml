import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Notifications

// Whether notifications reach this device, and what the user can do about it. The account page
// keys it by the sign-in and the two flags, so any change builds a new card.
Pane {
    id: card
    objectName: "pushNotificationCard"

    required property ContainerHandle container
    property bool attendancePush: false
    property bool taskPush: false
    readonly property alias state: push

    PushNotificationCardState {
        id: push
        container: card.container
        attendancePush: card.attendancePush
        taskPush: card.taskPush
    }

    padding: 16
    background: Rectangle {
        color: AppTheme.cardColor
        radius: AppTheme.cardRadius
        border.width: AppTheme.cardBorderWidth
        border.color: AppTheme.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: push.connected ? AppTheme.primaryContainer : AppTheme.surfaceVariant
                AppIcon {
                    anchors.centerIn: parent
                    iconName: push.connected ? "notifications_active" : "notifications_off"
                    size: 22
                    color: push.connected ? AppTheme.onPrimaryContainer : AppTheme.onSurfaceVariant
                }
            }
            PlainLabel {
                objectName: "pushCardTitle"
                Layout.fillWidth: true
                text: "Thông báo trên điện thoại"
                font.pixelSize: 16
                font.weight: FontWeights.demiBold
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.preferredHeight: 28
                Layout.preferredWidth: chipText.implicitWidth + 20
                radius: 14
                color: push.connected ? AppTheme.primaryContainer : AppTheme.secondaryContainer
                PlainLabel {
                    id: chipText
                    objectName: "pushCardChip"
                    anchors.centerIn: parent
                    text: push.chip
                    font.pixelSize: 12
                    font.weight: FontWeights.medium
                    color: push.connected ? AppTheme.onPrimaryContainer : AppTheme.onSecondaryContainer
                }
            }
        }

        PlainLabel {
            objectName: "pushCardDescription"
            Layout.fillWidth: true
            visible: push.description !== ""
            text: push.description
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.onSurfaceVariant
        }

        PlainButton {
            objectName: "pushCardAction"
            visible: !push.connected
            flat: true
            text: push.actionLabel
            font.capitalization: Font.MixedCase
            enabled: !push.busy && !push.permissionLoading
            Accessible.name: push.actionLabel
            onClicked: push.runAction()
        }

        RowLayout {
            Layout.fillWidth: true
            visible: push.permissionEnabled
            spacing: 8
            Button {
                objectName: "pushCardErpCheck"
                text: "Kiểm tra với ERP"
                font.capitalization: Font.MixedCase
                enabled: !push.busy
                Accessible.name: text
                onClicked: push.checkWithErp()
            }
            Item { Layout.fillWidth: true }
            IconButton {
                id: optionsButton
                objectName: "pushCardOptions"
                icon.source: AppIcons.source("more_vert")
                icon.color: AppTheme.onSurfaceVariant
                enabled: !push.busy
                Accessible.name: "Tùy chọn thông báo"
                ToolTip.visible: hovered
                ToolTip.text: "Tùy chọn thông báo"
                onClicked: optionsMenu.open()
                Menu {
                    id: optionsMenu
                    objectName: "pushCardMenu"
                    y: optionsButton.height
                    MenuItem {
                        objectName: "pushCardPreview"
                        text: "Thử trên thiết bị"
                        Accessible.name: text
                        onTriggered: push.showTestNotification()
                    }
                    PlainMenuItem {
                        objectName: "pushCardMenuAction"
                        visible: push.connected
                        height: visible ? implicitHeight : 0
                        text: push.actionLabel
                        Accessible.name: text
                        onTriggered: push.runAction()
                    }
                }
            }
        }

        ProgressBar {
            objectName: "pushCardBusy"
            Layout.fillWidth: true
            visible: push.busy
            indeterminate: true
        }
    }
}
