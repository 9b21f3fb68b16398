import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Documents

// The documents of one record in one scope: each opens in the viewer, a new one is attached
// through the upload form, a contract's own document may be removed.
Page {
    id: page
    objectName: "managementDocumentsScreen"

    required property ContainerHandle container
    required property var session
    // A ManagementItem.
    required property var record
    required property int scope
    readonly property alias pageState: documents

    ManagementDocumentsState {
        id: documents
        container: page.container
        session: page.session
        record: page.record
        scope: page.scope
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: documents.title
        titleObjectName: "documentsTitle"
        backObjectName: "documentsBack"
    }

    EmptyPanel {
        objectName: "documentsLocked"
        anchors.fill: parent
        visible: documents.body === ManagementDocumentsState.Locked
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    ErrorPanel {
        objectName: "documentsError"
        anchors.fill: parent
        visible: documents.body === ManagementDocumentsState.Failed
        error: documents.error
        retry: () => documents.reload()
    }
    BusyIndicator {
        objectName: "documentsLoading"
        anchors.centerIn: parent
        visible: documents.body === ManagementDocumentsState.Loading
        running: visible
    }

    ListView {
        id: list
        objectName: "documentsList"
        anchors.fill: parent
        visible: documents.body === ManagementDocumentsState.List
        // Always scrolls, so that a pull reloads a short list too.
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < originY - 64) documents.reload()
        readonly property var revision: documents.revision
        model: documents.rows
        header: ColumnLayout {
            width: list.width
            spacing: 12
            Item { implicitHeight: 4 }
            PlainLabel {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: documents.recordTitle
                wrapMode: Text.Wrap
                font.pixelSize: 22
                color: AppTheme.onSurface
            }
            FilledButton {
                objectName: "documentsAttach"
                visible: documents.canAttach
                Layout.leftMargin: 16
                text: "Đính kèm tài liệu"
                icon.source: AppIcons.source("attach_file")
                onClicked: documents.addDocument(list.revision)
            }
            PlainLabel {
                objectName: "documentsEmpty"
                visible: documents.rows.length === 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                text: "Chưa có tài liệu trong phạm vi của bạn."
                color: AppTheme.onSurfaceVariant
            }
        }
        delegate: PlainItemDelegate {
            id: row
            required property var modelData
            required property int index
            objectName: "document_" + index
            width: list.width
            Accessible.name: modelData.title
            enabled: modelData.previewable || modelData.removable
            onClicked: if (modelData.previewable) documents.openDocument(index, list.revision)
            contentItem: RowLayout {
                spacing: 12
                AppIcon { iconName: "library_books"; color: row.modelData.pdf ? AppTheme.error : AppTheme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel { Layout.fillWidth: true; text: row.modelData.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                    PlainLabel {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: row.modelData.subtitle
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: AppTheme.onSurfaceVariant
                    }
                }
                PlainToolButton {
                    objectName: "documentRemove_" + row.index
                    visible: row.modelData.removable
                    enabled: !documents.removing
                    icon.source: AppIcons.source("link")
                    Accessible.name: "Gỡ tài liệu"
                    onClicked: documents.removeDocument(row.index, list.revision)
                    PlainToolTip { visible: parent.hovered; text: "Gỡ tài liệu" }
                }
                AppIcon { visible: !row.modelData.removable && row.modelData.previewable; iconName: "chevron_right"; color: AppTheme.onSurfaceVariant }
            }
        }
        footer: RowLayout {
            width: list.width
            visible: documents.pagingShown
            height: visible ? implicitHeight : 0
            Item { Layout.fillWidth: true }
            PlainToolButton {
                objectName: "documentsPrevious"
                enabled: documents.page > 1
                icon.source: AppIcons.source("chevron_left")
                Accessible.name: "Trang trước"
                onClicked: documents.previousPage()
                PlainToolTip { visible: parent.hovered; text: "Trang trước" }
            }
            PlainLabel { objectName: "documentsPage"; text: "Trang " + documents.page; color: AppTheme.onSurface }
            PlainToolButton {
                objectName: "documentsNext"
                enabled: documents.hasMore
                icon.source: AppIcons.source("chevron_right")
                Accessible.name: "Trang sau"
                onClicked: documents.nextPage()
                PlainToolTip { visible: parent.hovered; text: "Trang sau" }
            }
            Item { Layout.fillWidth: true }
        }
    }
}
