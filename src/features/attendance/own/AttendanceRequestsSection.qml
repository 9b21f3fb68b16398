import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The month's requests: the team's status filter or the way to file one, the page of requests
// with their actions, and the paging row.
ColumnLayout {
    id: section
    required property AttendanceScreenState pageState
    spacing: 8

    Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; implicitHeight: 1; color: AppTheme.outlineVariant }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Label {
            Layout.fillWidth: true
            text: "Đơn từ và bổ sung công"
            font.pixelSize: 16
            font.weight: FontWeights.medium
            color: AppTheme.onSurface
        }
        PlainComboBox {
            objectName: "attendanceStatusFilter"
            visible: section.pageState.showStatusFilter
            enabled: !section.pageState.busy
            model: section.pageState.statusFilterLabels
            currentIndex: section.pageState.statusFilterIndex
            // As wide as its longest status, whichever is chosen.
            implicitContentWidthPolicy: ComboBox.WidestText
            Accessible.name: "Trạng thái đơn"
            onActivated: index => section.pageState.selectRequestStatus(index)
        }
        FilledButton {
            objectName: "attendanceCreateRequest"
            visible: section.pageState.showCreate
            enabled: !section.pageState.busy
            text: "Tạo yêu cầu"
            icon.source: AppIcons.source("add")
            onClicked: section.pageState.createRequest()
        }
    }

    Label {
        objectName: "attendanceRequestsEmpty"
        Layout.leftMargin: 16
        visible: requestList.count === 0
        text: "Chưa có yêu cầu trong kỳ này."
        color: AppTheme.onSurfaceVariant
    }

    // A page holds at most 30 requests, laid out in full inside the page's list.
    ListView {
        id: requestList
        objectName: "attendanceRequestList"
        Layout.fillWidth: true
        implicitHeight: contentHeight
        interactive: false
        model: section.pageState.requests
        delegate: AttendanceRequestTile {
            width: requestList.width
            pageState: section.pageState
        }
    }

    RowLayout {
        objectName: "attendancePaging"
        visible: section.pageState.showPaging
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 16
        Button {
            objectName: "attendancePreviousPage"
            enabled: section.pageState.page > 1
            flat: true
            text: "Trang trước"
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: section.pageState.pageStep(-1)
        }
        PlainLabel { objectName: "attendancePageNumber"; text: "Trang " + section.pageState.page; color: AppTheme.onSurface }
        Button {
            objectName: "attendanceNextPage"
            enabled: section.pageState.canPageNext
            flat: true
            text: "Trang sau"
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: section.pageState.pageStep(1)
        }
    }
    Item { implicitHeight: 16 }
}
