import QtQuick
import QtQuick.Controls

// A multi-line field of a form: a few lines high, scrolling past them so the cursor stays in
// view, and capped at maximumLength characters. `edited` reports each text within the cap; the
// field itself is `input` (objectName: this one's followed by "Input").
ScrollView {
    id: root

    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias maximumLength: input.maximumLength
    property alias cursorPosition: input.cursorPosition
    property string accessibleName: input.placeholderText
    // How many lines show before the field scrolls.
    property int lines: 3
    readonly property alias input: input

    signal edited(string text)

    implicitWidth: 200
    implicitHeight: input.topPadding + input.bottomPadding + lines * fontMetrics.height + 2
    contentWidth: availableWidth
    clip: true

    FontMetrics { id: fontMetrics; font: input.font }

    PlainTextArea {
        id: input
        objectName: root.objectName + "Input"
        Accessible.name: root.accessibleName
        onTextChanged: if (maximumLength <= 0 || length <= maximumLength) root.edited(text)
    }
}
