import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The customers that stopped using the firm's services, within the grant the customers list gave.
Page {
    id: page
    objectName: "customerArchivePage"
    required property ContainerHandle container
    required property var session
    required property var scopeBranch
    readonly property alias archiveState: archive

    CustomerArchiveState {
        id: archive
        container: page.container
        session: page.session
        scopeBranch: page.scopeBranch
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: "Khách hàng đã ngừng sử dụng"
        titleObjectName: "customerArchiveTitle"
    }

    PlainLabel {
        objectName: "customerArchiveScopeLost"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 480)
        visible: archive.body === CustomerArchiveState.ScopeLost
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Quyền quản lý đã thay đổi. Hãy mở lại từ Khách hàng."
        color: AppTheme.onSurface
    }
    PlainLabel {
        objectName: "customerArchiveOffline"
        anchors.centerIn: parent
        visible: archive.body === CustomerArchiveState.Offline
        horizontalAlignment: Text.AlignHCenter
        text: "Cần kết nối mạng để xem danh sách."
        color: AppTheme.onSurface
    }

    ColumnLayout {
        anchors.fill: parent
        visible: archive.body === CustomerArchiveState.Content
        spacing: 8

        ManagementSearchField {
            objectName: "customerArchiveSearch"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            hint: "Tìm khách hàng"
            limit: 120
            enabled: !archive.restoring
            onSearchEdited: text => archive.setSearchText(text)
        }
        ProgressBar {
            objectName: "customerArchiveRestoring"
            Layout.fillWidth: true
            visible: archive.restoring
            indeterminate: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 480)
                visible: archive.results === CustomerArchiveState.Failed
                PlainLabel {
                    objectName: "customerArchiveFailure"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: archive.failureMessage
                    color: AppTheme.onSurface
                }
                PlainButton {
                    Accessible.name: text
                    objectName: "customerArchiveRetry"
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    text: "Thử lại"
                    onClicked: archive.retry()
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: archive.results === CustomerArchiveState.Loading
                running: visible
            }
            PlainLabel {
                objectName: "customerArchiveEmpty"
                anchors.centerIn: parent
                visible: archive.results === CustomerArchiveState.Empty
                text: "Không có khách hàng phù hợp."
                color: AppTheme.onSurfaceVariant
            }

            ColumnLayout {
                anchors.fill: parent
                visible: archive.results === CustomerArchiveState.Rows
                spacing: 0
                ListView {
                    id: rows
                    objectName: "customerArchiveRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: archive.rows
                    delegate: PlainItemDelegate {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "customerArchive_" + modelData.id
                        Accessible.name: modelData.title
                        width: rows.width
                        contentItem: RowLayout {
                            spacing: 8
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: row.modelData.title
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    color: AppTheme.onSurface
                                }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: row.modelData.line
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: AppTheme.onSurfaceVariant
                                }
                            }
                            IconButton {
                                objectName: "customerArchiveRestore_" + row.modelData.id
                                enabled: row.modelData.restoreEnabled
                                icon.source: AppIcons.source("undo")
                                Accessible.name: row.modelData.tooltip
                                PlainToolTip { visible: parent.hovered; text: row.modelData.tooltip }
                                onClicked: archive.restore(row.index)
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    visible: archive.pagerShown
                    IconButton {
                        objectName: "customerArchivePrevious"
                        enabled: archive.previousEnabled
                        icon.source: AppIcons.source("chevron_left")
                        Accessible.name: "Trang trước"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang trước"
                        onClicked: archive.previousPage()
                    }
                    PlainLabel {
                        objectName: "customerArchivePageText"
                        text: archive.pageText
                        color: AppTheme.onSurface
                    }
                    IconButton {
                        objectName: "customerArchiveNext"
                        enabled: archive.nextEnabled
                        icon.source: AppIcons.source("chevron_right")
                        Accessible.name: "Trang sau"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang sau"
                        onClicked: archive.nextPage()
                    }
                }
            }
        }
    }

    Dialog {
        objectName: "customerArchiveConfirm"
        visible: archive.confirmOpen
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 32, 440)
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { radius: 28; color: AppTheme.surface }
        Material.accent: AppTheme.primary
        onRejected: archive.answerRestore(false)
        header: PlainLabel {
            padding: 20
            text: "Khôi phục khách hàng?"
            font.pixelSize: 20
            color: AppTheme.onSurface
        }
        contentItem: PlainLabel {
            wrapMode: Text.Wrap
            text: archive.confirmText
            color: AppTheme.onSurface
        }
        footer: DialogButtonBox {
            background: Item {}
            PlainButton {
                Accessible.name: text
                objectName: "customerArchiveConfirmCancel"
                flat: true
                text: "Hủy"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            PlainButton {
                Accessible.name: text
                objectName: "customerArchiveConfirmRestore"
                flat: true
                enabled: archive.confirmAllowed
                text: "Khôi phục"
                onClicked: archive.answerRestore(true)
            }
        }
    }
}
