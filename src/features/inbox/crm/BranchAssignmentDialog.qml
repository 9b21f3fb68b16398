import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// "Phân công Lead": the new employee or the queue, and why.
AppDialog {
    id: dialog
    objectName: "branchAssignmentDialog"
    required property BranchCrmDetailState detail
    required property int generation
    property var currentAssignee
    property var candidates: []

    BranchAssignmentDialogState {
        id: form
        detail: dialog.detail
        generation: dialog.generation
        currentAssignee: dialog.currentAssignee
        candidates: dialog.candidates
        onFinished: (confirmed) => dialog.close(confirmed)
    }

    // The back action closes it, except while a request runs. Escape is taken here, before the
    // navigator's shortcut, which leaves a dialog that taps outside may not close.
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
    Keys.onEscapePressed: (event) => {
        event.accepted = true
        if (!form.submitting)
            dialog.close(undefined)
    }

    title: form.editable ? "Phân công Lead" : "Quyền hoặc kết nối đã thay đổi."
    text: form.editable && !form.hasOptions ? "Chưa có người nhận khả dụng trong chi nhánh." : ""

    ColumnLayout {
        visible: form.editable && form.hasOptions
        Layout.fillWidth: true
        Layout.preferredWidth: 340
        spacing: 8
        Label { text: "Người phụ trách mới"; color: AppTheme.onSurfaceVariant }
        PlainComboBox {
            id: assignee
            objectName: "branchAssigneeChoice"
            Layout.fillWidth: true
            enabled: !form.attempted
            model: form.choices
            textRole: "name"
            valueRole: "candidateId"
            currentIndex: -1
            displayText: form.selectedLabel
            Accessible.name: "Người phụ trách mới"
            onActivated: form.choose(currentValue)
        }
        TextField {
            objectName: "branchAssignmentReason"
            Layout.fillWidth: true
            placeholderText: "Lý do phân công"
            validator: RegularExpressionValidator { regularExpression: form.reasonInput }
            enabled: !form.attempted
            text: form.reason
            Accessible.name: "Lý do phân công"
            onTextEdited: form.reason = text
        }
        PlainLabel {
            objectName: "branchAssignmentReasonError"
            visible: form.reasonError !== ""
            text: form.reasonError
            color: AppTheme.error
        }
        Label {
            objectName: "branchAssignmentError"
            Layout.fillWidth: true
            visible: form.error !== ""
            text: form.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.error
        }
        ProgressBar { Layout.fillWidth: true; visible: form.submitting; indeterminate: true }
    }
    RowLayout {
        Layout.alignment: Qt.AlignRight
        spacing: 8
        Button {
            Accessible.name: text
            objectName: "branchAssignmentClose"
            flat: true
            font.capitalization: Font.MixedCase
            text: "Đóng"
            enabled: !form.submitting
            onClicked: dialog.close(undefined)
        }
        FilledButton {
            objectName: "branchAssignmentSubmit"
            visible: form.editable && form.hasOptions
            text: form.retryable ? "Thử lại phân công" : "Xác nhận phân công"
            enabled: form.canSubmit
            onClicked: form.submit()
        }
    }
}
