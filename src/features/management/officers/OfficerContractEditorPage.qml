import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Thêm hợp đồng lao động": the six fields of a new contract, saved after a confirmation.
Page {
    id: page
    objectName: "officerContractEditorPage"
    required property ContainerHandle container
    required property var session
    required property var access
    required property var branch
    readonly property alias pageState: editor

    OfficerContractEditorState {
        id: editor
        container: page.container
        session: page.session
        access: page.access
        branch: page.branch
    }

    Keys.onEscapePressed: Route.maybePop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: "Thêm hợp đồng lao động" }

    EmptyPanel {
        objectName: "officerContractEditorLocked"
        anchors.fill: parent
        visible: !editor.allowed
        icon: "lock"
        message: editor.lockedText
    }
    Flickable {
        anchors.fill: parent
        visible: editor.allowed
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            Repeater {
                model: editor.fields
                ColumnLayout {
                    id: entry
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 0
                    FormTextField {
                        id: line
                        objectName: "officerContractField_" + entry.modelData.key
                        visible: entry.modelData.key !== "contract_note"
                        Layout.fillWidth: true
                        field: entry.modelData.field
                        label: entry.modelData.label
                        hint: entry.modelData.date ? "DD/MM/YYYY" : ""
                        maximumLength: entry.modelData.limit
                        enabled: editor.fieldsEnabled
                        input.inputMethodHints: entry.modelData.date ? Qt.ImhDate : Qt.ImhNone
                        input.rightPadding: entry.modelData.date ? 48 : input.leftPadding
                        IconButton {
                            objectName: "officerContractPick_" + entry.modelData.key
                            visible: entry.modelData.date
                            parent: line.input
                            anchors.right: line.input.right
                            anchors.verticalCenter: line.input.verticalCenter
                            enabled: editor.fieldsEnabled
                            icon.source: AppIcons.source("calendar")
                            Accessible.name: "Chọn ngày"
                            ToolTip.visible: hovered
                            ToolTip.text: "Chọn ngày"
                            onClicked: picker.openOn(editor.dateOf(entry.modelData.key))
                        }
                    }
                    ColumnLayout {
                        visible: entry.modelData.key === "contract_note"
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            text: entry.modelData.label
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                        }
                        PlainTextArea {
                            id: note
                            objectName: "officerContractField_contract_noteArea"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 3 * font.pixelSize * 1.5 + topPadding + bottomPadding
                            placeholderText: entry.modelData.label
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            enabled: editor.fieldsEnabled
                            Accessible.name: entry.modelData.label
                            text: entry.modelData.field.text
                            onTextChanged: {
                                if (length > entry.modelData.limit)
                                    remove(entry.modelData.limit, length)
                                else if (entry.modelData.field.text !== text)
                                    entry.modelData.field.text = text
                            }
                            Connections {
                                target: entry.modelData.field
                                function onTextChanged() {
                                    if (note.text !== entry.modelData.field.text)
                                        note.text = entry.modelData.field.text
                                }
                            }
                        }
                    }
                    DatePickerPopup {
                        id: picker
                        title: "Chọn ngày"
                        onPicked: day => editor.pickDate(entry.modelData.key, day)
                    }
                }
            }
            PlainLabel {
                objectName: "officerContractMessage"
                visible: editor.message !== ""
                Layout.fillWidth: true
                text: editor.message
                wrapMode: Text.Wrap
                color: AppTheme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "officerContractSave"
                text: "Lưu hợp đồng"
                enabled: !editor.saving
                onClicked: editor.save()
            }
        }
    }
}
