import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// One employee's attendance day: the two events with their photos, places and map links.
Page {
    id: page
    objectName: "smartAttendanceDetail"

    required property ContainerHandle container
    // { employeeId, workDate }
    property var target: null
    property bool allowDateChange: false
    // The opener's session and the branch the day must belong to, when the opener has them.
    property var session: null
    property var branchId: null
    // "yyyy-MM-dd": the latest day the choice offers.
    property string latestDate: ""
    readonly property alias pageState: day

    AttendanceDayState {
        id: day
        container: page.container
        session: page.session
        target: page.target
        branchId: page.branchId
        canChooseDate: page.allowDateChange
        latestDate: page.latestDate
    }

    Keys.onEscapePressed: Route.pop()

    header: ToolBar {
        Material.background: AppTheme.appBarBackground
        Material.foreground: AppTheme.appBarForeground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "attendanceDetailBack"
                icon.source: AppIcons.source("arrow_back")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Quay lại"
                onClicked: Route.pop()
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "Chi tiết chấm công"
                font.pixelSize: 20
                font.weight: FontWeights.medium
                color: AppTheme.appBarForeground
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "attendanceDetailChooseDate"
                visible: page.allowDateChange && day.body !== AttendanceDayState.OwnerChanged
                enabled: day.online
                icon.source: AppIcons.source("calendar")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Chọn ngày chấm công"
                ToolTip.visible: hovered
                ToolTip.text: "Chọn ngày chấm công"
                onClicked: {
                    if (day.beginDateChoice())
                        datePicker.openOn(day.currentDay > day.latestDay ? day.latestDay : day.currentDay)
                }
            }
        }
    }

    DatePickerPopup {
        id: datePicker
        objectName: "attendanceDetailDatePicker"
        title: "Chọn ngày chấm công"
        from: "2000-01-01"
        to: day.latestDay
        onPicked: picked => day.pickDay(picked)
    }

    PlainLabel {
        objectName: "attendanceDetailOwnerChanged"
        anchors.centerIn: parent
        visible: day.body === AttendanceDayState.OwnerChanged
        text: "Phiên đăng nhập đã thay đổi."
        color: AppTheme.onSurfaceVariant
    }
    EmptyPanel {
        objectName: "attendanceDetailOffline"
        anchors.fill: parent
        visible: day.body === AttendanceDayState.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem chi tiết chấm công."
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: day.body === AttendanceDayState.Loading
        running: visible
    }
    ErrorPanel {
        objectName: "attendanceDetailError"
        anchors.fill: parent
        visible: day.body === AttendanceDayState.Failed
        error: day.error
        retry: () => day.reload()
    }
    EmptyPanel {
        objectName: "attendanceDetailUnavailable"
        anchors.fill: parent
        visible: day.body === AttendanceDayState.Unavailable
        icon: "lock"
        message: "Chi tiết chấm công không còn khả dụng."
    }

    Flickable {
        id: flick
        objectName: "attendanceDetailContent"
        anchors.fill: parent
        visible: day.body === AttendanceDayState.Content
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 12

            PlainLabel {
                objectName: "attendanceDetailName"
                Layout.fillWidth: true
                text: day.name
                font.pixelSize: 22
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
            }
            PlainLabel {
                visible: day.branchName !== ""
                Layout.fillWidth: true
                text: day.branchName
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel {
                objectName: "attendanceDetailDate"
                visible: day.dateLine !== ""
                text: day.dateLine
                color: AppTheme.onSurface
            }
            RowLayout {
                visible: day.dateLine !== "" && day.noData
                spacing: 8
                AppIcon { iconName: "event"; size: 20; color: AppTheme.onSurfaceVariant }
                PlainLabel { text: "Ngày này chưa có dữ liệu Smart Attendance."; color: AppTheme.onSurfaceVariant }
            }

            // Without photos the two events follow one another.
            Loader {
                active: !day.hasPhotos
                visible: active
                Layout.fillWidth: true
                sourceComponent: ColumnLayout {
                    spacing: 12
                    EventCard { event: day.checkIn; Layout.fillWidth: true }
                    EventCard { event: day.checkOut; Layout.fillWidth: true }
                }
            }

            Loader {
                active: day.hasPhotos
                visible: active
                Layout.fillWidth: true
                sourceComponent: photoPager
            }
            RowLayout {
                spacing: 8
                AppIcon { iconName: "refresh"; size: 20; color: AppTheme.onSurfaceVariant }
                ColumnLayout {
                    spacing: 0
                    PlainLabel { text: "Xác minh gần nhất"; color: AppTheme.onSurface }
                    PlainLabel { objectName: "attendanceDetailObserved"; text: day.lastObserved; color: AppTheme.onSurfaceVariant }
                }
            }
            RowLayout {
                visible: day.reviewRequired
                spacing: 8
                AppIcon { iconName: "info"; size: 20; color: AppTheme.error }
                PlainLabel { text: "Cần quản lý kiểm tra lại dữ liệu chấm công"; color: AppTheme.onSurface }
            }
        }
    }

    // With photos the two events are the two pages of a pager.
    Component {
        id: photoPager
        ColumnLayout {
            id: pagerColumn
            spacing: 4
            readonly property real photoHeight: Math.max(160, Math.min(340, column.width * 0.7))
            SwipeView {
                id: pager
                objectName: "attendanceEventPager"
                Layout.fillWidth: true
                Layout.preferredHeight: pagerColumn.photoHeight + 126
                clip: true
                currentIndex: day.startsOnCheckOut ? 1 : 0
                EventCard { event: day.checkIn; photoHeight: pagerColumn.photoHeight }
                EventCard { event: day.checkOut; photoHeight: pagerColumn.photoHeight }
            }
            PlainLabel {
                objectName: "attendanceEventPagerCaption"
                text: pager.currentIndex === 0 ? "Check-in · 1/2 · Vuốt để đổi ảnh" : "Check-out · 2/2 · Vuốt để đổi ảnh"
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
        }
    }

    component EventCard: Rectangle {
        id: card
        property var event: ({})
        property real photoHeight: 0
        readonly property bool hasPhoto: event.photo !== undefined && event.photo !== null
        implicitHeight: cardColumn.implicitHeight + 24
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder

        ColumnLayout {
            id: cardColumn
            x: 12
            y: 12
            width: card.width - 24
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppIcon { iconName: card.event.icon || "schedule"; size: 22; color: AppTheme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel { text: card.event.title || ""; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                    PlainLabel { text: card.event.time || ""; color: AppTheme.onSurfaceVariant }
                    PlainLabel {
                        visible: (card.event.status || "") !== ""
                        text: card.event.status || ""
                        color: AppTheme.onSurfaceVariant
                    }
                    PlainLabel {
                        visible: (card.event.location || "") !== ""
                        Layout.fillWidth: true
                        text: card.event.location || ""
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: AppTheme.onSurfaceVariant
                    }
                    PlainLabel {
                        visible: !card.hasPhoto
                        text: "Chưa có ảnh xác minh"
                        color: AppTheme.onSurfaceVariant
                    }
                }
                ToolButton {
                    objectName: "attendanceMap_" + (card.event.slot || "")
                    visible: card.event.hasMap === true
                    icon.source: AppIcons.source("location")
                    Accessible.name: "Mở Google Maps · " + (card.event.title || "")
                    PlainToolTip { visible: parent.hovered; text: "Mở Google Maps · " + (card.event.title || "") }
                    onClicked: day.openMap(card.event.slot)
                }
            }
            AbstractButton {
                objectName: "attendance-photo_" + (card.event.slot || "")
                visible: card.hasPhoto && card.photoHeight > 0
                Layout.fillWidth: true
                Layout.preferredHeight: card.photoHeight
                Accessible.name: "Mở ảnh xác minh " + (card.event.title || "")
                onClicked: day.openGallery(card.event.slot)
                contentItem: Item {
                    AttendancePhotoView {
                        id: photoView
                        anchors.fill: parent
                        container: page.container
                        photo: card.hasPhoto ? card.event.photo : null
                        thumbnail: false
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        visible: photoView.loading
                        running: visible
                    }
                    PlainLabel {
                        anchors.centerIn: parent
                        visible: !photoView.loading && !photoView.shown
                        text: "Chưa có ảnh xác minh"
                        color: AppTheme.onSurfaceVariant
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        width: 32
                        height: 32
                        radius: 16
                        color: AppTheme.surface
                        opacity: 0.85
                        AppIcon { anchors.centerIn: parent; iconName: "open_in_new"; size: 18; color: AppTheme.onSurface }
                    }
                }
            }
        }
    }
}
