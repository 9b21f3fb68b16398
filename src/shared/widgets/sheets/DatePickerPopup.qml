import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// A date picker over one month at a time, limited to [from, to]; days travel as "yyyy-MM-dd" texts
// through CalendarDays (no time zone can shift them). Emits picked(day) and closes. Open it with
// openOn(current).
// With confirm set, a tap only selects a day (current at first) and "Xác nhận" picks it.
Popup {
    id: picker
    objectName: "datePicker"

    property string from: "1000-01-01"
    property string to: "9999-12-31"
    property int shownYear: CalendarDays.yearOf(CalendarDays.today())
    property int shownMonth: CalendarDays.monthOf(CalendarDays.today())
    property string title: ""
    property bool confirm: false
    property string selected: ""

    signal picked(string day)

    function openOn(current) {
        const day = CalendarDays.ofDay(current || "")
        shownYear = CalendarDays.yearOf(day)
        shownMonth = CalendarDays.monthOf(day)
        selected = day.length > 0 && day >= from && day <= to ? day : ""
        open()
    }
    function monthIndex(y, m) { return y * 12 + m }
    function step(delta) {
        const i = monthIndex(shownYear, shownMonth) + delta
        shownYear = Math.floor(i / 12)
        shownMonth = i % 12
    }

    modal: true
    focus: true
    padding: 16
    anchors.centerIn: Overlay.overlay
    background: Rectangle { radius: 16; color: AppTheme.surface; border.color: AppTheme.outlineVariant }

    contentItem: ColumnLayout {
        spacing: 8
        PlainLabel {
            objectName: "datePickerTitle"
            visible: picker.title.length > 0
            Layout.fillWidth: true
            text: picker.title
            wrapMode: Text.Wrap
            font.pixelSize: 18
            font.weight: FontWeights.medium
            color: AppTheme.onSurface
        }
        RowLayout {
            Layout.fillWidth: true
            IconButton {
                objectName: "datePickerPrevious"
                enabled: picker.monthIndex(picker.shownYear, picker.shownMonth)
                         > picker.monthIndex(CalendarDays.yearOf(picker.from), CalendarDays.monthOf(picker.from))
                icon.source: AppIcons.source("chevron_left")
                icon.color: AppTheme.onSurface
                Accessible.name: "Tháng trước"
                onClicked: picker.step(-1)
            }
            PlainLabel {
                objectName: "datePickerMonth"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Tháng " + (picker.shownMonth + 1) + "/" + picker.shownYear
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
            }
            IconButton {
                objectName: "datePickerNext"
                enabled: picker.monthIndex(picker.shownYear, picker.shownMonth)
                         < picker.monthIndex(CalendarDays.yearOf(picker.to), CalendarDays.monthOf(picker.to))
                icon.source: AppIcons.source("chevron_right")
                icon.color: AppTheme.onSurface
                Accessible.name: "Tháng sau"
                onClicked: picker.step(1)
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: grid.locale
            delegate: PlainLabel {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.onSurfaceVariant
            }
        }
        MonthGrid {
            id: grid
            objectName: "datePickerGrid"
            Layout.preferredWidth: 300
            Layout.preferredHeight: 240
            year: picker.shownYear
            month: picker.shownMonth
            locale: Qt.locale("vi_VN")
            delegate: PlainLabel {
                required property var model
                readonly property string day: CalendarDays.of(model.year, model.month, model.day)
                readonly property bool selectable: model.month === grid.month && day >= picker.from && day <= picker.to
                readonly property bool chosen: picker.confirm && selectable && day === picker.selected
                text: model.day
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: selectable ? 1 : 0.3
                color: chosen ? AppTheme.onPrimary : AppTheme.onSurface
                background: Rectangle {
                    visible: parent.chosen
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height)
                    height: width
                    radius: width / 2
                    color: AppTheme.primary
                }
            }
            onClicked: date => {
                const day = CalendarDays.ofDate(date)
                if (CalendarDays.monthOf(day) !== grid.month || day < picker.from || day > picker.to)
                    return
                if (picker.confirm) {
                    picker.selected = day
                    return
                }
                picker.picked(day)
                picker.close()
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "datePickerCancel"
                flat: true
                // The popup's style stays light on its own: its text follows the theme here.
                Material.foreground: AppTheme.primary
                text: "Hủy"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: picker.close()
            }
            Button {
                objectName: "datePickerConfirm"
                visible: picker.confirm
                enabled: picker.selected.length > 0
                flat: true
                Material.foreground: AppTheme.primary
                text: "Xác nhận"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: {
                    const day = picker.selected
                    picker.close()
                    picker.picked(day)
                }
            }
        }
    }
}
