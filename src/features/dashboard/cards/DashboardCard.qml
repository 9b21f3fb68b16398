import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A card of the overview: a header with its icon and title, then what it is given.
Pane {
    id: card
    property string title
    property string iconName
    default property alias content: body.data

    padding: 14
    background: Rectangle {
        color: AppTheme.cardColor
        radius: AppTheme.cardRadius
        border.width: AppTheme.cardBorderWidth
        border.color: AppTheme.cardBorder
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            visible: card.title !== ""
            spacing: 8
            AppIcon { iconName: card.iconName; size: 20; color: AppTheme.primary; visible: card.iconName !== "" }
            PlainLabel {
                Layout.fillWidth: true
                text: card.title
                font.bold: true
                font.pixelSize: 15
                elide: Text.ElideRight
                color: AppTheme.onSurface
            }
        }
    }
}
