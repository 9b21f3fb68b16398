import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// An ItemDelegate whose text is drawn as plain text: for list rows and drop-down options that
// show outside values.
ItemDelegate {
    id: control
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: control.display === AbstractButton.IconOnly || control.display === AbstractButton.TextUnderIcon ? Qt.AlignCenter : Qt.AlignLeft
        icon: control.icon
        text: control.text
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
    }
}
