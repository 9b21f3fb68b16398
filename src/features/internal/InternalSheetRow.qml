import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One row of an internal sheet (a source, an action): its icon and label, drawn in the theme's
// colours so the row follows the sheet in the dark theme too.
ItemDelegate {
    id: row
    property string iconName
    Layout.fillWidth: true
    Accessible.name: text
    contentItem: RowLayout {
        spacing: 16
        AppIcon {
            iconName: row.iconName
            size: 20
            color: AppTheme.onSurfaceVariant
            opacity: row.enabled ? 1 : 0.38
        }
        PlainLabel {
            Layout.fillWidth: true
            text: row.text
            elide: Text.ElideRight
            color: AppTheme.onSurface
            opacity: row.enabled ? 1 : 0.38
        }
    }
    background: Rectangle {
        implicitHeight: 48
        color: row.down ? Qt.rgba(0.5, 0.5, 0.5, 0.24) : row.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    }
}
