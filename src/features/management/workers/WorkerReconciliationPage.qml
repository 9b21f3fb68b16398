import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Đối soát chi nhánh": the cases whose worker record and identity document disagree on the branch.
Page {
    id: page
    objectName: "workerReconciliationPage"
    required property ContainerHandle container
    required property var session
    readonly property alias reconciliationState: cases

    ManagementWorkerReconciliationState {
        id: cases
        container: page.container
        session: page.session
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Đối soát chi nhánh"
        titleObjectName: "workerReconciliationTitle"
        IconButton {
            objectName: "workerReconciliationRefresh"
            visible: cases.refreshShown
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Tải lại"
            ToolTip.visible: hovered
            ToolTip.text: "Tải lại"
            onClicked: cases.refresh()
        }
    }

    EmptyPanel {
        objectName: "workerReconciliationDenied"
        anchors.fill: parent
        visible: cases.body === ManagementWorkerReconciliationState.Denied
        icon: "lock"
        message: "Bạn không có quyền đối soát chi nhánh lao động."
    }
    EmptyPanel {
        anchors.fill: parent
        visible: cases.body === ManagementWorkerReconciliationState.Offline
        icon: "cloud_off"
        message: "Kết nối mạng để đối soát chi nhánh."
    }
    ManagementLoading {
        anchors.fill: parent
        visible: cases.body === ManagementWorkerReconciliationState.Loading
    }
    ErrorPanel {
        anchors.fill: parent
        visible: cases.body === ManagementWorkerReconciliationState.Failed
        error: cases.error
        retry: () => cases.refresh()
    }

    Flickable {
        id: flick
        objectName: "workerReconciliationCases"
        anchors.fill: parent
        visible: cases.body === ManagementWorkerReconciliationState.Page
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 8

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: cases.chips
                    delegate: PlainItemDelegate {
                        id: chip
                        required property string value
                        required property string label
                        required property bool chosen
                        objectName: "workerReconciliationChip_" + (value === "" ? "all" : value)
                        height: 36
                        padding: 0
                        leftPadding: 14
                        rightPadding: 14
                        checkable: true
                        checked: chosen
                        Accessible.name: label
                        onClicked: cases.chooseKind(value)
                        contentItem: PlainLabel {
                            text: chip.label
                            verticalAlignment: Text.AlignVCenter
                            color: chip.chosen ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
                        }
                        background: Rectangle {
                            radius: 8
                            color: chip.chosen ? AppTheme.secondaryContainer : "transparent"
                            border.color: chip.chosen ? AppTheme.secondaryContainer : AppTheme.outline
                        }
                    }
                }
            }
            RowLayout {
                visible: cases.cases.length === 0
                spacing: 12
                AppIcon { iconName: "task_alt"; size: 24; color: AppTheme.primary }
                PlainLabel { text: "Không có trường hợp cần đối soát."; color: AppTheme.onSurface }
            }
            Repeater {
                model: cases.cases
                delegate: Rectangle {
                    required property int index
                    required property var modelData
                    objectName: "workerReconciliationCase_" + index
                    Layout.fillWidth: true
                    implicitHeight: caseText.implicitHeight + 24
                    radius: 12
                    color: AppTheme.cardColor
                    border.color: AppTheme.cardBorder
                    ColumnLayout {
                        id: caseText
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 2
                        PlainLabel { text: modelData.title; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: modelData.subtitle
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                }
            }
            RowLayout {
                objectName: "workerReconciliationPager"
                Layout.alignment: Qt.AlignHCenter
                visible: cases.pagerShown
                IconButton {
                    enabled: cases.previousEnabled
                    icon.source: AppIcons.source("chevron_left")
                    Accessible.name: "Trang trước"
                    ToolTip.visible: hovered
                    ToolTip.text: "Trang trước"
                    onClicked: cases.previousPage()
                }
                PlainLabel { text: cases.pageText; color: AppTheme.onSurface }
                IconButton {
                    enabled: cases.nextEnabled
                    icon.source: AppIcons.source("chevron_right")
                    Accessible.name: "Trang sau"
                    ToolTip.visible: hovered
                    ToolTip.text: "Trang sau"
                    onClicked: cases.nextPage()
                }
            }
        }
    }
}
