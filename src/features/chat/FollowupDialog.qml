import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// A new follow-up: what to do, and when on a Vietnam clock.
Pane {
    id: root
    objectName: "followupDialog"
    required property FollowupDialogState dialog

    width: Math.min(480, (Window.width > 0 ? Window.width : 600) - 48)
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: "Tạo lịch chăm sóc"
    background: Rectangle { radius: 28; color: AppTheme.surface }

    // The day first, then the hour; the state takes both at once.
    property string pickedDay: ""
    DatePickerPopup {
        id: dayPicker
        from: root.dialog.firstDayText
        to: root.dialog.lastDayText
        onPicked: (day) => {
            root.pickedDay = day
            timePicker.openOn(root.dialog.dueHour, root.dialog.dueMinute)
        }
    }
    TimePickerPopup {
        id: timePicker
        onPicked: (hour, minute) => root.dialog.pickDue(root.pickedDay, hour, minute)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        Label { text: "Tạo lịch chăm sóc"; font.pixelSize: 20; font.weight: FontWeights.extraBold; color: AppTheme.onSurface }
        FormTextField { objectName: "followupTitle"; Layout.fillWidth: true; enabled: !root.dialog.saving; field: root.dialog.title; label: "Nội dung" }
        ItemDelegate {
            objectName: "followupDue"
            Layout.fillWidth: true
            enabled: !root.dialog.saving
            Accessible.name: "Hạn: " + root.dialog.dueText
            onClicked: dayPicker.openOn(root.dialog.dueDay)
            contentItem: RowLayout {
                spacing: 12
                AppIcon { iconName: "calendar"; size: 20; color: AppTheme.onSurfaceVariant }
                ColumnLayout {
                    spacing: 0
                    PlainLabel { text: root.dialog.dueText; color: AppTheme.onSurface }
                    Label { text: "Giờ Việt Nam (UTC+7)"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                }
            }
        }
        PlainLabel {
            visible: root.dialog.error !== ""
            Layout.fillWidth: true
            text: root.dialog.error
            wrapMode: Text.Wrap
            color: AppTheme.error
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { objectName: "followupCancel"; flat: true; enabled: !root.dialog.saving; text: "Hủy"; font.capitalization: Font.MixedCase; Accessible.name: text; onClicked: root.dialog.cancel() }
            FilledButton { objectName: "followupCreate"; enabled: !root.dialog.saving; text: "Tạo lịch"; onClicked: root.dialog.create() }
        }
    }
}
