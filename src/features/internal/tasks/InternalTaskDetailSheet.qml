import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// One task: the assignee reports progress and submits it, the reviewer approves or returns it,
// as the server allows each. Closes with true once a change was saved.
Item {
    id: sheet
    objectName: "internalTaskDetail"
    required property InternalTaskContext context
    implicitHeight: Math.min(gate.implicitHeight + 20, 640)

    InternalTaskDetailState {
        id: detail
        context: sheet.context
        onSaved: Route.pop(true)
    }

    InternalOwnerGate {
        id: gate
        anchors.fill: parent
        container: sheet.context ? sheet.context.container : null
        session: sheet.context ? sheet.context.sessionValue : null
        context: sheet.context
        contentHeight: body.implicitHeight
        Flickable {
            anchors.fill: parent
            contentHeight: body.implicitHeight
            clip: true
            ColumnLayout {
                id: body
                x: 20
                width: parent.width - 40
                spacing: 10
                PlainLabel { Layout.fillWidth: true; text: detail.title; wrapMode: Text.Wrap; font.pixelSize: 22; font.weight: FontWeights.bold }
                PlainLabel { objectName: "taskSummary"; Layout.fillWidth: true; text: detail.summary; wrapMode: Text.Wrap; color: AppTheme.onSurfaceVariant }
                PlainLabel { visible: detail.description !== ""; Layout.fillWidth: true; text: detail.description; wrapMode: Text.Wrap }
                PlainLabel { objectName: "taskProgress"; text: detail.progressLabel; font.weight: FontWeights.medium }
                Slider {
                    objectName: "taskSlider"
                    visible: detail.canUpdate
                    Layout.fillWidth: true
                    from: 0; to: 100; stepSize: 5
                    snapMode: Slider.SnapAlways
                    value: detail.progress
                    enabled: !detail.busy
                    Accessible.name: "Tiến độ"
                    onMoved: detail.progress = value
                }
                Repeater {
                    // The task's few checklist items.
                    model: detail.checklist
                    delegate: PlainCheckBox {
                        required property string modelData
                        required property int index
                        objectName: "check:" + index
                        text: modelData
                        Accessible.name: modelData
                        checked: detail.isChecked(index)
                        enabled: detail.canUpdate && !detail.busy
                        onToggled: detail.setChecked(index, checked)
                    }
                }
                PlainTextArea {
                    objectName: "taskReport"
                    visible: detail.canUpdate
                    Layout.fillWidth: true
                    placeholderText: "Báo cáo thực hiện"
                    Accessible.name: placeholderText
                    wrapMode: TextArea.Wrap
                    text: detail.report
                    enabled: !detail.busy
                    onTextChanged: detail.report = text
                }
                RowLayout {
                    visible: detail.canUpdate
                    spacing: 8
                    Button {
                        font.capitalization: Font.MixedCase
                        objectName: "taskSaveProgress"
                        text: "Lưu tiến độ"
                        Accessible.name: text
                        flat: true
                        enabled: !detail.busy
                        onClicked: detail.update("in_progress")
                    }
                    PlainButton {
                        font.capitalization: Font.MixedCase
                        objectName: "taskSubmit"
                        text: "Gửi duyệt"
                        Accessible.name: text
                        highlighted: true
                        enabled: !detail.busy
                        onClicked: detail.update("submitted")
                    }
                }
                PlainLabel { visible: !detail.canUpdate && detail.taskReport !== ""; Layout.fillWidth: true; text: detail.taskReport; wrapMode: Text.Wrap }
                PlainLabel { visible: detail.reviewNote !== ""; Layout.fillWidth: true; text: detail.reviewNote; wrapMode: Text.Wrap; color: AppTheme.onSurfaceVariant }
                TextField {
                    objectName: "taskComment"
                    visible: detail.canDecide
                    Layout.fillWidth: true
                    placeholderText: "Nhận xét"
                    Accessible.name: placeholderText
                    enabled: !detail.busy
                    onTextChanged: detail.comment = text
                }
                RowLayout {
                    visible: detail.canDecide
                    spacing: 8
                    Button {
                        font.capitalization: Font.MixedCase
                        objectName: "taskReturn"
                        text: "Yêu cầu bổ sung"
                        Accessible.name: text
                        flat: true
                        enabled: !detail.busy
                        onClicked: detail.update("returned")
                    }
                    PlainButton {
                        font.capitalization: Font.MixedCase
                        objectName: "taskApprove"
                        text: "Phê duyệt"
                        Accessible.name: text
                        highlighted: true
                        enabled: !detail.busy
                        onClicked: detail.update("approved")
                    }
                }
                ProgressBar { visible: detail.busy; Layout.fillWidth: true; indeterminate: true }
                PlainLabel { objectName: "taskError"; visible: detail.errorText !== ""; Layout.fillWidth: true; text: detail.errorText; wrapMode: Text.Wrap; color: AppTheme.error }
                Item { Layout.preferredHeight: 20 }
            }
        }
    }
}
