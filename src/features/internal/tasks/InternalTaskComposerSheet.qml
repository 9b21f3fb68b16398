import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// "Giao việc": a new task of the room, optionally from a message. Closes with the created task.
Item {
    id: sheet
    objectName: "internalTaskComposer"
    required property InternalTaskContext context
    implicitHeight: Math.min(gate.implicitHeight + 16, 680)

    InternalTaskComposerState {
        id: composer
        context: sheet.context
        onCreated: (task) => Route.pop(task)
    }

    InternalOwnerGate {
        id: gate
        anchors.fill: parent
        container: sheet.context ? sheet.context.container : null
        session: sheet.context ? sheet.context.sessionValue : null
        context: sheet.context
        contentHeight: form.implicitHeight
        Flickable {
            anchors.fill: parent
            contentHeight: form.implicitHeight
            clip: true
            ColumnLayout {
                id: form
                x: 20
                width: parent.width - 40
                spacing: 10
                enabled: !composer.busy
                PlainLabel { text: "Giao việc"; font.pixelSize: 22; font.weight: FontWeights.bold }
                TextField {
                    objectName: "taskTitle"
                    Layout.fillWidth: true
                    placeholderText: "Tiêu đề công việc"
                    Accessible.name: placeholderText
                    maximumLength: 160
                    onTextChanged: composer.title = text
                }
                PlainLabel { visible: composer.titleError !== ""; text: composer.titleError; color: AppTheme.error; font.pixelSize: 12 }
                PlainTextArea {
                    objectName: "taskDescription"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 72
                    placeholderText: "Mô tả"
                    Accessible.name: placeholderText
                    wrapMode: TextArea.Wrap
                    text: composer.description
                    onTextChanged: {
                        if (length > 2000) { remove(2000, length); return }
                        composer.description = text
                    }
                }
                ItemDelegate {
                    objectName: "taskAssignee"
                    Layout.fillWidth: true
                    Accessible.name: composer.assigneeName
                    contentItem: RowLayout {
                        spacing: 12
                        AppIcon { iconName: "person"; size: 20 }
                        PlainLabel { Layout.fillWidth: true; text: composer.assigneeName; elide: Text.ElideRight }
                        AppIcon { iconName: "chevron_right"; size: 20 }
                    }
                    onClicked: composer.chooseAssignee()
                }
                ItemDelegate {
                    objectName: "taskDeadline"
                    Layout.fillWidth: true
                    Accessible.name: composer.deadlineLabel
                    contentItem: RowLayout {
                        spacing: 12
                        AppIcon { iconName: "event"; size: 20 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            PlainLabel { text: composer.deadlineLabel }
                            PlainLabel { visible: composer.hasDeadline; text: "Giờ Việt Nam"; font.pixelSize: 11; color: AppTheme.onSurfaceVariant }
                        }
                        InternalIconButton {
                            objectName: "taskClearDeadline"
                            visible: composer.hasDeadline
                            Accessible.name: "Bỏ thời hạn"
                            ToolTip.text: Accessible.name
                            ToolTip.visible: hovered
                            iconName: "close"
                            onClicked: composer.clearDeadline()
                        }
                        AppIcon { visible: !composer.hasDeadline; iconName: "chevron_right"; size: 20 }
                    }
                    onClicked: deadline.openAt(composer.baseDay, composer.baseHour, composer.baseMinute)
                }
                PlainComboBox {
                    id: priority
                    objectName: "taskPriority"
                    Layout.fillWidth: true
                    Accessible.name: "Mức ưu tiên"
                    textRole: "label"
                    valueRole: "value"
                    model: ListModel {
                        ListElement { label: "Thấp"; value: "low" }
                        ListElement { label: "Bình thường"; value: "normal" }
                        ListElement { label: "Cao"; value: "high" }
                        ListElement { label: "Khẩn"; value: "urgent" }
                    }
                    currentIndex: 1
                    onActivated: composer.priority = currentValue
                }
                PlainTextArea {
                    objectName: "taskChecklist"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 72
                    placeholderText: "Việc cần làm"
                    Accessible.name: placeholderText
                    wrapMode: TextArea.Wrap
                    onTextChanged: composer.checklistText = text
                }
                PlainLabel { text: "Mỗi mục trên một dòng"; font.pixelSize: 11; color: AppTheme.onSurfaceVariant }
                PlainLabel { objectName: "taskComposerError"; visible: composer.errorText !== ""; Layout.fillWidth: true; text: composer.errorText; wrapMode: Text.Wrap; color: AppTheme.error }
                PlainButton {
                    font.capitalization: Font.MixedCase
                    objectName: "taskCreate"
                    Layout.fillWidth: true
                    highlighted: true
                    enabled: !composer.busy
                    text: composer.busy ? "Đang giao việc…" : "Giao việc"
                    Accessible.name: text
                    icon.source: AppIcons.source("assignment_ind")
                    onClicked: composer.create()
                }
                Item { Layout.preferredHeight: 16 }
            }
        }
    }

    InternalDeadlinePicker {
        id: deadline
        firstDay: composer.firstDay
        lastDay: composer.lastDay
        onPicked: (day, hour, minute) => composer.pickDeadline(day, hour, minute)
    }
}
