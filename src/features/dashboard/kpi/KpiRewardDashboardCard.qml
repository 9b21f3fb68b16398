import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The overview's card of the top consultants by verified conversions.
Item {
    id: root
    objectName: "kpiRewardDashboardCard"
    required property ContainerHandle container
    readonly property bool shown: card.shown
    implicitHeight: card.shown ? pane.implicitHeight : 0

    KpiRewardCardState {
        id: card
        container: root.container
    }

    DashboardCard {
        id: pane
        width: parent.width
        title: "Top tư vấn chuyển đổi thành công"
        iconName: "star"

        Button {
            objectName: "kpiRewardOpen"
            flat: true
            // "&&": a single ampersand would mark a shortcut letter instead of showing.
            text: "KPI && Thưởng"
            icon.source: AppIcons.source("dashboard")
            Accessible.name: "KPI & Thưởng"
            onClicked: card.openScreen()
        }
        ProgressBar {
            Layout.fillWidth: true
            Accessible.name: "Đang tải"
            visible: card.body === KpiRewardCardState.Loading
            indeterminate: true
        }
        Button {
            objectName: "kpiRewardRetry"
            flat: true
            visible: card.body === KpiRewardCardState.Failed
            text: "Chưa tải được KPI · Thử lại"
            Accessible.name: text
            onClicked: card.retry()
        }
        KpiRewardRanking {
            Layout.fillWidth: true
            visible: card.body === KpiRewardCardState.Content
            view: card.view
            onRowOpened: row => card.openRankingRow(row)
        }
    }
}
