import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// "Tạo yêu cầu chấm công": one request of the employee, built by the form's state, which closes
// the dialog with the ERP's confirmation. In its place, once the right to file it is gone, a notice with "Đóng".
Pane {
    id: dialog
    objectName: "attendanceRequestDialog"

    required property AttendanceRequestFormState form

    function close(result) { Route.pop(result) }

    width: Math.min(520, (Window.width > 0 ? Window.width : 600) - 48)
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: form.revoked ? "Yêu cầu chấm công" : "Tạo yêu cầu chấm công"
    background: Rectangle { radius: 28; color: AppTheme.surface }

    // The back action waits while the request is being sent. Escape comes here rather than to
    // the frame's shortcut, which leaves alone a dialog that a tap beside it may not close.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
    Keys.onEscapePressed: event => { event.accepted = true; if (!dialog.form.sending) dialog.close(undefined) }

    DatePickerPopup {
        id: dayPicker
        from: form.firstDay
        to: form.lastDay
        onPicked: day => dialog.form.pickDayText(day)
    }
    DatePickerPopup {
        id: endPicker
        objectName: "endDatePicker"
        from: form.dayWire
        to: form.latestLeaveEnd
        onPicked: day => dialog.form.pickEndDayText(day)
    }
    TimePickerPopup {
        id: timePicker
        property string field
        onPicked: (hour, minute) => dialog.form.pickTime(field, hour, minute)
    }

    contentItem: ColumnLayout {
        spacing: 12

        PlainLabel {
            text: dialog.form.revoked ? "Yêu cầu chấm công" : "Tạo yêu cầu chấm công"
            font.pixelSize: 22
            color: AppTheme.onSurface
        }

        PlainLabel {
            objectName: "attendanceRequestRevoked"
            visible: dialog.form.revoked
            Layout.fillWidth: true
            text: dialog.form.revokedMessage
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }

        ScrollView {
            id: scroller
            visible: !dialog.form.revoked
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(fields.implicitHeight, (Window.height > 0 ? Window.height : 700) - 240)
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: fields
                width: scroller.availableWidth
                spacing: 10
                enabled: !dialog.form.sending

                Label { text: "Loại yêu cầu"; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    objectName: "attendanceRequestType"
                    Layout.fillWidth: true
                    model: dialog.form.typeLabels
                    currentIndex: dialog.form.typeIndex
                    Accessible.name: "Loại yêu cầu"
                    onActivated: index => dialog.form.selectType(index)
                }

                Label { visible: dialog.form.showLeaveKind; text: "Loại nghỉ"; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    objectName: "attendanceLeaveKind"
                    visible: dialog.form.showLeaveKind
                    Layout.fillWidth: true
                    model: dialog.form.leaveKindLabels
                    currentIndex: dialog.form.leaveKindIndex
                    Accessible.name: "Loại nghỉ"
                    onActivated: index => dialog.form.selectLeaveKind(index)
                }

                Label { visible: dialog.form.showPeriod; text: "Thời gian nghỉ"; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    objectName: "attendanceLeavePeriod"
                    visible: dialog.form.showPeriod
                    Layout.fillWidth: true
                    model: dialog.form.periodLabels
                    currentIndex: dialog.form.periodIndex
                    Accessible.name: "Thời gian nghỉ"
                    onActivated: index => dialog.form.selectPeriod(index)
                }

                PickerRow {
                    objectName: "attendanceRequestDay"
                    iconName: "calendar"
                    label: dialog.form.dayLabel
                    value: dialog.form.dayText
                    onActivated: dayPicker.openOn(dialog.form.dayWire)
                }
                PickerRow {
                    objectName: "attendanceRequestEndDay"
                    visible: dialog.form.showEndDay
                    iconName: "calendar"
                    label: "Ngày kết thúc"
                    value: dialog.form.endDayText
                    onActivated: endPicker.openOn(dialog.form.endDayWire)
                }
                Label {
                    objectName: "attendanceWholeDay"
                    visible: dialog.form.showWholeDayNote
                    text: "Nghỉ cả ngày"
                    color: AppTheme.onSurfaceVariant
                }
                PickerRow {
                    objectName: "attendanceRequestStart"
                    visible: dialog.form.interval
                    iconName: "schedule"
                    label: "Giờ bắt đầu"
                    value: dialog.form.startTime
                    onActivated: dialog.openTime("start")
                }
                PickerRow {
                    objectName: "attendanceRequestEnd"
                    visible: dialog.form.interval
                    iconName: "schedule"
                    label: "Giờ kết thúc"
                    value: dialog.form.endTime
                    onActivated: dialog.openTime("end")
                }
                PickerRow {
                    objectName: "attendanceRequestProposed"
                    visible: dialog.form.correction
                    iconName: "schedule"
                    label: "Chọn giờ thực tế"
                    value: dialog.form.proposedTime
                    onActivated: dialog.openTime("proposed")
                }

                BoundedTextArea {
                    objectName: "attendanceRequestReason"
                    Layout.fillWidth: true
                    placeholderText: "Lý do"
                    maximumLength: 1500
                    text: dialog.form.reason
                    onEdited: text => { if (text !== dialog.form.reason) dialog.form.reason = text }
                }
                PlainLabel {
                    objectName: "attendanceRequestReasonError"
                    visible: dialog.form.reasonError !== ""
                    text: dialog.form.reasonError
                    color: AppTheme.error
                }
            }
        }

        Label {
            objectName: "attendanceRequestError"
            visible: !dialog.form.revoked && dialog.form.error !== ""
            Layout.fillWidth: true
            text: dialog.form.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.error
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "attendanceRequestCancel"
                flat: true
                enabled: !dialog.form.sending
                text: dialog.form.revoked ? "Đóng" : "Hủy"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: dialog.close(undefined)
            }
            FilledButton {
                objectName: "attendanceRequestSend"
                visible: !dialog.form.revoked
                enabled: !dialog.form.sending && dialog.form.ready
                text: dialog.form.sending ? "Đang gửi…" : "Gửi yêu cầu"
                onClicked: dialog.form.send()
            }
        }
    }

    function openTime(field) {
        const t = form.pickerTime(field)
        timePicker.field = field
        timePicker.openOn(t.hour, t.minute)
    }

    component PickerRow: ItemDelegate {
        id: row
        property string iconName
        property string label
        property string value
        signal activated()
        Layout.fillWidth: true
        Accessible.name: label
        contentItem: RowLayout {
            spacing: 12
            AppIcon { iconName: row.iconName; size: 20; color: AppTheme.onSurfaceVariant }
            PlainLabel { Layout.fillWidth: true; text: row.label; color: AppTheme.onSurface }
            PlainLabel { objectName: row.objectName + "Value"; text: row.value; color: AppTheme.onSurface }
        }
        onClicked: row.activated()
    }
}
