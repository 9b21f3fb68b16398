import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One lead of the list: avatar, name and stage, masked phone with the contact buttons, source and time.
ItemDelegate {
    id: tile
    required property string leadId
    required property string name
    required property string avatarUrl
    required property string stageLabel
    required property var stageColor
    required property string phoneText
    required property bool hasPhone
    required property string source
    required property string timeText
    property bool contactShown: false

    signal contactRequested(string action)

    objectName: "lead_" + leadId
    Accessible.name: name
    padding: 12
    leftPadding: 14
    rightPadding: 14

    contentItem: RowLayout {
        spacing: 12
        RemoteAvatar {
            Layout.alignment: Qt.AlignTop
            radius: 19
            avatarUrl: tile.avatarUrl
            name: tile.name
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                PlainLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 6
                    text: tile.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.bold: true
                    color: AppTheme.onSurface
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    implicitHeight: status.implicitHeight
                    LeadStatus {
                        id: status
                        anchors.right: parent.right
                        width: Math.min(implicitWidth, parent.width)
                        label: tile.stageLabel
                        stageColor: tile.stageColor
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainLabel {
                    Layout.fillWidth: true
                    text: tile.phoneText
                    font.pixelSize: tile.hasPhone ? 14 : 12
                    color: tile.hasPhone ? AppTheme.onSurface : AppTheme.onSurfaceVariant
                }
                // Made only for a lead with a number to reach: a long list holds no hidden buttons.
                Loader {
                    active: tile.hasPhone && tile.contactShown
                    visible: active
                    sourceComponent: LeadContactButton {
                        objectName: "leadCall_" + tile.leadId
                        contactAction: "call"
                        onClicked: tile.contactRequested("call")
                    }
                }
                Loader {
                    active: tile.hasPhone && tile.contactShown
                    visible: active
                    sourceComponent: LeadContactButton {
                        objectName: "leadZalo_" + tile.leadId
                        contactAction: "zalo"
                        onClicked: tile.contactRequested("zalo")
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                PlainLabel {
                    Layout.fillWidth: true
                    text: tile.source
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                }
                PlainLabel {
                    visible: tile.timeText !== ""
                    text: tile.timeText
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                }
            }
        }
    }
}
