import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Giám đốc chi nhánh": the director accounts of one branch.
Page {
    id: page
    objectName: "branchDirectorsPage"
    required property ContainerHandle container
    required property var session
    required property var branch
    readonly property alias pageState: directors

    BranchDirectorsState {
        id: directors
        container: page.container
        session: page.session
        branch: page.branch
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Giám đốc chi nhánh"
        IconButton {
            objectName: "branchDirectorsRefresh"
            enabled: directors.refreshEnabled
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới Giám đốc"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới Giám đốc"
            onClicked: directors.refresh()
        }
    }

    EmptyPanel {
        objectName: "branchDirectorsLocked"
        anchors.fill: parent
        visible: directors.body === BranchDirectorsState.Closed || directors.body === BranchDirectorsState.Offline
        icon: directors.icon
        message: directors.message
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        visible: directors.body !== BranchDirectorsState.Closed && directors.body !== BranchDirectorsState.Offline
        spacing: 12

        ManagementSearchField {
            id: search
            objectName: "branchDirectorsSearch"
            Layout.fillWidth: true
            limit: 120
            Accessible.name: "Tìm Giám đốc"
            onSearchEdited: text => directors.setSearch(text)
            // The label holds the branch's name: drawn as plain text, not as the field's placeholder.
            PlainLabel {
                x: search.leftPadding
                width: search.width - search.leftPadding - search.rightPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text === "" && !search.preeditText
                text: directors.searchLabel
                elide: Text.ElideRight
                color: AppTheme.onSurfaceVariant
            }
        }
        FilledButton {
            objectName: "branchDirectorsProvision"
            visible: directors.provisionShown
            Layout.alignment: Qt.AlignRight
            icon.source: AppIcons.source("person_add")
            text: "Tạo Giám đốc"
            Accessible.name: text
            onClicked: directors.provision(directors.pageSerial)
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ManagementLoading {
                anchors.fill: parent
                visible: directors.body === BranchDirectorsState.Loading
            }
            EmptyPanel {
                objectName: "branchDirectorsMessage"
                anchors.fill: parent
                visible: directors.body === BranchDirectorsState.Failed || directors.body === BranchDirectorsState.Empty
                icon: directors.icon
                message: directors.message
            }
            ListView {
                objectName: "branchDirectorsRows"
                anchors.fill: parent
                visible: directors.body === BranchDirectorsState.List
                clip: true
                spacing: 8
                model: directors.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    implicitHeight: cardRow.implicitHeight + 24
                    radius: 12
                    color: AppTheme.surface
                    border.width: 1
                    border.color: AppTheme.outlineVariant
                    RowLayout {
                        id: cardRow
                        x: 16
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        AppIcon {
                            iconName: card.modelData.active ? "person" : "lock"
                            size: 24
                            color: card.modelData.active ? AppTheme.primary : AppTheme.onSurfaceVariant
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                objectName: "directorName_" + card.index
                                Layout.fillWidth: true
                                text: card.modelData.name
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                color: AppTheme.onSurface
                            }
                            PlainLabel {
                                objectName: "directorSubtitle_" + card.index
                                Layout.fillWidth: true
                                text: card.modelData.subtitle
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                        IconButton {
                            id: menuButton
                            objectName: "directorMenu_" + card.index
                            visible: card.modelData.menuTip !== ""
                            icon.source: AppIcons.source("more_vert")
                            Accessible.name: card.modelData.menuTip
                            PlainToolTip { visible: parent.hovered; text: card.modelData.menuTip }
                            onClicked: actionsMenu.popup(menuButton, 0, menuButton.height)
                            Menu {
                                id: actionsMenu
                                Repeater {
                                    model: card.modelData.actions
                                    delegate: PlainMenuItem {
                                        required property var modelData
                                        objectName: "directorAction_" + card.index + "_" + modelData.action
                                        text: modelData.label
                                        onTriggered: directors.act(card.index, modelData.action, directors.pageSerial)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        RowLayout {
            visible: directors.pagerShown
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            IconButton {
                objectName: "branchDirectorsPrevious"
                enabled: directors.previousEnabled
                icon.source: AppIcons.source("chevron_left")
                Accessible.name: "Trang trước"
                ToolTip.visible: hovered
                ToolTip.text: "Trang trước"
                onClicked: directors.previousPage()
            }
            PlainLabel { objectName: "branchDirectorsPageText"; text: directors.pageText; color: AppTheme.onSurface }
            IconButton {
                objectName: "branchDirectorsNext"
                enabled: directors.nextEnabled
                icon.source: AppIcons.source("chevron_right")
                Accessible.name: "Trang sau"
                ToolTip.visible: hovered
                ToolTip.text: "Trang sau"
                onClicked: directors.nextPage()
            }
        }
    }
}
