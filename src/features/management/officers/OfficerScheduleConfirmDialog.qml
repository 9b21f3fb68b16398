import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Management

// Asks before a schedule save while nothing moved; afterwards only says why it cannot go on.
AppDialog {
    objectName: "officerScheduleConfirmDialog"
    required property OfficerScheduleConfirmState confirmation
    title: confirmation.title
    text: confirmation.text
    rejectText: confirmation.allowed ? "Hủy" : "Đóng"
    rejectValue: false
    acceptText: confirmation.allowed ? "Xác nhận lịch" : ""
    acceptValue: true
}
