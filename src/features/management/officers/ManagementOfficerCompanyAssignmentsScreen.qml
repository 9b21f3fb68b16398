import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Phạm vi công ty": the companies an officer account may work for, chosen across pages and
// searches and handed to the account editor to save.
Page {
    id: page
    objectName: "managementOfficerCompanyAssignmentsScreen"
    required property ContainerHandle container
    required property var session
    required property var record
    readonly property alias scopeState: scope

    OfficerCompanyAssignmentsState {
        id: scope
        container: page.container
        session: page.session
        record: page.record
    }

    function leave() { Route.pop(scope.saved ? true : undefined) }

    Keys.onEscapePressed: leave()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Phạm vi công ty"
        backHandler: () => page.leave()
    }

    EmptyPanel {
        objectName: "officerCompanyLocked"
        anchors.fill: parent
        visible: scope.body === OfficerCompanyAssignmentsState.Locked
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }

    ColumnLayout {
        anchors.fill: parent
        visible: scope.body !== OfficerCompanyAssignmentsState.Locked
        spacing: 8

        ManagementSearchField {
            objectName: "officerCompanySearch"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            enabled: !scope.busy
            hint: "Tìm công ty"
            limit: 100
            text: scope.search
            onSearchEdited: (text) => scope.search = text
        }
        PlainLabel {
            objectName: "officerCompanyChosen"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            wrapMode: Text.Wrap
            text: scope.chosenLine
            color: AppTheme.onSurfaceVariant
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ErrorPanel {
                objectName: "officerCompanyError"
                anchors.fill: parent
                visible: scope.body === OfficerCompanyAssignmentsState.Failed
                error: scope.error
                retry: () => scope.retry()
            }
            ManagementLoading {
                anchors.fill: parent
                visible: scope.body === OfficerCompanyAssignmentsState.Loading
            }
            PlainLabel {
                objectName: "officerCompanyEmpty"
                anchors.centerIn: parent
                visible: scope.body === OfficerCompanyAssignmentsState.Empty
                text: "Không tìm thấy công ty."
                color: AppTheme.onSurfaceVariant
            }
            ColumnLayout {
                anchors.fill: parent
                visible: scope.body === OfficerCompanyAssignmentsState.List
                spacing: 0
                ListView {
                    objectName: "officerCompanyRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: scope.rows
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        implicitHeight: rowContent.implicitHeight + 8
                        RowLayout {
                            id: rowContent
                            x: 8
                            width: parent.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            PlainCheckBox {
                                objectName: "officerCompanyCheck_" + row.index
                                enabled: !scope.busy
                                checked: row.modelData.checked
                                Accessible.name: row.modelData.name
                                onToggled: scope.toggle(row.index, checked)
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: row.modelData.name
                                    elide: Text.ElideRight
                                    color: AppTheme.onSurface
                                }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    text: row.modelData.subtitle
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: AppTheme.primary
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    visible: scope.pagerShown
                    Layout.alignment: Qt.AlignHCenter
                    Layout.margins: 4
                    spacing: 12
                    IconButton {
                        objectName: "officerCompanyPrevious"
                        enabled: scope.previousEnabled
                        icon.source: AppIcons.source("chevron_left")
                        Accessible.name: "Trang trước"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang trước"
                        onClicked: scope.previousPage()
                    }
                    PlainLabel { objectName: "officerCompanyPage"; text: scope.pageText; color: AppTheme.onSurface }
                    IconButton {
                        objectName: "officerCompanyNext"
                        enabled: scope.nextEnabled
                        icon.source: AppIcons.source("chevron_right")
                        Accessible.name: "Trang sau"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang sau"
                        onClicked: scope.nextPage()
                    }
                }
            }
        }
    }

    footer: Pane {
        visible: scope.saveShown
        padding: 12
        background: Rectangle { color: AppTheme.surface }
        FilledButton {
            objectName: "officerCompanySave"
            width: parent.width
            enabled: scope.saveEnabled
            text: "Lưu phạm vi công ty"
            Accessible.name: text
            onClicked: scope.save()
        }
    }
}
