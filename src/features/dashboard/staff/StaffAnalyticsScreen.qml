import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// How each employee handled customer conversations over a period, with the conversations that
// need attention.
Page {
    id: page
    objectName: "staffAnalyticsScreen"

    required property ContainerHandle container
    // The branch CRM scope (branchId, generation, principal), or nothing for the user's own report.
    property var scope: null
    readonly property alias pageState: staffState

    StaffAnalyticsState {
        id: staffState
        container: page.container
        scope: page.scope
    }

    background: Rectangle { color: AppTheme.pageBackground }
    Keys.onEscapePressed: Route.pop()

    header: ToolBar {
        Material.background: AppTheme.appBarBackground
        Material.foreground: AppTheme.appBarForeground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "staffAnalyticsBack"
                icon.source: AppIcons.source("arrow_back")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Quay lại"
                onClicked: Route.pop()
            }
            Label {
                Layout.fillWidth: true
                text: "Phân tích nhân viên"
                font.pixelSize: 20
                font.bold: true
                color: AppTheme.appBarForeground
                elide: Text.ElideRight
            }
            ToolButton {
                id: periodButton
                objectName: "staffAnalyticsPeriod"
                visible: staffState.allowed
                icon.source: AppIcons.source("calendar")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Khoảng thời gian"
                ToolTip.visible: hovered
                ToolTip.text: "Khoảng thời gian"
                onClicked: periodMenu.open()
                Menu {
                    id: periodMenu
                    y: periodButton.height
                    MenuItem { objectName: "staffPeriod7"; text: "7 ngày"; checkable: true; checked: staffState.period === 7; onTriggered: staffState.choosePeriod(7) }
                    MenuItem { objectName: "staffPeriod30"; text: "30 ngày"; checkable: true; checked: staffState.period === 30; onTriggered: staffState.choosePeriod(30) }
                    MenuItem { objectName: "staffPeriod90"; text: "90 ngày"; checkable: true; checked: staffState.period === 90; onTriggered: staffState.choosePeriod(90) }
                }
            }
            ToolButton {
                objectName: "staffAnalyticsRefresh"
                visible: staffState.allowed
                icon.source: AppIcons.source("refresh")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Làm mới"
                ToolTip.visible: hovered
                ToolTip.text: "Làm mới"
                onClicked: staffState.refresh()
            }
        }
    }

    EmptyPanel {
        objectName: "staffAnalyticsLocked"
        anchors.fill: parent
        visible: !staffState.allowed
        icon: "lock"
        message: "Báo cáo không còn khả dụng trong phạm vi hiện tại."
    }
    BusyIndicator {
        objectName: "staffAnalyticsLoading"
        anchors.centerIn: parent
        visible: staffState.allowed && staffState.body === StaffAnalyticsState.Loading
        running: visible
        Accessible.name: "Đang tải báo cáo nhân viên"
    }
    ErrorPanel {
        objectName: "staffAnalyticsError"
        anchors.fill: parent
        visible: staffState.allowed && staffState.body === StaffAnalyticsState.Failed
        error: staffState.error
        retry: () => staffState.refresh()
    }

    ListView {
        id: list
        objectName: "staffAnalyticsList"
        anchors.fill: parent
        visible: staffState.allowed && staffState.body === StaffAnalyticsState.Ready
        clip: true
        reuseItems: true
        spacing: 8
        model: staffState.employees
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        // Pulled well past the top: reload.
        onDragEnded: if (contentY < originY - 72) staffState.refresh()

        // Until the user scrolls, the top stays in view while the header grows with its answer.
        property bool scrolled: false
        onMovementStarted: scrolled = true
        header: StaffAnalyticsHeader {
            width: ListView.view?.width ?? 0
            staff: staffState
            onHeightChanged: if (!list.scrolled) list.positionViewAtBeginning()
        }
        footer: Item { width: 1; height: 16 }

        delegate: StaffEmployeeCard {
            width: (ListView.view?.width ?? 0) - 24
            x: 12
            staff: staffState
        }

        EmptyPanel {
            objectName: "staffAnalyticsEmpty"
            y: (list.headerItem?.height ?? 0) - list.contentY + list.originY
            width: list.width
            height: 180
            visible: list.count === 0
            icon: "dashboard"
            message: "Không có nhân viên phù hợp bộ lọc."
        }
    }
}
