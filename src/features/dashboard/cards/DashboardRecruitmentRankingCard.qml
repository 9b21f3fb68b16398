import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The honour board of a month or a year. Its state is the overview's, so the chosen period
// survives the overview's rebuilds.
Item {
    id: root
    objectName: "dashboardRecruitmentRanking"
    required property DashboardRecruitmentRankingState board

    implicitHeight: board.shown ? card.implicitHeight : 0
    visible: board.shown

    DashboardCard {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Vinh danh nhân viên tuyển dụng"
        iconName: "verified"

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PlainComboBox {
                objectName: "rankingMonth"
                Layout.fillWidth: true
                model: root.board.monthNames
                Accessible.name: "Tháng xếp hạng"
                currentIndex: root.board.month
                onActivated: index => root.board.chooseMonth(index)
            }
            PlainComboBox {
                objectName: "rankingYear"
                Layout.fillWidth: true
                model: root.board.years
                Accessible.name: "Năm xếp hạng"
                currentIndex: root.board.years.indexOf(root.board.year)
                onActivated: index => root.board.chooseYear(root.board.years[index])
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: root.board.loading || root.board.refreshing
            indeterminate: true
            Accessible.name: "Đang tải xếp hạng"
        }
        Button {
            objectName: "rankingRetry"
            visible: root.board.failed
            flat: true
            text: "Thử tải lại xếp hạng"
            Accessible.name: text
            onClicked: root.board.retry()
        }
        PlainLabel {
            objectName: "rankingBranch"
            Layout.fillWidth: true
            visible: !root.board.loading && !root.board.failed
            text: root.board.branchLabel
            font.bold: true
            elide: Text.ElideRight
            color: AppTheme.onSurface
        }
        PlainLabel {
            objectName: "rankingEmpty"
            Layout.fillWidth: true
            visible: root.board.empty && !root.board.loading && !root.board.failed
            text: "Chưa có nhân viên đạt điều kiện trong kỳ."
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        ListView {
            objectName: "rankingRows"
            Layout.fillWidth: true
            visible: !root.board.loading && !root.board.failed
            implicitHeight: contentHeight
            interactive: false
            spacing: 8
            model: root.board.rows
            delegate: RowLayout {
                required property int place
                required property string name
                required property string line
                width: ListView.view?.width ?? 0
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    width: 32
                    height: 32
                    radius: 16
                    color: "#115E59"
                    PlainLabel {
                        anchors.centerIn: parent
                        text: parent.parent.place
                        color: "white"
                        font.bold: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: parent.parent.name
                        font.bold: true
                        elide: Text.ElideRight
                        color: AppTheme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: parent.parent.line
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
