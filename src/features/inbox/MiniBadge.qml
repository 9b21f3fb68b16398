import QtQuick
import Vudar.Widgets

// A small pill in the badge's colour, tinted for the theme.
Rectangle {
    id: badge
    property string label
    property color badgeColor: "#64748B"

    implicitWidth: text.implicitWidth + 12
    implicitHeight: 18
    radius: height / 2
    color: Qt.rgba(badgeColor.r, badgeColor.g, badgeColor.b, AppTheme.dark ? 0.22 : 0.10)

    PlainLabel {
        id: text
        anchors.centerIn: parent
        text: badge.label
        font.pixelSize: 10
        font.bold: true
        color: Qt.hsla(badge.badgeColor.hslHue, badge.badgeColor.hslSaturation, AppTheme.dark ? 0.77 : 0.33, 1)
    }
}
