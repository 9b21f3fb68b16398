import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The outlined button: a thin outline and the primary colour's text, fully rounded, with an
// optional leading icon (icon.source); for a secondary action beside a list.
Button {
    id: control

    readonly property color contentColor: enabled ? AppTheme.primary : Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.38)

    topInset: 4
    bottomInset: 4
    leftPadding: icon.source.toString() !== "" ? 16 : 24
    rightPadding: 24
    spacing: 8
    font.weight: FontWeights.medium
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
        color: "transparent"
        border.width: 1
        border.color: control.enabled ? AppTheme.outline : Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.12)

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.primary
            opacity: control.down ? 0.12 : control.hovered ? 0.08 : 0
        }
    }
}
