import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The automatic GPS attendance of the month shown; nothing when there is none to see.
Loader {
    id: host
    objectName: "smartAttendanceHistory"

    required property ContainerHandle container
    property QtObject controller
    property string month

    sourceComponent: Rectangle {
        id: card
        SmartAttendanceHistoryCardState {
            id: history
            container: host.container
            controller: host.controller
            month: host.month
        }
        readonly property bool shown: history.mode !== SmartAttendanceHistoryCardState.Hidden
        implicitHeight: shown ? column.implicitHeight + 32 : 0
        visible: shown
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: card.width - 32
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                AppIcon { iconName: "location"; size: 22; color: AppTheme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: "Lịch sử GPS tự động"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                    PlainLabel {
                        objectName: "smartAttendanceHistorySubtitle"
                        visible: text !== ""
                        text: history.mode === SmartAttendanceHistoryCardState.Empty
                              ? "Tháng này chưa có lượt GPS được ghi nhận."
                              : history.mode === SmartAttendanceHistoryCardState.Failed
                                ? "Chưa tải được lịch sử GPS" : history.subtitle
                        color: AppTheme.onSurfaceVariant
                    }
                }
                IconButton {
                    objectName: "smartAttendanceHistoryToggle"
                    visible: history.mode === SmartAttendanceHistoryCardState.Days
                    icon.source: AppIcons.source("expand_more")
                    icon.color: AppTheme.onSurface
                    rotation: history.expanded ? 180 : 0
                    Accessible.name: history.expanded ? "Thu gọn" : "Mở rộng"
                    onClicked: history.expanded = !history.expanded
                }
                Button {
                    objectName: "smartAttendanceHistoryRetry"
                    visible: history.mode === SmartAttendanceHistoryCardState.Failed
                    flat: true
                    text: "Thử lại"
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: history.retry()
                }
            }

            ProgressBar {
                Layout.fillWidth: true
                visible: history.mode === SmartAttendanceHistoryCardState.Loading
                indeterminate: true
                Accessible.name: "Đang tải lịch sử GPS"
            }

            // At most 31 days.
            ListView {
                id: dayList
                objectName: "smartAttendanceHistoryDays"
                Layout.fillWidth: true
                visible: history.mode === SmartAttendanceHistoryCardState.Days && history.expanded
                implicitHeight: visible ? contentHeight : 0
                interactive: false
                model: history.days
                delegate: RowLayout {
                    id: day
                    required property string title
                    required property string text
                    required property bool reviewRequired
                    width: dayList.width
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        spacing: 2
                        PlainLabel { text: day.title; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                        Label {
                            Layout.fillWidth: true
                            text: day.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                    AppIcon {
                        visible: day.reviewRequired
                        iconName: "info"
                        size: 20
                        color: AppTheme.error
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Cần kiểm tra"
                    }
                }
            }
        }
    }
}
