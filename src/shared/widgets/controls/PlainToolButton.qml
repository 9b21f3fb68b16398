import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A ToolButton whose text is drawn as plain text.
ToolButton {
    id: control
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: !control.enabled ? control.Material.hintTextColor
               : control.checked || control.highlighted ? control.Material.accent : control.Material.foreground
    }
}
