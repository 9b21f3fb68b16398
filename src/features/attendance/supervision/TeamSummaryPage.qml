import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The staff attendance report by day or by month.
Page {
    id: page
    objectName: "teamSummaryPage"

    required property ContainerHandle container
    required property var session
    required property var fixedBranch
    required property var selectedBranch
    readonly property alias pageState: report

    TeamSummaryState {
        id: report
        container: page.container
        session: page.session
        fixedBranch: page.fixedBranch
        selectedBranch: page.selectedBranch
    }

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        visible: report.body !== TeamSummaryState.OwnerChanged
        title: "Chấm công nhân viên"
        backObjectName: "teamSummaryBack"
        Button {
            objectName: "teamSummaryDayView"
            visible: report.showDayAction
            flat: true
            text: "Theo ngày"
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: report.showMonth(false)
        }
        ToolButton {
            objectName: "teamSummaryRefresh"
            visible: report.body !== TeamSummaryState.BranchChanged
            enabled: report.online
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới"
            onClicked: report.reload()
        }
    }

    DatePickerPopup {
        id: datePicker
        objectName: "teamSummaryDatePicker"
        from: "2020-01-01"
        to: report.latestDay
        onPicked: day => report.pickDay(day)
    }

    EmptyPanel {
        anchors.fill: parent
        visible: report.body === TeamSummaryState.OwnerChanged
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    EmptyPanel {
        anchors.fill: parent
        visible: report.body === TeamSummaryState.BranchChanged
        icon: "lock"
        message: "Chi nhánh đã thay đổi. Hãy mở lại báo cáo."
    }
    EmptyPanel {
        anchors.fill: parent
        visible: report.body === TeamSummaryState.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem báo cáo chấm công."
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: report.body === TeamSummaryState.Loading
        running: visible
    }
    ErrorPanel {
        objectName: "teamSummaryError"
        anchors.fill: parent
        anchors.bottomMargin: resetButton.visible ? 72 : 0
        visible: report.body === TeamSummaryState.Failed
        error: report.error
        retry: () => report.reload()
    }
    EmptyPanel {
        objectName: "teamSummaryUnavailable"
        anchors.fill: parent
        anchors.bottomMargin: resetButton.visible ? 72 : 0
        visible: report.body === TeamSummaryState.Unavailable
        icon: "lock"
        message: "Báo cáo không còn khả dụng trong phạm vi hiện tại."
    }
    OutlinedButton {
        id: resetButton
        objectName: "teamSummaryReset"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        visible: report.showReset
        text: "Đặt lại bộ lọc"
        Accessible.name: text
        onClicked: report.resetFilters()
    }

    // The header grows as the report arrives: a list resting at its top stays there.
    TopRestingList {
        id: list
        objectName: "teamSummaryList"
        anchors.fill: parent
        visible: report.body === TeamSummaryState.Report
        model: report.rows
        reuseItems: true
        clip: true

        header: ColumnLayout {
            width: list.width
            spacing: 8
            Item { implicitHeight: 4 }
            RowLayout {
                visible: report.showModes
                Layout.leftMargin: 16
                spacing: 0
                Button {
                    objectName: "teamSummaryModeDay"
                    text: "Ngày"
                    checkable: true
                    checked: !report.monthView
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: report.showMonth(false)
                }
                Button {
                    objectName: "teamSummaryModeMonth"
                    text: "Tháng"
                    checkable: true
                    checked: report.monthView
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: report.showMonth(true)
                }
            }
            OutlinedButton {
                objectName: "teamSummaryDate"
                visible: !report.monthView
                Layout.leftMargin: 16
                text: report.dateLabel
                icon.source: AppIcons.source("calendar")
                Accessible.name: text
                onClicked: datePicker.openOn(report.shownDay)
            }
            RowLayout {
                visible: report.monthView
                Layout.leftMargin: 16
                ToolButton {
                    objectName: "teamSummaryPreviousMonth"
                    enabled: report.canPreviousMonth
                    icon.source: AppIcons.source("chevron_left")
                    Accessible.name: "Tháng trước"
                    ToolTip.visible: hovered
                    ToolTip.text: "Tháng trước"
                    onClicked: report.monthStep(-1)
                }
                PlainLabel { objectName: "teamSummaryMonth"; text: report.monthLabel; color: AppTheme.onSurface }
                ToolButton {
                    objectName: "teamSummaryNextMonth"
                    enabled: report.canNextMonth
                    icon.source: AppIcons.source("chevron_right")
                    Accessible.name: "Tháng sau"
                    ToolTip.visible: hovered
                    ToolTip.text: "Tháng sau"
                    onClicked: report.monthStep(1)
                }
            }
            PlainComboBox {
                objectName: "teamSummaryBranch"
                visible: report.branchNames.length > 0
                Layout.leftMargin: 16
                Layout.preferredWidth: 280
                model: report.branchNames
                currentIndex: report.branchIndex
                Accessible.name: "Chi nhánh"
                onActivated: index => report.selectBranch(index)
            }
            PlainLabel {
                visible: report.monthView
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.fillWidth: true
                text: "Số lượt được cộng theo từng ngày có dữ liệu GPS trong ERP."
                color: AppTheme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Flow {
                objectName: "teamSummaryChips"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                PlainLabel { text: report.chips[0] || ""; padding: 8; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
                PlainLabel { text: report.chips[1] || ""; padding: 8; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
                PlainLabel { text: report.chips[2] || ""; padding: 8; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
                PlainLabel { text: report.chips[3] || ""; padding: 8; background: Rectangle { radius: 8; color: AppTheme.surfaceVariant } }
            }
            PlainLabel {
                objectName: "teamSummaryEmpty"
                visible: report.emptyText !== ""
                Layout.margins: 16
                text: report.emptyText
                color: AppTheme.onSurfaceVariant
            }
        }

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string title
            required property string subtitle
            required property bool opens
            required property var checkInPhoto
            required property var checkOutPhoto
            width: list.width
            enabled: opens
            Accessible.name: title
            onClicked: report.openRow(index)
            contentItem: RowLayout {
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.title
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.subtitle
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurfaceVariant
                    }
                }
                Thumbnail { visible: row.opens && !!row.checkInPhoto; photo: row.checkInPhoto; tip: "Ảnh Check-in" }
                Thumbnail { visible: row.opens && !!row.checkOutPhoto; photo: row.checkOutPhoto; tip: "Ảnh Check-out" }
                AppIcon {
                    visible: row.opens && !report.monthView && !row.checkInPhoto && !row.checkOutPhoto
                    iconName: "image"
                    size: 20
                    color: AppTheme.outline
                }
                AppIcon { visible: row.opens; iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
            }
        }

        footer: RowLayout {
            width: list.width
            height: visible ? implicitHeight + 16 : 0
            visible: report.canPreviousPage || report.canNextPage
            Item { Layout.fillWidth: true }
            Button {
                objectName: "teamSummaryPreviousPage"
                visible: report.canPreviousPage
                flat: true
                text: "Trang trước"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: report.previousPage()
            }
            Button {
                objectName: "teamSummaryNextPage"
                visible: report.canNextPage
                flat: true
                text: "Trang sau"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: report.nextPage()
            }
            Item { Layout.fillWidth: true }
        }
    }

    component Thumbnail: Item {
        property var photo
        property string tip
        implicitWidth: 52
        implicitHeight: 52
        AttendancePhotoView {
            id: view
            anchors.fill: parent
            container: page.container
            photo: parent.visible ? parent.photo : null
            thumbnail: true
            cover: true
        }
        AppIcon {
            anchors.centerIn: parent
            visible: !view.loading && !view.shown
            iconName: "image"
            size: 20
            color: AppTheme.outline
        }
        HoverHandler { id: hover }
        PlainToolTip { visible: hover.hovered; text: tip }
    }
}
