import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vudar.Widgets

// The filled button: the theme's primary colour with its "on" colour, fully rounded. The
// style's highlighted button keeps white text, which is unreadable on the light dark-theme primary.
Button {
    id: control

    topInset: 4
    bottomInset: 4
    leftPadding: 24
    rightPadding: 24
    font.weight: Font.Medium
    // Labels keep their own case; the style would upper-case them.
    font.capitalization: Font.MixedCase

    Accessible.name: text

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? AppTheme.onPrimary : Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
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
