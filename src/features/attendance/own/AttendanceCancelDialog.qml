import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// Asks before an own request is cancelled; once the request may no longer be cancelled, only
// says so.
AppDialog {
    id: dialog
    objectName: "attendanceCancelDialog"
    required property AttendanceDecisionFlow flow

    title: flow.title
    text: flow.allowed ? flow.lines : "Phiên, quyền hoặc kết nối đã thay đổi. Hãy mở lại yêu cầu."
    rejectText: "Đóng"
    acceptText: flow.allowed ? "Xác nhận hủy" : ""
    acceptValue: true
    destructive: true
}
