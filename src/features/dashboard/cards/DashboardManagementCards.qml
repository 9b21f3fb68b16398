import QtQuick
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The management cards of the overview: today's attendance, the recruitment targets and the
// honour board.
ColumnLayout {
    id: cards
    required property ContainerHandle container
    required property DashboardRecruitmentRankingState board
    spacing: 12

    DashboardAttendanceCard {
        Layout.fillWidth: true
        container: cards.container
    }
    DashboardRecruitmentKpiCard {
        Layout.fillWidth: true
        container: cards.container
    }
    DashboardRecruitmentRankingCard {
        Layout.fillWidth: true
        board: cards.board
    }
}
