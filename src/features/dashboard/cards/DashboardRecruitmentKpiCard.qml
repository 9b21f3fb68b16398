import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// This month's recruitment against its targets; nothing while it may not be shown.
Item {
    id: root
    objectName: "dashboardRecruitmentKpi"
    required property ContainerHandle container
    readonly property alias cardState: kpi

    implicitHeight: kpi.shown ? card.implicitHeight : 0
    visible: kpi.shown

    DashboardRecruitmentKpiState {
        id: kpi
        container: root.container
    }

    DashboardCard {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        title: kpi.title
        iconName: "star"

        ProgressBar {
            Layout.fillWidth: true
            visible: kpi.loading || kpi.refreshing
            indeterminate: true
            Accessible.name: "Đang tải KPI tuyển dụng"
        }
        Button {
            objectName: "recruitmentKpiRetry"
            visible: kpi.failed
            flat: true
            text: "Thử tải lại KPI"
            Accessible.name: text
            onClicked: kpi.retry()
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: !kpi.loading && !kpi.failed
            spacing: 10
            PlainLabel {
                objectName: "recruitmentKpiBranch"
                Layout.fillWidth: true
                text: kpi.branchLabel
                font.bold: true
                elide: Text.ElideRight
                color: AppTheme.onSurface
            }
            KpiMetric {
                objectName: "recruitmentKpiRecruitment"
                label: "Nhân viên · Tuyển mới trong tháng"
                line: kpi.recruitmentLine
                fill: kpi.recruitmentFill
            }
            KpiMetric {
                objectName: "recruitmentKpiCustomers"
                label: "Khách hàng · Lao động đang làm"
                line: kpi.customersLine
                fill: kpi.customersFill
            }
            Button {
                objectName: "recruitmentKpiTargets"
                flat: true
                text: "Xem chỉ tiêu"
                Accessible.name: text
                onClicked: kpi.openTargets()
            }
        }
    }
}
