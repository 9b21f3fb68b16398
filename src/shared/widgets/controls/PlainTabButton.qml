import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A TabButton whose text is drawn as plain text.
TabButton {
    id: control
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: !control.enabled ? control.Material.hintTextColor
               : control.down || control.checked ? control.Material.accentColor : control.Material.foreground
    }
}
