import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A labelled input over a FormField: what is typed goes to the field, a text the field's owner
// sets (or clears) comes back, and the field's last check shows under it.
ColumnLayout {
    id: root

    required property FormField field
    property string label
    property string hint
    property int maximumLength: 32767
    // Shown as dots, without suggestions or corrections.
    property bool secret: false
    property bool digitsOnly: false
    property alias input: input

    spacing: 2

    // Qt 6.4's text field has no floating label: the label stays above once something is typed.
    PlainLabel {
        visible: root.label !== "" && input.text !== ""
        text: root.label
        font.pixelSize: 12
        color: AppTheme.onSurfaceVariant
    }
    TextField {
        id: input
        objectName: root.objectName + "Input"
        Layout.fillWidth: true
        placeholderText: root.label
        maximumLength: root.maximumLength
        echoMode: root.secret ? TextInput.Password : TextInput.Normal
        inputMethodHints: (root.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase : 0)
                          | (root.digitsOnly ? Qt.ImhDigitsOnly : 0)
        validator: root.digitsOnly ? digits : null
        Accessible.name: root.label
        text: root.field.text
        onTextEdited: root.field.text = text
        Component.onDestruction: if (root.secret) text = ""
    }
    RegularExpressionValidator { id: digits; regularExpression: /[0-9]*/ }
    Connections {
        target: root.field
        function onTextChanged() {
            if (input.text !== root.field.text)
                input.text = root.field.text
        }
    }
    PlainLabel {
        visible: root.field.error !== "" || root.hint !== ""
        Layout.fillWidth: true
        text: root.field.error !== "" ? root.field.error : root.hint
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: root.field.error !== "" ? AppTheme.error : AppTheme.onSurfaceVariant
    }
}
