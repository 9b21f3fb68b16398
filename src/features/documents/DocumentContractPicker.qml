import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Documents

// The contract or appendix a new document is attached to; closes with the choice.
Page {
    id: page
    objectName: "documentContractPicker"

    required property ContainerHandle container
    required property var session
    required property int scope
    required property var recordId
    property var branch: -1
    readonly property alias pageState: picker

    DocumentContractPickerState {
        id: picker
        container: page.container
        session: page.session
        scope: page.scope
        recordId: page.recordId
        branch: page.branch
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Chọn hợp đồng hoặc phụ lục"
        titleObjectName: "contractPickerTitle"
        backObjectName: "contractPickerBack"
    }

    EmptyPanel {
        objectName: "contractPickerLocked"
        anchors.fill: parent
        visible: picker.body === DocumentContractPickerState.Locked
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    ErrorPanel {
        objectName: "contractPickerError"
        anchors.fill: parent
        visible: picker.body === DocumentContractPickerState.Failed
        error: picker.error
        retry: () => picker.reload()
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: picker.body === DocumentContractPickerState.Loading
        running: visible
    }
    ListView {
        id: list
        objectName: "contractPickerList"
        anchors.fill: parent
        visible: picker.body === DocumentContractPickerState.List
        readonly property var revision: picker.revision
        model: picker.rows
        header: Item {
            width: list.width
            height: empty.visible ? empty.implicitHeight : 0
            PlainLabel {
                id: empty
                objectName: "contractPickerEmpty"
                width: parent.width
                visible: picker.rows.length === 0
                padding: 16
                wrapMode: Text.Wrap
                text: "Chưa có hợp đồng được phép đính kèm."
                color: AppTheme.onSurfaceVariant
            }
        }
        delegate: PlainItemDelegate {
            id: row
            required property var modelData
            required property int index
            objectName: "contract_" + index
            width: list.width
            Accessible.name: modelData.name
            onClicked: {
                const choice = picker.choose(index, list.revision)
                if (choice !== undefined && choice !== null)
                    Route.pop(choice)
            }
            contentItem: RowLayout {
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel { Layout.fillWidth: true; text: row.modelData.name; elide: Text.ElideRight; color: AppTheme.onSurface }
                    PlainLabel { text: row.modelData.kind; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                }
                AppIcon { iconName: "chevron_right"; color: AppTheme.onSurfaceVariant }
            }
        }
        footer: RowLayout {
            width: list.width
            visible: picker.pagingShown
            height: visible ? implicitHeight : 0
            Item { Layout.fillWidth: true }
            PlainToolButton {
                objectName: "contractPickerPrevious"
                enabled: picker.page > 1
                icon.source: AppIcons.source("chevron_left")
                Accessible.name: "Trang trước"
                onClicked: picker.previousPage()
                PlainToolTip { visible: parent.hovered; text: "Trang trước" }
            }
            PlainLabel { text: "Trang " + picker.page; color: AppTheme.onSurface }
            PlainToolButton {
                objectName: "contractPickerNext"
                enabled: picker.hasMore
                icon.source: AppIcons.source("chevron_right")
                Accessible.name: "Trang sau"
                onClicked: picker.nextPage()
                PlainToolTip { visible: parent.hovered; text: "Trang sau" }
            }
            Item { Layout.fillWidth: true }
        }
    }
}
