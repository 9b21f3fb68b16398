import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Asks before a write while its form still may send it; afterwards only says why it cannot.
AppDialog {
    objectName: "officerWriteConfirmDialog"
    // The form: its `allowed` turns false for good once the session, the rights or the context moved.
    required property QtObject gate
    required property string allowedText
    required property string deniedText
    text: gate && gate.allowed ? allowedText : deniedText
    rejectText: gate && gate.allowed ? "Hủy" : "Đóng"
    rejectValue: false
    acceptText: gate && gate.allowed ? "Xác nhận lưu" : ""
    acceptValue: true
}
