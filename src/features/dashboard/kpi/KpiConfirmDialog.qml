import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Dashboard

// Asks before a KPI save, while the right still holds; otherwise only says why not.
AppDialog {
    objectName: "kpiConfirmDialog"
    required property KpiConfirmState confirmation
    title: confirmation.title
    text: confirmation.allowed ? confirmation.text : ""
    rejectText: "Quay lại"
    rejectValue: false
    acceptText: confirmation.allowed ? "Xác nhận lưu" : ""
    acceptValue: true
}
