import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// A filter chip drawn by itself, so it reads the same in every style and renderer.
AbstractButton {
    id: chip
    property bool selected: false
    property color dotColor: "transparent"
    property bool hasDot: false

    implicitHeight: 32
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    leftPadding: hasDot ? 26 : 12
    rightPadding: 12
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.name: text

    background: Rectangle {
        radius: 8
        color: chip.selected ? AppTheme.secondaryContainer : "transparent"
        border.width: chip.selected ? 0 : 1
        border.color: chip.activeFocus ? AppTheme.primary : AppTheme.outline
        Rectangle {
            visible: chip.hasDot
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 10; height: 10; radius: 5
            color: chip.dotColor
        }
    }
    contentItem: PlainLabel {
        id: label
        text: chip.text
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        font.weight: chip.selected ? FontWeights.demiBold : Font.Normal
        color: chip.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
