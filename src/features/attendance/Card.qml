import QtQuick
import QtQuick.Layouts
import Vudar.Widgets

// A bordered card laying its children out in one column inside the padding.
Rectangle {
    id: card
    default property alias content: column.data
    property real spacing: 6
    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: AppTheme.cardColor
    border.color: AppTheme.cardBorder
    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: card.spacing
    }
}
