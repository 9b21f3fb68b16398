import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A deadline's day within its bounds, then its hour and minute; closing it changes nothing. Days
// are "yyyy-MM-dd" texts through CalendarDays.
Popup {
    id: picker
    property string firstDay
    property string lastDay
    property string chosen
    property int month: 0
    property int year: 2026
    signal picked(string day, int hour, int minute)

    function openAt(base, hour, minute) {
        chosen = CalendarDays.ofDay(base)
        month = CalendarDays.monthOf(base)
        year = CalendarDays.yearOf(base)
        hours.value = hour
        minutes.value = minute
        timeStep = false
        open()
    }
    property bool timeStep: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 16

    function selectable(day) { return day.length > 0 && day >= firstDay && day <= lastDay }

    ColumnLayout {
        spacing: 8
        RowLayout {
            visible: !picker.timeStep
            ToolButton {
                text: "‹"
                Accessible.name: "Tháng trước"
                onClicked: { if (picker.month === 0) { picker.month = 11; picker.year-- } else picker.month-- }
            }
            PlainLabel { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "Tháng " + (picker.month + 1) + "/" + picker.year }
            ToolButton {
                text: "›"
                Accessible.name: "Tháng sau"
                onClicked: { if (picker.month === 11) { picker.month = 0; picker.year++ } else picker.month++ }
            }
        }
        MonthGrid {
            id: grid
            objectName: "deadlineGrid"
            visible: !picker.timeStep
            month: picker.month
            year: picker.year
            locale: Qt.locale("vi_VN")
            delegate: PlainLabel {
                required property var model
                readonly property string day: CalendarDays.of(model.year, model.month, model.day)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: model.day
                opacity: model.month === grid.month && picker.selectable(day) ? 1 : 0.3
                font.bold: day === picker.chosen
                color: font.bold ? AppTheme.primary : AppTheme.onSurface
            }
            onClicked: (date) => {
                const day = CalendarDays.ofDate(date)
                if (picker.selectable(day)) {
                    picker.chosen = day
                    picker.timeStep = true
                }
            }
        }
        RowLayout {
            visible: picker.timeStep
            spacing: 8
            PlainLabel { text: "Giờ" }
            SpinBox { id: hours; objectName: "deadlineHour"; from: 0; to: 23; editable: true; Accessible.name: "Giờ" }
            PlainLabel { text: "Phút" }
            SpinBox { id: minutes; objectName: "deadlineMinute"; from: 0; to: 59; editable: true; Accessible.name: "Phút" }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { text: "Hủy"; flat: true; Accessible.name: text; onClicked: picker.close() }
            PlainButton {
                font.capitalization: Font.MixedCase
                objectName: "deadlineChoose"
                visible: picker.timeStep
                text: "Chọn"
                Accessible.name: text
                highlighted: true
                onClicked: {
                    picker.picked(picker.chosen, hours.value, minutes.value)
                    picker.close()
                }
            }
        }
    }
}
