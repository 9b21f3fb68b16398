import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One card of the account page and of the distribution settings.
Pane {
    id: card
    default property alias content: column.data
    spacing: 4

    Layout.fillWidth: true
    padding: 12
    background: Rectangle {
        color: AppTheme.cardColor
        radius: AppTheme.cardRadius
        border.width: AppTheme.cardBorderWidth
        border.color: AppTheme.cardBorder
    }

    contentItem: ColumnLayout {
        id: column
        spacing: card.spacing
    }
}
