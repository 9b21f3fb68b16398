import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One fact of the conversation under the app bar; a button when it can be changed.
AbstractButton {
    id: chip
    property string label
    property string value
    property string iconName
    property bool emphasised: false
    property bool tappable: false
    signal tapped()

    enabled: true
    implicitHeight: 44
    hoverEnabled: tappable
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: label + ": " + value
    PlainToolTip { visible: chip.hovered; text: chip.Accessible.name }
    onClicked: if (tappable) chip.tapped()

    background: Rectangle {
        radius: height / 2
        color: chip.emphasised ? Qt.rgba(AppTheme.primaryContainer.r, AppTheme.primaryContainer.g, AppTheme.primaryContainer.b, 0.75)
                               : AppTheme.surfaceVariant
    }
    contentItem: RowLayout {
        spacing: 6
        AppIcon {
            Layout.leftMargin: 12
            iconName: chip.iconName
            size: 14
            color: chip.emphasised ? AppTheme.onPrimaryContainer : AppTheme.onSurfaceVariant
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.rightMargin: chip.tappable ? 0 : 12
            text: chip.value
            elide: Text.ElideRight
            maximumLineCount: 1
            color: chip.emphasised ? AppTheme.onPrimaryContainer : AppTheme.onSurfaceVariant
        }
        AppIcon {
            visible: chip.tappable
            Layout.rightMargin: 10
            iconName: "expand_more"
            size: 14
            color: chip.emphasised ? AppTheme.onPrimaryContainer : AppTheme.onSurfaceVariant
        }
    }
}
