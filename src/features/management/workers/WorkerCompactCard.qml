import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One worker of the list: name and status, factory and badge, start date and recruiter.
PlainItemDelegate {
    id: card
    required property int index
    required property var workerId
    required property string name
    required property string status
    required property bool working
    required property string company
    required property string badge
    required property string badgeText
    required property string startLine
    required property bool openable
    signal opened()
    signal badgeHeld()

    objectName: "workerCard_" + index
    padding: 12
    hoverEnabled: openable
    Accessible.name: name
    onClicked: if (openable) opened()
    background: Rectangle {
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.onSurface
            opacity: !card.openable ? 0 : card.down ? 0.08 : card.hovered ? 0.04 : 0
        }
    }
    contentItem: ColumnLayout {
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PlainLabel {
                Layout.fillWidth: true
                text: card.name
                maximumLineCount: 1
                elide: Text.ElideRight
                font.weight: FontWeights.bold
                color: AppTheme.onSurface
            }
            Rectangle {
                objectName: "workerCardStatus_" + card.index
                visible: card.status !== ""
                radius: 12
                color: card.working ? AppTheme.primaryContainer : AppTheme.surfaceVariant
                implicitWidth: statusText.implicitWidth + 16
                implicitHeight: statusText.implicitHeight + 6
                PlainLabel {
                    id: statusText
                    anchors.centerIn: parent
                    text: card.status
                    font.pixelSize: 12
                    color: card.working ? AppTheme.onPrimaryContainer : AppTheme.onSurfaceVariant
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PlainLabel {
                Layout.fillWidth: true
                text: card.company
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel {
                objectName: "workerCardBadge_" + card.index
                Layout.maximumWidth: card.availableWidth / 2
                text: card.badgeText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
                TapHandler {
                    enabled: card.badge !== ""
                    onLongPressed: card.badgeHeld()
                }
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: card.startLine
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: 13
            color: AppTheme.onSurfaceVariant
        }
    }
}
