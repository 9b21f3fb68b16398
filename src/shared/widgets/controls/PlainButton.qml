import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vudar.Widgets

// A Button whose text is drawn as plain text (the style's label reads markup, and an image in it
// can crash the scene graph): for any button that may show a server's, a push's or a link's text.
// Text and icon on the highlighted (filled) button take the scheme's on-primary colour; the
// style's white is unreadable on the dark scheme's light primary.
Button {
    id: control
    readonly property color contentColor: !enabled ? Material.hintTextColor
                                          : flat && highlighted ? Material.accentColor
                                          : highlighted ? AppTheme.onPrimary : Material.foreground
    icon.color: contentColor
    // Filled with the primary itself when checked too: the style's lighter checked fill is too
    // pale for the on-primary text of the light scheme.
    Binding {
        target: control.background
        property: "color"
        when: control.enabled && control.highlighted && !control.flat && control.background !== null
        value: AppTheme.primary
    }
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.contentColor
    }
}
