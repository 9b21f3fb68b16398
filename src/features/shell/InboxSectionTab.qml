import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// One section of the inbox page: a pill inside a 44-pixel tap area, filled when selected.
AbstractButton {
    id: tab

    property string label
    property bool selected: false
    property int count: 0

    implicitHeight: 44
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    contentItem: Item {}
    background: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 32
        radius: 16
        color: tab.selected ? AppTheme.secondaryContainer : "transparent"
        border.width: tab.selected ? 0 : 1
        border.color: AppTheme.outlineVariant

        Row {
            anchors.centerIn: parent
            spacing: 6
            width: Math.min(implicitWidth, parent.width - 16)

            PlainLabel {
                id: text
                text: tab.label
                font.bold: tab.selected
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                width: Math.min(implicitWidth, tab.width - 16 - (badge.visible ? badge.width + 6 : 0))
                elide: Text.ElideRight
                color: tab.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }

            Rectangle {
                id: badge
                visible: tab.count > 0
                anchors.verticalCenter: parent.verticalCenter
                height: 18
                width: Math.max(18, count.implicitWidth + 8)
                radius: 9
                color: AppTheme.error
                PlainLabel {
                    id: count
                    anchors.centerIn: parent
                    text: tab.count > 99 ? "99+" : tab.count
                    font.pixelSize: 11
                    color: AppTheme.onError
                }
            }
        }
    }
}
