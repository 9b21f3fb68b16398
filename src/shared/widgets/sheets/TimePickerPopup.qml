import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// An hour and minute on the 24-hour clock; emits picked(hour, minute) on "Chọn". Open it with
// openOn(hour, minute).
Popup {
    id: picker
    objectName: "timePicker"

    signal picked(int hour, int minute)

    function openOn(hour, minute) {
        hours.value = hour
        minutes.value = minute
        open()
    }

    modal: true
    focus: true
    padding: 16
    anchors.centerIn: Overlay.overlay
    background: Rectangle { radius: 16; color: AppTheme.surface; border.color: AppTheme.outlineVariant }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            spacing: 8
            SpinBox {
                id: hours
                objectName: "timePickerHour"
                from: 0
                to: 23
                editable: true
                Accessible.name: "Giờ"
                textFromValue: (value) => (value < 10 ? "0" : "") + value
            }
            Label { text: ":"; color: AppTheme.onSurface; font.pixelSize: 20 }
            SpinBox {
                id: minutes
                objectName: "timePickerMinute"
                from: 0
                to: 59
                editable: true
                Accessible.name: "Phút"
                textFromValue: (value) => (value < 10 ? "0" : "") + value
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                flat: true
                text: "Hủy"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: picker.close()
            }
            Button {
                objectName: "timePickerAccept"
                flat: true
                text: "Chọn"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: {
                    picker.picked(hours.value, minutes.value)
                    picker.close()
                }
            }
        }
    }
}
