import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Hợp đồng lao động": one officer's labour contracts page by page, with the entry that adds one.
Page {
    id: page
    objectName: "managementOfficerContractsScreen"
    required property ContainerHandle container
    required property var session
    required property var record
    readonly property alias pageState: contracts

    OfficerContractsState {
        id: contracts
        container: page.container
        session: page.session
        record: page.record
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Hợp đồng lao động"
        IconButton {
            objectName: "officerContractsRefresh"
            enabled: contracts.body === OfficerContractsState.List || contracts.body === OfficerContractsState.Failed
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Tải lại"
            ToolTip.visible: hovered
            ToolTip.text: "Tải lại"
            onClicked: contracts.refresh()
        }
    }

    EmptyPanel {
        objectName: "officerContractsLocked"
        anchors.fill: parent
        visible: contracts.body === OfficerContractsState.Revoked
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    ErrorPanel {
        objectName: "officerContractsError"
        anchors.fill: parent
        visible: contracts.body === OfficerContractsState.Failed
        error: contracts.failure
        retry: () => contracts.refresh()
    }
    ManagementLoading {
        anchors.fill: parent
        visible: contracts.body === OfficerContractsState.Loading
    }
    Flickable {
        id: list
        objectName: "officerContractsRows"
        anchors.fill: parent
        visible: contracts.body === OfficerContractsState.List
        clip: true
        contentHeight: column.implicitHeight + 32
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: list.width - 32
            spacing: 12
            PlainLabel {
                objectName: "officerContractsTitle"
                Layout.fillWidth: true
                text: contracts.officerTitle
                wrapMode: Text.Wrap
                font.pixelSize: 22
                color: AppTheme.onSurface
            }
            OutlinedButton {
                objectName: "officerContractsAdd"
                visible: contracts.canAdd
                text: "Thêm hợp đồng"
                icon.source: AppIcons.source("add")
                Accessible.name: text
                onClicked: contracts.add()
            }
            PlainLabel {
                objectName: "officerContractsEmpty"
                visible: contracts.rows.length === 0
                Layout.fillWidth: true
                text: "Chưa có hợp đồng lao động."
                color: AppTheme.onSurfaceVariant
            }
            Repeater {
                model: contracts.rows
                ItemDelegate {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "officerContract_" + index
                    Layout.fillWidth: true
                    padding: 16
                    Accessible.name: modelData.title
                    Accessible.description: modelData.subtitle
                    background: Rectangle {
                        radius: 12
                        color: AppTheme.cardColor
                        border.color: AppTheme.cardBorder
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: AppTheme.onSurface
                            opacity: card.down ? 0.08 : card.hovered ? 0.04 : 0
                        }
                    }
                    contentItem: RowLayout {
                        spacing: 16
                        AppIcon { iconName: "library_books"; size: 24; color: AppTheme.primary }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: card.modelData.title
                                wrapMode: Text.Wrap
                                font.pixelSize: 16
                                font.weight: FontWeights.medium
                                color: AppTheme.onSurface
                            }
                            PlainLabel {
                                objectName: "officerContractLines_" + card.index
                                Layout.fillWidth: true
                                visible: card.modelData.subtitle !== ""
                                text: card.modelData.subtitle
                                wrapMode: Text.Wrap
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                        AppIcon { iconName: "chevron_right"; size: 22; color: AppTheme.onSurfaceVariant }
                    }
                    onClicked: contracts.open(index, contracts.pageSerial)
                }
            }
            RowLayout {
                visible: contracts.pagerShown
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                PlainButton {
                    objectName: "officerContractsPrevious"
                    flat: true
                    enabled: contracts.previousEnabled
                    text: "Trang trước"
                    icon.source: AppIcons.source("chevron_left")
                    Accessible.name: text
                    onClicked: contracts.previousPage()
                }
                PlainLabel { objectName: "officerContractsPage"; text: contracts.pageText; color: AppTheme.onSurface }
                PlainButton {
                    objectName: "officerContractsNext"
                    flat: true
                    enabled: contracts.nextEnabled
                    text: "Trang sau"
                    icon.source: AppIcons.source("chevron_right")
                    Accessible.name: text
                    onClicked: contracts.nextPage()
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
