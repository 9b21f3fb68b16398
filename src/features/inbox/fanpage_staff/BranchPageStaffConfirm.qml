import QtQuick
import Vudar.Widgets
import Vudar.Inbox

// Granting or revoking one member's reply right, valid only while the screen that asked still
// shows the same staff page under the same authority.
AppDialog {
    id: confirm
    objectName: "pageStaffConfirm"
    required property BranchPageStaffScreenState screen
    required property int generation
    required property string label
    required property string memberName
    required property string pageName
    readonly property bool valid: screen && screen.active && screen.staffGeneration === generation

    title: valid ? label + "?" : "Quyền đã thay đổi"
    text: valid ? memberName + " · " + pageName : "Hãy mở lại Quyền Fanpage để xác minh chi nhánh."
    rejectText: valid ? "Hủy" : "Đóng"
    acceptText: valid ? "Xác nhận" : ""
    acceptValue: true
}
