import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A row with a leading icon, a title, an optional subtitle and a trailing part; the title and
// subtitle may come from a server and are always plain text.
ItemDelegate {
    id: row

    property string iconName
    property string title
    property string subtitle
    property bool titleBold: false
    property color iconColor: AppTheme.onSurfaceVariant
    property Component trailing
    property bool tappable: false

    Layout.fillWidth: true
    hoverEnabled: tappable
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    padding: 8
    Accessible.name: title
    background: Rectangle {
        radius: 8
        color: row.tappable && (row.hovered || row.visualFocus) ? AppTheme.surfaceVariant : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12
        AppIcon {
            visible: row.iconName !== ""
            iconName: row.iconName
            size: 22
            color: row.iconColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: row.objectName + "Title"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: row.titleBold ? FontWeights.demiBold : Font.Normal
                color: AppTheme.onSurface
            }
            Label {
                objectName: row.objectName + "Subtitle"
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
            }
        }
        Loader {
            sourceComponent: row.trailing
            visible: status === Loader.Ready
        }
    }
}
