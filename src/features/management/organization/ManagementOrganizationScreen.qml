import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The departments of a branch, or those the whole company shares, with their dialogs.
Page {
    id: page
    objectName: "organizationScreen"
    required property ContainerHandle container
    required property var session
    required property bool sharedScope
    readonly property alias departments: organization

    ManagementOrganizationState {
        id: organization
        container: page.container
        session: page.session
        sharedScope: page.sharedScope
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: organization.title
        titleObjectName: "organizationTitle"
        IconButton {
            objectName: "organizationRefresh"
            enabled: organization.refreshEnabled
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới phòng ban"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới phòng ban"
            onClicked: organization.refresh()
        }
    }

    EmptyPanel {
        objectName: "organizationClosed"
        anchors.fill: parent
        visible: organization.body === ManagementOrganizationState.Closed
        icon: "lock"
        message: organization.message
    }
    EmptyPanel {
        objectName: "organizationOffline"
        anchors.fill: parent
        visible: organization.body === ManagementOrganizationState.Offline
        icon: "cloud_off"
        message: organization.message
    }

    ColumnLayout {
        anchors.fill: parent
        visible: organization.body !== ManagementOrganizationState.Closed && organization.body !== ManagementOrganizationState.Offline
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 4
            visible: organization.branchOptions.length > 0
            PlainLabel { text: "Chi nhánh"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
            PlainComboBox {
                objectName: "organizationBranch"
                Layout.fillWidth: true
                enabled: organization.branchFieldEnabled
                model: organization.branchOptions
                textRole: "name"
                valueRole: "id"
                currentIndex: organization.branchIndex
                displayText: currentIndex < 0 ? "Chi nhánh" : currentText
                Accessible.name: "Chi nhánh"
                onActivated: index => organization.chooseBranch(index)
            }
        }
        TextField {
            objectName: "organizationSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: organization.branchOptions.length > 0 ? 0 : 16
            visible: organization.searchShown
            enabled: !organization.busy
            placeholderText: "Tìm phòng ban"
            Accessible.name: "Tìm phòng ban"
            maximumLength: 120
            leftPadding: 40
            text: organization.searchText
            onTextEdited: organization.searchText = text
            AppIcon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                iconName: "search"
                size: 20
                color: AppTheme.onSurfaceVariant
            }
        }
        ProgressBar {
            objectName: "organizationBusy"
            Layout.fillWidth: true
            visible: organization.busy
            indeterminate: true
        }
        FilledButton {
            objectName: "organizationAdd"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 16
            visible: organization.addShown
            text: "Thêm phòng ban"
            icon.source: AppIcons.source("add")
            onClicked: organization.add()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyPanel {
                objectName: "organizationFailed"
                anchors.fill: parent
                visible: organization.body === ManagementOrganizationState.Failed
                icon: "info"
                message: organization.message
            }
            BusyIndicator {
                objectName: "organizationLoading"
                anchors.centerIn: parent
                visible: organization.body === ManagementOrganizationState.Loading
                running: visible
            }
            EmptyPanel {
                objectName: "organizationNoBranch"
                anchors.fill: parent
                visible: organization.body === ManagementOrganizationState.NoBranch
                icon: "apartment"
                message: organization.message
            }
            EmptyPanel {
                objectName: "organizationEmpty"
                anchors.fill: parent
                visible: organization.body === ManagementOrganizationState.Empty
                icon: "search_off"
                message: organization.message
            }

            ListView {
                id: list
                objectName: "organizationList"
                anchors.fill: parent
                visible: organization.body === ManagementOrganizationState.List
                clip: true
                spacing: 8
                bottomMargin: 16
                model: organization.cards

                delegate: ItemDelegate {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "department_" + modelData.id
                    x: 16
                    width: list.width - 32
                    padding: 12
                    enabled: !organization.busy
                    Accessible.name: modelData.title
                    background: Rectangle {
                        radius: 12
                        color: card.down ? AppTheme.surfaceVariant : AppTheme.surfaceContainerLow
                        border.color: AppTheme.outlineVariant
                    }
                    onClicked: organization.showDetail(index)
                    contentItem: RowLayout {
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            PlainLabel {
                                Layout.fillWidth: true
                                text: card.modelData.title
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: 16
                                font.weight: FontWeights.medium
                                color: AppTheme.onSurface
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: card.modelData.subtitle
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                        IconButton {
                            objectName: "departmentMenu_" + card.modelData.id
                            visible: organization.canEdit
                            enabled: !organization.busy
                            icon.source: AppIcons.source("more_vert")
                            Accessible.name: "Thao tác " + card.modelData.title
                            ToolTip.visible: hovered
                            ToolTip.text: "Thao tác " + card.modelData.title
                            onClicked: menu.open()
                            Menu {
                                id: menu
                                PlainMenuItem {
                                    objectName: "departmentEdit_" + card.modelData.id
                                    text: "Chỉnh sửa"
                                    onTriggered: organization.edit(card.index)
                                }
                                PlainMenuItem {
                                    objectName: "departmentStatus_" + card.modelData.id
                                    text: card.modelData.statusAction
                                    onTriggered: organization.changeStatus(card.index)
                                }
                            }
                        }
                    }
                }

                footer: RowLayout {
                    width: list.width
                    visible: organization.pagerShown
                    height: visible ? implicitHeight + 16 : 0
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    PlainButton {
                        Accessible.name: text
                        objectName: "organizationPrevious"
                        flat: true
                        enabled: organization.previousEnabled
                        text: "Trang trước"
                        icon.source: AppIcons.source("chevron_left")
                        onClicked: organization.previousPage()
                    }
                    PlainLabel {
                        objectName: "organizationPageText"
                        text: organization.pageText
                        color: AppTheme.onSurface
                    }
                    PlainButton {
                        Accessible.name: text
                        objectName: "organizationNext"
                        flat: true
                        enabled: organization.nextEnabled
                        text: "Trang sau"
                        icon.source: AppIcons.source("chevron_right")
                        onClicked: organization.nextPage()
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }

    Dialog {
        id: dialog
        objectName: "organizationDialog"
        readonly property bool allowed: organization.dialogAllowed
        readonly property int kind: organization.dialog
        visible: kind !== ManagementOrganizationState.None
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 32, 520)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { radius: 28; color: AppTheme.surface }
        Material.theme: AppTheme.dark ? Material.Dark : Material.Light
        Overlay.modal: Rectangle { color: Qt.rgba(AppTheme.scrim.r, AppTheme.scrim.g, AppTheme.scrim.b, 0.4) }
        Material.accent: AppTheme.primary
        onClosed: organization.closeDialog()
        header: PlainLabel {
            objectName: "organizationDialogTitle"
            padding: 20
            wrapMode: Text.Wrap
            text: dialog.allowed ? organization.dialogTitle : "Quyền hoặc kết nối đã thay đổi."
            font.pixelSize: 20
            color: AppTheme.onSurface
        }
        contentItem: ColumnLayout {
            spacing: 8
            // The detail.
            Repeater {
                model: dialog.allowed && dialog.kind === ManagementOrganizationState.Detail ? organization.detailLines : []
                delegate: PlainLabel {
                    required property string modelData
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: modelData
                    color: AppTheme.onSurface
                }
            }
            // The switch off or on.
            PlainLabel {
                objectName: "organizationStatusName"
                Layout.fillWidth: true
                visible: dialog.allowed && dialog.kind === ManagementOrganizationState.Status
                wrapMode: Text.Wrap
                text: organization.statusName
                color: AppTheme.onSurface
            }
            // The editor.
            ColumnLayout {
                Layout.fillWidth: true
                visible: dialog.allowed && dialog.kind === ManagementOrganizationState.Editor
                spacing: 8
                PlainLabel {
                    objectName: "departmentCompanyText"
                    Layout.fillWidth: true
                    visible: organization.companyRow !== ManagementOrganizationState.Choice
                    wrapMode: Text.Wrap
                    text: organization.companyText
                    color: AppTheme.onSurfaceVariant
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: organization.companyRow === ManagementOrganizationState.Choice
                    spacing: 2
                    PlainComboBox {
                        objectName: "departmentCompany"
                        Layout.fillWidth: true
                        model: organization.companyNames
                        currentIndex: organization.companyIndex
                        displayText: currentIndex < 0 ? "Công ty" : currentText
                        Accessible.name: "Công ty"
                        onActivated: index => organization.chooseCompany(index)
                    }
                    PlainLabel {
                        visible: organization.companyError !== ""
                        text: organization.companyError
                        font.pixelSize: 12
                        color: AppTheme.error
                    }
                }
                FormTextField {
                    objectName: "departmentName"
                    Layout.fillWidth: true
                    field: organization.nameField
                    label: "Tên phòng ban"
                    maximumLength: 120
                }
                FormTextField {
                    objectName: "departmentOrder"
                    Layout.fillWidth: true
                    field: organization.orderField
                    label: "Thứ tự hiển thị"
                    digitsOnly: true
                    maximumLength: 4
                }
            }
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            PlainButton {
                Accessible.name: text
                objectName: "organizationDialogCancel"
                Layout.bottomMargin: 12
                flat: true
                text: dialog.allowed && dialog.kind !== ManagementOrganizationState.Detail ? "Hủy" : "Đóng"
                onClicked: dialog.close()
            }
            PlainButton {
                Accessible.name: text
                objectName: "organizationDialogConfirm"
                Layout.bottomMargin: 12
                Layout.rightMargin: 12
                flat: true
                visible: dialog.allowed && dialog.kind !== ManagementOrganizationState.Detail
                text: dialog.kind === ManagementOrganizationState.Status ? organization.statusLabel : "Lưu phòng ban"
                onClicked: dialog.kind === ManagementOrganizationState.Status ? organization.confirmStatus() : organization.saveEditor()
            }
            Item { visible: !dialog.allowed || dialog.kind === ManagementOrganizationState.Detail; implicitWidth: 12 }
        }
    }
}
