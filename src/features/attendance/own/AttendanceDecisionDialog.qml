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

    TextArea {
        objectName: "attendanceDecisionNote"
        visible: dialog.flow.allowed
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(implicitHeight, 96)
        placeholderText: "Ghi chú tùy chọn"
        wrapMode: TextEdit.Wrap
        text: dialog.flow.note
        Accessible.name: "Ghi chú tùy chọn"
        onTextChanged: {
            if (text.length > 1000)
                text = text.slice(0, 1000)
            dialog.flow.note = text
        }
    }
}
