import QtQuick
import Vudar.Widgets
import Vudar.Documents

// The upload form's confirmation. It follows the form's scope while open: once the session or the
// branch moved, it says so and offers only to cancel.
AppDialog {
    objectName: "fileUploadConfirm"
    required property QtObject form

    readonly property bool allowed: form !== null && form.inScope
    title: form !== null ? form.confirmTitle : ""
    text: allowed ? form.confirmText : "Phiên tài khoản đã thay đổi."
    rejectText: "Hủy"
    rejectValue: false
    acceptText: allowed ? "Xác nhận lưu" : ""
    acceptValue: allowed
}
