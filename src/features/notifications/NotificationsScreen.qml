import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Notifications

// The notification centre, pushed as a full page by the shell with its four callbacks.
Page {
    id: page
    objectName: "notificationsScreen"

    required property ContainerHandle container
    // Each closes this page, then navigates: a lead id; nothing; { employeeId, workDate };
    // { messageId?, taskId?, branchId? }.
    property var openLead: null
    property var openAttendance: null
    property var openAttendanceDetail: null
    property var openInternal: null
    readonly property alias state: centre

    NotificationsScreenState {
        id: centre
        container: page.container
        openLead: page.openLead
        openAttendance: page.openAttendance
        openAttendanceDetail: page.openAttendanceDetail
        openInternal: page.openInternal
    }

    Keys.onEscapePressed: Route.pop()

    header: ToolBar {
        Material.background: AppTheme.appBarBackground
        Material.foreground: AppTheme.appBarForeground
        implicitHeight: bar.implicitHeight + (banner.visible ? banner.height : 0)

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                id: bar
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                spacing: 4

                IconButton {
                    objectName: "notificationsBack"
                    icon.source: AppIcons.source("arrow_back")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Quay lại"
                    ToolTip.visible: hovered
                    ToolTip.text: "Quay lại"
                    onClicked: Route.pop()
                }
                PlainLabel {
                    objectName: "notificationsTitle"
                    text: "Thông báo"
                    font.pixelSize: 20
                    font.weight: FontWeights.medium
                    color: AppTheme.appBarForeground
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                // Refresh stands where the shell's bell was, so a second click on the bell
                // reaches nothing that marks everything read.
                IconButton {
                    objectName: "notificationsRefresh"
                    visible: !centre.locked
                    icon.source: AppIcons.source("refresh")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Làm mới"
                    ToolTip.visible: hovered
                    ToolTip.text: "Làm mới"
                    onClicked: centre.reload()
                }
                Item {
                    visible: !centre.locked && centre.unreadTotal > 0
                    implicitWidth: 48
                    implicitHeight: 48
                    IconButton {
                        objectName: "markAllRead"
                        anchors.fill: parent
                        visible: !centre.markingAll
                        icon.source: AppIcons.source("done_all")
                        icon.color: AppTheme.appBarForeground
                        Accessible.name: "Đánh dấu tất cả đã đọc"
                        ToolTip.visible: hovered
                        ToolTip.text: "Đánh dấu tất cả đã đọc"
                        onClicked: centre.markAllRead()
                    }
                    BusyIndicator {
                        objectName: "markingAllProgress"
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: centre.markingAll
                        running: visible
                    }
                }
            }
            SnapshotBanner {
                id: banner
                visible: !centre.locked && centre.fromSnapshot
                savedAt: centre.snapshotAt
            }
        }
    }

    background: Rectangle { color: AppTheme.pageBackground }

    EmptyPanel {
        objectName: "notificationsLocked"
        anchors.fill: parent
        visible: centre.locked
        icon: "lock"
        message: centre.lockedMessage
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !centre.locked
        spacing: 0

        ChipScroller {
            objectName: "notificationFilters"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            view: chips
            Flickable {
                id: chips
                anchors.fill: parent
                contentWidth: chipRow.implicitWidth + 32
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: chipRow
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Repeater {
                        model: centre.filters
                        delegate: AbstractButton {
                            id: chip
                            required property var modelData
                            readonly property bool selected: modelData.key === centre.selectedFilter
                            objectName: "filter_" + modelData.key
                            text: modelData.label
                            implicitWidth: chipContent.implicitWidth + 26
                            implicitHeight: 32
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: modelData.label
                            Accessible.role: Accessible.RadioButton
                            Accessible.checked: selected
                            onClicked: centre.selectFilter(modelData.key)
                            Keys.onReturnPressed: centre.selectFilter(modelData.key)

                            background: Rectangle {
                                radius: 8
                                color: chip.selected ? AppTheme.secondaryContainer : "transparent"
                                border.width: chip.selected ? 0 : 1
                                border.color: chip.visualFocus ? AppTheme.primary : AppTheme.outline
                            }
                            contentItem: Item {
                                Row {
                                    id: chipContent
                                    anchors.centerIn: parent
                                    spacing: 6
                                    AppIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        iconName: chip.selected ? "check" : chip.modelData.icon
                                        size: 18
                                        color: chip.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
                                    }
                                    PlainLabel {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: chip.text
                                        font.pixelSize: 13
                                        font.weight: chip.selected ? FontWeights.medium : Font.Normal
                                        color: chip.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppTheme.outlineVariant
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "notificationsLoading"
                anchors.centerIn: parent
                visible: centre.listState === NotificationsScreenState.Loading
                running: visible
            }
            ErrorPanel {
                objectName: "notificationsError"
                anchors.fill: parent
                visible: centre.listState === NotificationsScreenState.Failed
                error: centre.error
                retry: () => centre.reload()
            }
            EmptyPanel {
                objectName: "notificationsEmpty"
                anchors.fill: parent
                visible: centre.listState === NotificationsScreenState.Empty
                icon: "notifications"
                message: centre.emptyMessage
            }
            ListView {
                id: list
                objectName: "notificationsList"
                anchors.fill: parent
                visible: centre.listState === NotificationsScreenState.Entries
                model: centre.model
                reuseItems: true
                clip: true
                boundsBehavior: Flickable.DragOverBounds
                keyNavigationEnabled: true
                focus: true
                // Pulling down past the top reloads.
                onDragEnded: if (contentY < originY - 72 && !centre.reloading) centre.reload()
                header: Item {
                    width: list.width
                    height: centre.reloading ? 40 : 0
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        visible: centre.reloading
                        running: visible
                    }
                }
                delegate: NotificationTile {
                    width: ListView.view.width
                    trailingInset: notificationsBar.visible ? notificationsBar.width : 0
                    onActivated: centre.open(notificationId)
                }
                ScrollBar.vertical: ScrollBar { id: notificationsBar }
            }
        }
    }
}
