import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vudar.Widgets

// The filled button: the theme's primary colour with its "on" colour, fully rounded, with an
// optional leading icon (icon.source). The style's highlighted button keeps white text, which is
// unreadable on the light dark-theme primary.
Button {
    id: control

    readonly property color contentColor: enabled ? AppTheme.onPrimary : Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.38)

    topInset: 4
    bottomInset: 4
    leftPadding: icon.source.toString() !== "" ? 16 : 24
    rightPadding: 24
    spacing: 8
    font.weight: FontWeights.medium
    // Labels keep their own case; the style would upper-case them.
    font.capitalization: Font.MixedCase
    icon.width: 18
    icon.height: 18
    icon.color: contentColor

    Accessible.name: text

    // Plain text: the style's IconLabel reads markup.
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.contentColor
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: control.enabled ? AppTheme.primary : Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.12)

        // Pressed and hovered states as a veil of the text colour.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.onPrimary
            opacity: control.down ? 0.12 : control.hovered ? 0.08 : 0
        }
    }
}
