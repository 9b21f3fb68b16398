import QtQuick
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The overview's figures below the tiles: made once there is an answer to show.
ColumnLayout {
    id: view
    required property DashboardScreenState dashboard
    spacing: 12

    TrendCard {
        Layout.fillWidth: true
        points: view.dashboard.trend
        days: view.dashboard.period
    }
    FunnelCard {
        Layout.fillWidth: true
        days: view.dashboard.period
        screenState: view.dashboard
    }
    BreakdownCard {
        objectName: "fanpageBreakdown"
        Layout.fillWidth: true
        title: "Khối lượng theo Fanpage"
        iconName: "sensors"
        bars: view.dashboard.fanpages
    }
    BreakdownCard {
        objectName: "statusBreakdown"
        Layout.fillWidth: true
        title: "Trạng thái hội thoại"
        iconName: "dashboard"
        bars: view.dashboard.statuses
    }
    BreakdownCard {
        objectName: "employeeBreakdown"
        Layout.fillWidth: true
        visible: view.dashboard.employeesShown
        title: "Hội thoại mở theo nhân viên"
        iconName: "groups"
        bars: view.dashboard.employees
    }
    DashboardCard {
        objectName: "responseQuality"
        Layout.fillWidth: true
        title: "Chất lượng phản hồi"
        iconName: "task_alt"
        MetricRow { label: "Phản hồi đầu tiên"; value: view.dashboard.firstResponse }
        MetricRow { label: "Tỷ lệ phản hồi"; value: view.dashboard.responseRate }
        MetricRow { label: "Tỷ lệ chuyển đổi"; value: view.dashboard.conversionRate }
    }
}
