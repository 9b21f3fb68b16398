import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// "Chuyển giai đoạn Lead": the stages the ERP allows, editable only while the stage right holds
// in the generation the dialog was opened in.
AppDialog {
    id: dialog
    objectName: "branchStageDialog"
    required property BranchCrmDetailState detail
    required property int generation
    readonly property bool editable: detail && detail.current && detail.stageScopeHeld && detail.stageGeneration === generation
    property string selected: ""

    title: "Chuyển giai đoạn Lead"
    text: editable ? "" : "Quyền hoặc kết nối đã thay đổi. Hãy mở lại Lead."
    rejectText: "Đóng"

    PlainComboBox {
        id: choice
        objectName: "branchStageChoice"
        visible: dialog.editable
        Layout.fillWidth: true
        Layout.preferredWidth: 320
        textRole: "label"
        valueRole: "key"
        currentIndex: -1
        displayText: currentIndex < 0 ? "Giai đoạn mới" : currentText
        model: dialog.detail ? dialog.detail.stageChoices() : null
        Accessible.name: "Giai đoạn mới"
        onActivated: dialog.selected = currentValue
    }
    FilledButton {
        objectName: "branchStageSave"
        visible: dialog.editable
        Layout.alignment: Qt.AlignRight
        text: "Lưu giai đoạn"
        enabled: dialog.selected !== ""
        onClicked: dialog.close(dialog.selected)
    }
}
