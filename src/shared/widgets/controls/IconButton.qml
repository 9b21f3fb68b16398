import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A tool button that shows only its icon, at the touch size. Its size never follows the icon: an
// icon that arrives after the first layout would otherwise resize it inside the layout that
// placed it, which compiled QML reports as a binding loop.
ToolButton {
    id: control
    implicitWidth: 48
    implicitHeight: 48
    icon.color: Material.foreground

    // Disabled, the content fades to the style's disabled share: a colour given to the icon would
    // otherwise look enabled.
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.icon.color
        opacity: control.enabled ? 1 : 0.38
    }
}
