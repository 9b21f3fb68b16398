import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Quản lý chi nhánh", or in its chooser form "Chọn chi nhánh đích".
Page {
    id: page
    objectName: "branchDirectoryPage"
    required property ContainerHandle container
    required property var session
    property bool directorsEnabled: false
    property var transferSourceBranchId: null
    readonly property alias pageState: directory

    BranchDirectoryState {
        id: directory
        container: page.container
        session: page.session
        directorsEnabled: page.directorsEnabled
        transferSourceBranchId: page.transferSourceBranchId
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: directory.title
        IconButton {
            objectName: "branchDirectoryRefresh"
            enabled: directory.refreshEnabled
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới chi nhánh"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới chi nhánh"
            onClicked: directory.refresh()
        }
    }

    EmptyPanel {
        objectName: "branchDirectoryLocked"
        anchors.fill: parent
        visible: directory.body === BranchDirectoryState.Closed || directory.body === BranchDirectoryState.Offline
        icon: directory.icon
        message: directory.message
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        visible: directory.body !== BranchDirectoryState.Closed && directory.body !== BranchDirectoryState.Offline
        spacing: 12

        ManagementSearchField {
            objectName: "branchDirectorySearch"
            Layout.fillWidth: true
            hint: "Tìm chi nhánh"
            limit: 190
            onSearchEdited: text => directory.setSearch(text)
        }
        FilledButton {
            objectName: "branchDirectoryAdd"
            visible: directory.addShown
            Layout.alignment: Qt.AlignRight
            icon.source: AppIcons.source("add")
            text: "Thêm chi nhánh"
            Accessible.name: text
            onClicked: directory.add(directory.pageSerial)
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ManagementLoading {
                anchors.fill: parent
                visible: directory.body === BranchDirectoryState.Loading
            }
            EmptyPanel {
                objectName: "branchDirectoryMessage"
                anchors.fill: parent
                visible: directory.body === BranchDirectoryState.Failed || directory.body === BranchDirectoryState.Empty
                icon: directory.icon
                message: directory.message
            }
            ListView {
                objectName: "branchDirectoryRows"
                anchors.fill: parent
                visible: directory.body === BranchDirectoryState.List
                clip: true
                spacing: 8
                model: directory.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    readonly property bool selectable: modelData.selectable === true
                    width: ListView.view.width
                    implicitHeight: cardRow.implicitHeight + 24
                    radius: 12
                    color: AppTheme.surface
                    border.width: 1
                    border.color: AppTheme.outlineVariant
                    TapHandler {
                        enabled: card.selectable
                        onTapped: directory.choose(card.index, directory.pageSerial)
                    }
                    RowLayout {
                        id: cardRow
                        x: 16
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        AppIcon {
                            iconName: card.modelData.active ? "apartment" : "lock"
                            size: 24
                            color: card.modelData.active ? AppTheme.primary : AppTheme.onSurfaceVariant
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                objectName: "branchName_" + card.index
                                Layout.fillWidth: true
                                text: card.modelData.name
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                color: AppTheme.onSurface
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: card.modelData.subtitle
                                font.pixelSize: 12
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                        AppIcon {
                            visible: card.selectable
                            iconName: "chevron_right"
                            size: 24
                            color: AppTheme.onSurfaceVariant
                        }
                        IconButton {
                            objectName: "branchDirectors_" + card.index
                            visible: (card.modelData.directorsTip || "") !== ""
                            icon.source: AppIcons.source("manage_accounts")
                            Accessible.name: card.modelData.directorsTip || ""
                            PlainToolTip { visible: parent.hovered; text: card.modelData.directorsTip || "" }
                            onClicked: directory.openDirectors(card.index, directory.pageSerial)
                        }
                        IconButton {
                            objectName: "branchRename_" + card.index
                            visible: (card.modelData.renameTip || "") !== ""
                            icon.source: AppIcons.source("edit")
                            Accessible.name: card.modelData.renameTip || ""
                            PlainToolTip { visible: parent.hovered; text: card.modelData.renameTip || "" }
                            onClicked: directory.rename(card.index, directory.pageSerial)
                        }
                        IconButton {
                            objectName: "branchStatus_" + card.index
                            visible: (card.modelData.statusTip || "") !== ""
                            icon.source: AppIcons.source(card.modelData.active ? "lock" : "lock_clock")
                            Accessible.name: card.modelData.statusTip || ""
                            PlainToolTip { visible: parent.hovered; text: card.modelData.statusTip || "" }
                            onClicked: directory.changeStatus(card.index, directory.pageSerial)
                        }
                    }
                }
            }
        }
        RowLayout {
            visible: directory.pagerShown
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            IconButton {
                objectName: "branchDirectoryPrevious"
                enabled: directory.previousEnabled
                icon.source: AppIcons.source("chevron_left")
                Accessible.name: "Trang trước"
                ToolTip.visible: hovered
                ToolTip.text: "Trang trước"
                onClicked: directory.previousPage()
            }
            PlainLabel { objectName: "branchDirectoryPageText"; text: directory.pageText; color: AppTheme.onSurface }
            IconButton {
                objectName: "branchDirectoryNext"
                enabled: directory.nextEnabled
                icon.source: AppIcons.source("chevron_right")
                Accessible.name: "Trang sau"
                ToolTip.visible: hovered
                ToolTip.text: "Trang sau"
                onClicked: directory.nextPage()
            }
        }
    }
}
