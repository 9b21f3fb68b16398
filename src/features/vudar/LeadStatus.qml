import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// A lead's stage as a pill in the stage's colour; without a stage, the outline colour.
Rectangle {
    id: pill
    property string label
    property var stageColor
    readonly property color base: stageColor === undefined || stageColor === null ? AppTheme.outline : stageColor

    implicitWidth: text.implicitWidth + 14
    implicitHeight: text.implicitHeight + 4
    radius: 20
    color: Qt.tint(AppTheme.surface, Qt.rgba(base.r, base.g, base.b, AppTheme.dark ? 0.21 : 0.12))

    PlainLabel {
        id: text
        anchors.centerIn: parent
        width: Math.min(implicitWidth, pill.width - 14)
        text: pill.label
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 11
        font.weight: Font.Bold
        color: AppTheme.dark ? Qt.tint(pill.base, Qt.rgba(1, 1, 1, 0.52)) : Qt.tint(pill.base, Qt.rgba(0, 0, 0, 0.27))
    }
    PlainToolTip { visible: hover.hovered; text: pill.label }
    HoverHandler { id: hover }
}
