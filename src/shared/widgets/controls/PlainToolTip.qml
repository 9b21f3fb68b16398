import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A tool tip whose text is drawn as plain text. The attached ToolTip (ToolTip.text) draws the
// style's own label, which reads markup: a tip that may hold an outside value is one of these,
// placed in its control (`PlainToolTip { visible: parent.hovered; text: … }`).
ToolTip {
    id: control
    contentItem: PlainLabel {
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        color: control.Material.foreground
    }
}
