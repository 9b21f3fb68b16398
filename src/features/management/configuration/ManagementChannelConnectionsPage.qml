import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The two Zalo channels as the ERP last checked them; read only.
Page {
    id: page
    objectName: "managementChannelConnectionsPage"
    required property ContainerHandle container
    required property var session
    readonly property alias channelsState: channels

    ManagementChannelConnectionsState {
        id: channels
        container: page.container
        session: page.session
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Kết nối & tích hợp"
        IconButton {
            objectName: "managementChannelsRefresh"
            visible: channels.refreshShown
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới"
            onClicked: channels.refresh()
        }
    }

    EmptyPanel {
        objectName: "managementChannelsLocked"
        anchors.fill: parent
        visible: channels.body === ManagementChannelConnectionsState.SessionChanged
                 || channels.body === ManagementChannelConnectionsState.Offline
                 || channels.body === ManagementChannelConnectionsState.Denied
        icon: channels.body === ManagementChannelConnectionsState.Offline ? "cloud_off" : "lock"
        message: channels.body === ManagementChannelConnectionsState.SessionChanged ? "Phiên tài khoản đã thay đổi."
               : channels.body === ManagementChannelConnectionsState.Offline ? "Kết nối Internet để xem trạng thái kênh."
               : "Kết nối kênh không khả dụng."
    }
    ManagementLoading {
        anchors.fill: parent
        visible: channels.body === ManagementChannelConnectionsState.Loading
    }
    ErrorPanel {
        anchors.fill: parent
        visible: channels.body === ManagementChannelConnectionsState.Failed
        error: channels.error
        retry: () => channels.refresh()
    }

    Flickable {
        anchors.fill: parent
        visible: channels.body === ManagementChannelConnectionsState.Status
        contentHeight: column.implicitHeight + 32
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            PlainLabel {
                objectName: "managementChannelsChecked"
                Layout.fillWidth: true
                text: channels.checkedLine
                color: AppTheme.onSurfaceVariant
            }
            Repeater {
                model: [
                    { name: "managementChannelOa", icon: "apartment", title: "Zalo OA", lines: channels.officialAccountLines },
                    { name: "managementChannelPersonal", icon: "chat_bubble", title: "Zalo cá nhân", lines: channels.personalLine }
                ]
                delegate: Rectangle {
                    required property var modelData
                    objectName: modelData.name
                    Layout.fillWidth: true
                    implicitHeight: cardRow.implicitHeight + 32
                    radius: 12
                    color: AppTheme.cardColor
                    border.color: AppTheme.cardBorder
                    RowLayout {
                        id: cardRow
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 16
                        AppIcon { iconName: modelData.icon; size: 28; color: AppTheme.primary; Layout.alignment: Qt.AlignTop }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: modelData.title
                                font.pixelSize: 16
                                font.weight: FontWeights.medium
                                color: AppTheme.onSurface
                            }
                            PlainLabel {
                                objectName: modelData.name + "Lines"
                                Layout.fillWidth: true
                                text: modelData.lines
                                wrapMode: Text.Wrap
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }
}
