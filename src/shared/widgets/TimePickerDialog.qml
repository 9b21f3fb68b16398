import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// An hour and a minute on two wheels; "Chọn" closes with the time, "Hủy" with nothing.
AppDialog {
    id: dialog
    objectName: "timePicker"
    title: "Chọn giờ"
    acceptText: "Chọn"
    rejectText: "Hủy"

    required property int hour
    required property int minute

    acceptValue: TimeValues.make(hours.currentIndex, minutes.currentIndex)

    RowLayout {
        spacing: 12
        Tumbler {
            id: hours
            objectName: "timePickerHour"
            model: 24
            currentIndex: dialog.hour
            Accessible.name: "Giờ"
            delegate: Label {
                required property int index
                text: (index < 10 ? "0" : "") + index
                horizontalAlignment: Text.AlignHCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
            }
        }
        Label { text: ":"; font.pixelSize: 20 }
        Tumbler {
            id: minutes
            objectName: "timePickerMinute"
            model: 60
            currentIndex: dialog.minute
            Accessible.name: "Phút"
            delegate: Label {
                required property int index
                text: (index < 10 ? "0" : "") + index
                horizontalAlignment: Text.AlignHCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
            }
        }
    }
}
