import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// Today's attendance of the viewer's scope; read-only, and nothing at all when there is no
// plausible report.
Item {
    id: root
    objectName: "dashboardAttendance"
    required property ContainerHandle container

    implicitHeight: attendance.shown ? card.implicitHeight : (attendance.loading ? 4 : 0)
    visible: attendance.shown || attendance.loading

    DashboardAttendanceState {
        id: attendance
        container: root.container
    }

    ProgressBar {
        objectName: "dashboardAttendanceLoading"
        anchors.left: parent.left
        anchors.right: parent.right
        // Over the card's top edge while a refresh keeps its figures.
        z: 1
        visible: attendance.loading || attendance.refreshing
        indeterminate: true
        Accessible.name: "Đang tải chấm công hôm nay"
    }

    DashboardCard {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        visible: attendance.shown
        title: "Chấm công hôm nay"
        iconName: "schedule"

        PlainLabel {
            objectName: "dashboardAttendanceLine"
            Layout.fillWidth: true
            text: attendance.line
            elide: Text.ElideRight
            color: AppTheme.onSurfaceVariant
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            PlainLabel { text: attendance.chips[0] || ""; padding: 8; color: AppTheme.onSurface; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
            PlainLabel { text: attendance.chips[1] || ""; padding: 8; color: AppTheme.onSurface; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
            PlainLabel { text: attendance.chips[2] || ""; padding: 8; color: AppTheme.onSurface; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
            PlainLabel { text: attendance.chips[3] || ""; padding: 8; color: AppTheme.onSurface; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
        }
    }
}
