import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Hồ sơ lao động": one worker record.
Page {
    id: page
    objectName: "workerDetailPage"
    required property ContainerHandle container
    required property var session
    required property var workerId
    required property bool created
    readonly property alias detailState: detail

    ManagementWorkerDetailState {
        id: detail
        container: page.container
        session: page.session
        workerId: page.workerId
        created: page.created
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: "Hồ sơ lao động"
        titleObjectName: "workerDetailTitle"
        IconButton {
            objectName: "workerDetailRefresh"
            visible: detail.refreshShown
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới hồ sơ"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới hồ sơ"
            onClicked: detail.refresh()
        }
    }

    WorkerSessionChanged {
        anchors.fill: parent
        visible: detail.body === ManagementWorkerDetailState.SessionChanged
    }
    EmptyPanel {
        objectName: "workerDetailOffline"
        anchors.fill: parent
        visible: detail.body === ManagementWorkerDetailState.Offline
        icon: "cloud_off"
        message: "Kết nối mạng để kiểm tra lại quyền xem hồ sơ lao động."
    }
    ManagementLoading {
        anchors.fill: parent
        visible: detail.body === ManagementWorkerDetailState.Loading
    }
    WorkerLoadError {
        anchors.fill: parent
        visible: detail.body === ManagementWorkerDetailState.Failed
        locked: detail.locked
        error: detail.error
        retry: () => detail.refresh()
    }

    Flickable {
        id: flick
        objectName: "workerDetailRecord"
        anchors.fill: parent
        visible: detail.body === ManagementWorkerDetailState.Record
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 12

            PlainLabel {
                objectName: "workerDetailName"
                Layout.fillWidth: true
                text: detail.name
                wrapMode: Text.Wrap
                font.pixelSize: 24
                color: AppTheme.onSurface
            }
            PlainLabel {
                objectName: "workerDetailCreated"
                visible: detail.created
                text: "Đã tạo hồ sơ"
                color: AppTheme.primary
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                OutlinedButton {
                    objectName: "workerDetailStatus"
                    visible: detail.statusShown
                    enabled: !detail.statusBusy
                    icon.source: AppIcons.source("swap")
                    text: "Đổi trạng thái lao động"
                    onClicked: detail.openStatus()
                }
                OutlinedButton {
                    objectName: "workerDetailEdit"
                    visible: detail.editShown
                    icon.source: AppIcons.source("edit")
                    text: "Chỉnh sửa hồ sơ"
                    onClicked: detail.edit()
                }
            }

            Rectangle {
                objectName: "workerDetailIdentity"
                visible: detail.identityRows.length > 0
                Layout.fillWidth: true
                implicitHeight: identity.implicitHeight
                radius: 12
                color: AppTheme.cardColor
                border.color: AppTheme.cardBorder
                ColumnLayout {
                    id: identity
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: detail.identityRows
                        delegate: PlainItemDelegate {
                            id: side
                            required property int index
                            required property var modelData
                            objectName: "workerIdentity_" + modelData.side
                            Layout.fillWidth: true
                            padding: 12
                            hoverEnabled: modelData.present
                            Accessible.name: modelData.title
                            onClicked: if (modelData.present) detail.openSide(index)
                            background: Item {}
                            contentItem: RowLayout {
                                spacing: 12
                                AppIcon { iconName: "badge"; size: 24; color: AppTheme.primary }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    PlainLabel {
                                        Layout.fillWidth: true
                                        text: side.modelData.title
                                        color: AppTheme.onSurface
                                        font.weight: FontWeights.medium
                                    }
                                    PlainLabel {
                                        Layout.fillWidth: true
                                        text: side.modelData.subtitle
                                        color: AppTheme.onSurfaceVariant
                                        font.pixelSize: 13
                                    }
                                }
                                IconButton {
                                    objectName: "workerIdentityUpload_" + side.modelData.side
                                    visible: side.modelData.writable
                                    icon.source: AppIcons.source("photo_camera")
                                    Accessible.name: side.modelData.uploadTip
                                    PlainToolTip { visible: parent.hovered; text: side.modelData.uploadTip }
                                    onClicked: detail.uploadSide(side.index)
                                }
                            }
                        }
                    }
                }
            }

            Repeater {
                model: detail.fields
                delegate: ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel { text: modelData.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: modelData.value
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurface
                    }
                }
            }

            Repeater {
                model: detail.sections
                delegate: PlainItemDelegate {
                    id: section
                    required property int index
                    required property var modelData
                    objectName: "workerSection_" + modelData.key
                    Layout.fillWidth: true
                    padding: 12
                    Accessible.name: modelData.title
                    onClicked: detail.openSection(index)
                    background: Rectangle {
                        radius: 12
                        color: AppTheme.cardColor
                        border.color: AppTheme.cardBorder
                    }
                    contentItem: RowLayout {
                        PlainLabel {
                            Layout.fillWidth: true
                            text: section.modelData.title
                            elide: Text.ElideRight
                            color: AppTheme.onSurface
                        }
                        AppIcon { iconName: "chevron_right"; size: 22; color: AppTheme.onSurfaceVariant }
                    }
                }
            }
        }
    }
}
