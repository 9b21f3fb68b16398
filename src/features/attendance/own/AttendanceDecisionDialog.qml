import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// Approval or rejection of a staff request with an optional note; closes with the note's text.
AppDialog {
    id: dialog
    objectName: "attendanceDecisionDialog"
    required property AttendanceDecisionFlow flow

    title: flow.title
    text: flow.allowed ? flow.lines : "Phiên, quyền hoặc kết nối đã thay đổi. Hãy mở lại yêu cầu."
    rejectText: "Đóng"
    acceptText: flow.allowed ? "Xác nhận" : ""
    acceptValue: flow.note.trim()

    BoundedTextArea {
        objectName: "attendanceDecisionNote"
        visible: dialog.flow.allowed
        Layout.fillWidth: true
        placeholderText: "Ghi chú tùy chọn"
        maximumLength: 1000
        text: dialog.flow.note
        onEdited: text => dialog.flow.note = text
    }
}
