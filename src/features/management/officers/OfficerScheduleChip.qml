import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// A choice or filter chip of the schedule form.
PlainItemDelegate {
    id: chip
    property string label
    property bool chosen: false
    height: 36
    padding: 0
    leftPadding: 14
    rightPadding: 14
    checkable: true
    checked: chosen
    Accessible.name: label
    contentItem: PlainLabel {
        text: chip.label
        verticalAlignment: Text.AlignVCenter
        color: chip.chosen ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
    }
    background: Rectangle {
        radius: 8
        color: chip.chosen ? AppTheme.secondaryContainer : "transparent"
        border.color: chip.chosen ? AppTheme.secondaryContainer : AppTheme.outline
    }
}
