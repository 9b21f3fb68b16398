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
    TextArea {
        objectName: "branchDecisionNote"
        visible: dialog.flow.formShown
        Layout.fillWidth: true
        Layout.preferredHeight: 3 * font.pixelSize * 1.5 + topPadding + bottomPadding
        placeholderText: "Ghi chú tùy chọn"
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        text: dialog.flow.note
        Accessible.name: "Ghi chú tùy chọn"
        onTextChanged: {
            if (text.length > 1000)
                text = text.slice(0, 1000)
            dialog.flow.note = text
        }
    }
}
