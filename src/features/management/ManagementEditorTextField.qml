import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// One text field of the record editor: a line, several lines or a date picked from a calendar.
ColumnLayout {
    id: root
    required property ManagementEditorState editor
    required property string key
    required property string label
    required property FormField field
    required property bool isDate
    required property bool multiLine
    required property int minimumLines
    required property int maximumLength
    required property int inputHints
    objectName: "managementField_" + key
    spacing: 2

    PlainLabel {
        visible: root.multiLine || root.field.text !== ""
        text: root.label
        font.pixelSize: 12
        color: AppTheme.onSurfaceVariant
    }

    TextField {
        id: line
        objectName: root.objectName + "Input"
        visible: !root.multiLine
        Layout.fillWidth: true
        placeholderText: root.label
        readOnly: root.isDate
        enabled: !root.editor.submitting
        maximumLength: root.maximumLength > 0 ? root.maximumLength : 32767
        inputMethodHints: root.inputHints
        rightPadding: root.isDate ? 48 : leftPadding
        Accessible.name: root.label
        text: root.field.text
        onTextEdited: root.field.text = text
        Keys.onReturnPressed: nextItemInFocusChain().forceActiveFocus()
        TapHandler {
            enabled: root.isDate && !root.editor.submitting
            onTapped: picker.openOn(root.editor.dateStart(root.key))
        }
        IconButton {
            objectName: root.objectName + "Clear"
            visible: root.isDate
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            enabled: !root.editor.submitting && root.field.text !== ""
            icon.source: AppIcons.source("close")
            Accessible.name: "Xóa ngày đã chọn"
            ToolTip.visible: hovered
            ToolTip.text: "Xóa ngày đã chọn"
            onClicked: root.editor.clearDate(root.key)
        }
    }

    PlainTextArea {
        id: area
        objectName: root.objectName + "Area"
        visible: root.multiLine
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(8, Math.max(root.minimumLines, lineCount)) * font.pixelSize * 1.5 + topPadding + bottomPadding
        placeholderText: root.label
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        enabled: !root.editor.submitting
        Accessible.name: root.label
        text: root.field.text
        maximumLength: root.maximumLength
        onTextChanged: if ((maximumLength <= 0 || length <= maximumLength) && root.field.text !== text) root.field.text = text
    }

    Connections {
        target: root.field
        function onTextChanged() {
            if (line.text !== root.field.text)
                line.text = root.field.text
            if (area.text !== root.field.text)
                area.text = root.field.text
        }
    }

    PlainLabel {
        visible: root.field.error !== ""
        Layout.fillWidth: true
        text: root.field.error
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: AppTheme.error
    }

    DatePickerPopup {
        id: picker
        objectName: root.objectName + "Picker"
        title: "Chọn ngày"
        from: root.isDate ? root.editor.dateFrom(root.key) : "1000-01-01"
        to: root.isDate ? root.editor.dateTo(root.key) : "9999-12-31"
        onPicked: day => root.editor.pickDate(root.key, day)
    }
}
