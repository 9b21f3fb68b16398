import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One member of staff who may receive a page's conversations: the server's texts, plain.
Pane {
    id: tile

    required property int index
    required property string userId
    required property string name
    required property var avatarUrl
    required property bool selected
    required property string connection
    required property bool connected
    required property string openCount
    required property string availabilityLine
    required property string lastAssigned
    property bool busy: false
    signal toggled(bool checked)

    objectName: "agent_" + index
    padding: 12
    Accessible.name: name
    background: Rectangle {
        color: AppTheme.cardColor
        radius: AppTheme.cardRadius
        border.width: AppTheme.cardBorderWidth
        border.color: AppTheme.cardBorder
    }

    contentItem: RowLayout {
        spacing: 12
        RemoteAvatar {
            avatarUrl: tile.avatarUrl
            name: tile.name
            radius: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "agentName"
                Layout.fillWidth: true
                text: tile.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: FontWeights.demiBold
                color: AppTheme.onSurface
            }
            Label {
                objectName: "agentStatus"
                Layout.fillWidth: true
                text: "● " + tile.connection + "  ·  " + tile.openCount
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: tile.connected ? AppTheme.primary : AppTheme.onSurfaceVariant
            }
            PlainLabel {
                objectName: "agentAvailability"
                Layout.fillWidth: true
                visible: tile.availabilityLine !== ""
                text: tile.availabilityLine
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
            }
            Label {
                objectName: "agentLastAssigned"
                Layout.fillWidth: true
                visible: tile.lastAssigned !== ""
                text: tile.lastAssigned
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
        }
        CheckBox {
            objectName: "agentSelected"
            checked: tile.selected
            enabled: !tile.busy
            Accessible.name: tile.name
            onToggled: tile.toggled(checked)
        }
    }
}
