import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// Approval or rejection of a branch request with an optional note; closes with the trimmed note.
AppDialog {
    id: dialog
    objectName: "branchDecisionDialog"
    required property BranchDecisionFlow flow

    title: flow.title
    text: flow.formShown ? "" : flow.notice
    rejectText: "Hủy"
    acceptText: flow.formShown ? "Xác nhận" : ""
    acceptValue: flow.formShown ? flow.note.trim() : undefined

    PlainLabel {
        objectName: "branchDecisionUser"
        visible: dialog.flow.formShown
        Layout.fillWidth: true
        text: dialog.flow.userName
        font.pixelSize: 16
        font.weight: FontWeights.medium
        color: AppTheme.onSurface
        wrapMode: Text.Wrap
    }
    PlainLabel {
        visible: dialog.flow.formShown
        Layout.fillWidth: true
        text: dialog.flow.summary
        color: AppTheme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    BoundedTextArea {
        objectName: "branchDecisionNote"
        visible: dialog.flow.formShown
        Layout.fillWidth: true
        placeholderText: "Ghi chú tùy chọn"
        maximumLength: 1000
        text: dialog.flow.note
        onEdited: text => dialog.flow.note = text
    }
}
