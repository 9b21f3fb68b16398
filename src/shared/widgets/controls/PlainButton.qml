import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A Button whose text is drawn as plain text (the style's label reads markup, and an image in it
// can crash the scene graph): for any button that may show a server's, a push's or a link's text.
Button {
    id: control
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: !control.enabled ? control.Material.hintTextColor
               : control.flat && control.highlighted ? control.Material.accentColor
               : control.highlighted ? control.Material.primaryHighlightedTextColor : control.Material.foreground
    }
}
