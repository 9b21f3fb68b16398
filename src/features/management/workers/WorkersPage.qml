import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Lao động 360°": the workers the signed-in user may see, 20 a page.
Page {
    id: page
    objectName: "workersPage"
    required property ContainerHandle container
    required property var session
    readonly property alias workersState: workers

    ManagementWorkersState {
        id: workers
        container: page.container
        session: page.session
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: "Lao động 360°"
        titleObjectName: "workersTitle"
        IconButton {
            objectName: "workersReconciliation"
            visible: workers.reconciliationShown
            icon.source: AppIcons.source("task_alt")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Đối soát chi nhánh"
            ToolTip.visible: hovered
            ToolTip.text: "Đối soát chi nhánh"
            onClicked: workers.openReconciliation()
        }
    }

    WorkerSessionChanged {
        anchors.fill: parent
        visible: workers.sessionChanged
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !workers.sessionChanged
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            ManagementSearchField {
                id: search
                objectName: "workersSearch"
                Layout.fillWidth: true
                hint: "Tên, CCCD, SĐT, mã thẻ"
                limit: 190
                onSearchEdited: text => workers.setSearchText(text)
                onAccepted: workers.submitSearch(text)
            }
            IconButton {
                objectName: "workersFilters"
                icon.source: AppIcons.source(workers.filtered ? "filter_alt" : "tune")
                icon.color: AppTheme.onSecondaryContainer
                Accessible.name: "Bộ lọc nâng cao"
                ToolTip.visible: hovered
                ToolTip.text: "Bộ lọc nâng cao"
                background: Rectangle { radius: 24; color: AppTheme.secondaryContainer }
                onClicked: workers.openFilters()
            }
        }

        ChipScroller {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            view: chips
            ListView {
                id: chips
                objectName: "workersStatusChips"
                anchors.fill: parent
                orientation: ListView.Horizontal
                leftMargin: 16
                rightMargin: 16
                spacing: 8
                model: workers.chips
                delegate: PlainItemDelegate {
                    id: chip
                    required property string value
                    required property string label
                    required property bool chosen
                    objectName: "workersStatusChip_" + (value === "" ? "all" : value)
                    height: 36
                    padding: 0
                    leftPadding: 14
                    rightPadding: 14
                    checkable: true
                    checked: chosen
                    Accessible.name: label
                    onClicked: workers.chooseStatus(value)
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

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ManagementLoading {
                anchors.fill: parent
                visible: workers.body === ManagementWorkersState.Loading
            }
            WorkerLoadError {
                anchors.fill: parent
                visible: workers.body === ManagementWorkersState.Failed
                locked: workers.locked
                error: workers.error
                retry: () => workers.retry()
            }

            ColumnLayout {
                anchors.fill: parent
                visible: workers.body === ManagementWorkersState.Empty || workers.body === ManagementWorkersState.Cards
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    PlainLabel {
                        objectName: "workersTotal"
                        Layout.fillWidth: true
                        text: workers.totalText
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    FilledButton {
                        objectName: "workersCreate"
                        visible: workers.createShown
                        text: "Thêm"
                        icon.source: AppIcons.source("add")
                        onClicked: workers.create()
                    }
                }

                EmptyPanel {
                    objectName: "workersEmpty"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: workers.body === ManagementWorkersState.Empty
                    icon: "search_off"
                    message: "Chưa tìm thấy hồ sơ phù hợp."
                }

                ListView {
                    id: cards
                    objectName: "workersCards"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: workers.body === ManagementWorkersState.Cards
                    clip: true
                    model: workers.cards
                    reuseItems: true
                    spacing: 8
                    bottomMargin: 12
                    // A new answer starts at the top.
                    property int answer: workers.answerSerial
                    onAnswerChanged: positionViewAtBeginning()
                    delegate: WorkerCompactCard {
                        x: 16
                        width: cards.width - 32
                        onOpened: workers.openCard(index)
                        onBadgeHeld: workers.copyBadge(index)
                    }
                }

                RowLayout {
                    objectName: "workersPager"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 8
                    visible: workers.pagerShown
                    IconButton {
                        objectName: "workersPagePrevious"
                        enabled: workers.previousEnabled
                        icon.source: AppIcons.source("chevron_left")
                        Accessible.name: "Trang trước"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang trước"
                        onClicked: workers.previousPage()
                    }
                    PlainLabel {
                        objectName: "workersPageText"
                        text: workers.pageText
                        color: AppTheme.onSurface
                    }
                    IconButton {
                        objectName: "workersPageNext"
                        enabled: workers.nextEnabled
                        icon.source: AppIcons.source("chevron_right")
                        Accessible.name: "Trang sau"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang sau"
                        onClicked: workers.nextPage()
                    }
                }
            }
        }
    }
}
