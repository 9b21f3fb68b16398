import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One day of a month grid between firstDate and lastDate; "Chọn" closes with the day (a JS Date
// becomes a QDate for the caller), "Hủy" with nothing.
AppDialog {
    id: dialog
    objectName: "datePicker"
    title: "Chọn ngày"
    acceptText: "Chọn"
    rejectText: "Hủy"

    required property date selectedDate
    required property date firstDate
    required property date lastDate
    property int shownYear: selectedDate.getFullYear()
    property int shownMonth: selectedDate.getMonth()

    function dayOnly(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function allowed(d) { return dayOnly(d) >= dayOnly(firstDate) && dayOnly(d) <= dayOnly(lastDate) }
    function moveMonth(step) {
        let m = shownMonth + step
        let y = shownYear + Math.floor(m / 12)
        m = ((m % 12) + 12) % 12
        if (new Date(y, m + 1, 0) < dayOnly(firstDate) || new Date(y, m, 1) > dayOnly(lastDate))
            return
        shownYear = y
        shownMonth = m
    }

    acceptValue: Qt.formatDate(selectedDate, "yyyy-MM-dd") === "" ? undefined : dayOnly(selectedDate)

    ColumnLayout {
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "datePickerPrevious"
                text: "‹"
                Accessible.name: "Tháng trước"
                onClicked: dialog.moveMonth(-1)
            }
            Label {
                objectName: "datePickerMonth"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Tháng " + (dialog.shownMonth + 1) + "/" + dialog.shownYear
                font.bold: true
            }
            ToolButton {
                objectName: "datePickerNext"
                text: "›"
                Accessible.name: "Tháng sau"
                onClicked: dialog.moveMonth(1)
            }
        }
        SpinBox {
            objectName: "datePickerYear"
            Layout.alignment: Qt.AlignHCenter
            from: dialog.firstDate.getFullYear()
            to: dialog.lastDate.getFullYear()
            value: dialog.shownYear
            editable: true
            textFromValue: (v) => String(v)
            Accessible.name: "Năm"
            onValueModified: dialog.shownYear = value
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: Qt.locale("vi_VN")
        }
        MonthGrid {
            id: grid
            objectName: "datePickerGrid"
            Layout.fillWidth: true
            implicitWidth: 300
            month: dialog.shownMonth
            year: dialog.shownYear
            locale: Qt.locale("vi_VN")
            delegate: Label {
                required property var model
                readonly property bool usable: model.month === grid.month && dialog.allowed(model.date)
                readonly property bool chosen: model.date.getTime() === dialog.dayOnly(dialog.selectedDate).getTime()
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: model.day
                opacity: usable ? 1 : 0.3
                color: chosen ? AppTheme.onPrimary : AppTheme.onSurface
                background: Rectangle {
                    visible: parent.chosen
                    radius: height / 2
                    color: AppTheme.primary
                }
            }
            onClicked: (date) => {
                if (dialog.allowed(date) && date.getMonth() === grid.month)
                    dialog.selectedDate = date
            }
        }
    }
}
