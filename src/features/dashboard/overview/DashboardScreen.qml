import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management
import Vudar.Dashboard

// The overview page: greeting, counters and their drill-downs, quick actions, the management
// cards, the trend, the funnel, the breakdowns and the response quality.
FocusScope {
    id: screen
    objectName: "dashboardScreen"
    required property ContainerHandle container
    // The shell's action row, first among the title bar's actions.
    property Component actions: null
    // Its heavy cards are built only while it is shown.
    property bool active: false
    // Its quick actions "Chấm công" and "Quản lý".
    signal openAttendance()
    signal openManagement()

    readonly property alias screenState: dashboard
    // The scaled size of a 14-unit font over 14.
    readonly property real textScale: fontProbe.font.pixelSize > 0 ? fontProbe.font.pixelSize / 14 : 1

    DashboardScreenState {
        id: dashboard
        container: screen.container
        active: screen.active
    }
    // The honour board's chosen month and year last as long as the page.
    DashboardRecruitmentRankingState {
        id: rankingBoard
        container: dashboard.managementCardsShown ? screen.container : null
    }
    Label { id: fontProbe; visible: false; font.pixelSize: 14 }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: AppTheme.appBarBackground

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 4

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        text: "Tổng quan"
                        font.pixelSize: 20
                        font.weight: Font.ExtraBold
                        color: AppTheme.appBarForeground
                    }
                    PlainLabel {
                        objectName: "dashboardGreeting"
                        Layout.fillWidth: true
                        text: dashboard.greeting
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        color: AppTheme.appBarForeground
                    }
                }
                Loader { sourceComponent: screen.actions; active: screen.actions !== null }
                IconButton {
                    id: periodButton
                    objectName: "dashboardPeriod"
                    visible: dashboard.hasDataSource
                    icon.source: AppIcons.source("calendar")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Khoảng thời gian biểu đồ"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: {
                        periodMenu.active = true
                        periodMenu.item.open()
                    }
                    // Made on the first tap: a menu's items bring the style's pictures, whose
                    // loading the first frame would wait for.
                    Loader {
                        id: periodMenu
                        active: false
                        sourceComponent: Menu {
                            parent: periodButton
                            y: periodButton.height
                            MenuItem { objectName: "period7"; text: "7 ngày"; checkable: true; checked: dashboard.period === 7; onTriggered: dashboard.choosePeriod(7) }
                            MenuItem { objectName: "period14"; text: "14 ngày"; checkable: true; checked: dashboard.period === 14; onTriggered: dashboard.choosePeriod(14) }
                            MenuItem { objectName: "period30"; text: "30 ngày"; checkable: true; checked: dashboard.period === 30; onTriggered: dashboard.choosePeriod(30) }
                        }
                    }
                }
                IconButton {
                    objectName: "dashboardRefresh"
                    visible: dashboard.refreshShown
                    enabled: !dashboard.refreshing
                    icon.source: AppIcons.source("refresh")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Làm mới"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: dashboard.refresh()
                }
            }
        }

        SnapshotBanner {
            objectName: "dashboardSnapshotBanner"
            Layout.fillWidth: true
            visible: dashboard.snapshotAt !== undefined && dashboard.snapshotAt !== null
            savedAt: dashboard.snapshotAt
        }

        Flickable {
            id: scroller
            objectName: "dashboardScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight + 24
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // Pulled well past the top: reload.
            onDragEnded: if (contentY < originY - 72) dashboard.refresh()

            ColumnLayout {
                id: body
                x: 12
                y: 12
                width: scroller.width - 24
                spacing: 12

                PlainLabel {
                    objectName: "dashboardHeading"
                    visible: dashboard.content === DashboardScreenState.Full
                    text: dashboard.heading
                    font.pixelSize: 18
                    font.weight: Font.ExtraBold
                    color: AppTheme.onSurface
                }

                Loader {
                    objectName: "dashboardBranchSelector"
                    Layout.fillWidth: true
                    active: dashboard.branchSelectorShown
                    // The selector has no height without a chosen branch; nor does its slot.
                    visible: active && item !== null && item.implicitHeight > 0
                    sourceComponent: ManagementBranchSelector { container: screen.container; insets: 6 }
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Button {
                        objectName: "quickStaffAnalytics"
                        visible: dashboard.staffAnalyticsAllowed
                        text: "Phân tích nhân viên"
                        icon.source: AppIcons.source("dashboard")
                        Accessible.name: text
                        onClicked: dashboard.openStaffAnalytics()
                    }
                    Button {
                        objectName: "quickAttendance"
                        text: "Chấm công"
                        icon.source: AppIcons.source("schedule")
                        Accessible.name: text
                        onClicked: screen.openAttendance()
                    }
                    Button {
                        objectName: "quickManagement"
                        text: "Quản lý"
                        icon.source: AppIcons.source("grid")
                        Accessible.name: text
                        onClicked: screen.openManagement()
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: tileGrid.height
                    visible: dashboard.content === DashboardScreenState.Full

                    GridView {
                        id: tileGrid
                        objectName: "dashboardTiles"
                        readonly property int columns: dashboard.columnsFor(parent.width)
                        // One gap wider than the cards below, so the last column ends flush with them.
                        width: parent.width + 8
                        height: Math.ceil(count / columns) * cellHeight
                        interactive: false
                        reuseItems: true
                        cellWidth: width / columns
                        cellHeight: dashboard.tileHeightFor(screen.textScale) + 8
                        model: dashboard.tiles
                        delegate: DashboardTile {
                            width: GridView.view.cellWidth - 8
                            height: GridView.view.cellHeight - 8
                            onOpened: dashboard.openTile(index)
                        }
                    }
                }

                // The management cards take this place. These cards and the figures below
                // come from their own files, so that a first frame without them loads none of
                // their code. The cards show nothing before their own answers, so they are
                // made in the background: the first frame never waits for them.
                DeferredLoader {
                    objectName: "dashboardManagementCards"
                    Layout.fillWidth: true
                    asynchronous: true
                    active: dashboard.managementCardsShown
                    visible: active && (item?.implicitHeight ?? 0) > 0
                    page: Qt.resolvedUrl("DashboardManagementCards.qml")
                    pageProperties: ({ container: screen.container, board: rankingBoard })
                }

                DeferredLoader {
                    objectName: "dashboardKpiRewardCard"
                    Layout.fillWidth: true
                    asynchronous: true
                    active: dashboard.managementCardsShown
                    visible: active && item !== null && item.shown
                    page: Qt.resolvedUrl("KpiRewardDashboardCard.qml")
                    pageProperties: ({ container: screen.container })
                }

                ProgressBar {
                    objectName: "dashboardLoading"
                    Layout.fillWidth: true
                    visible: dashboard.content === DashboardScreenState.Loading
                    indeterminate: true
                    Accessible.name: "Đang tải dữ liệu Vudar"
                }
                ErrorPanel {
                    objectName: "dashboardError"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 220
                    visible: dashboard.content === DashboardScreenState.Failed
                    error: dashboard.error
                    retry: () => dashboard.refresh()
                }

                DeferredLoader {
                    objectName: "dashboardFull"
                    Layout.fillWidth: true
                    active: dashboard.content === DashboardScreenState.Full
                    visible: active
                    page: Qt.resolvedUrl("DashboardFullView.qml")
                    pageProperties: ({ dashboard: dashboard })
                }
            }
        }
    }
}
