import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Management

// Asks before an account change while nothing moved; afterwards only says why it cannot go on.
AppDialog {
    objectName: "officerAccountConfirmDialog"
    required property OfficerAccountConfirmState confirmation
    title: confirmation.title
    text: confirmation.text
    rejectText: confirmation.allowed ? "Hủy" : "Đóng"
    rejectValue: false
    acceptText: confirmation.allowed ? "Xác nhận" : ""
    acceptValue: true
}
