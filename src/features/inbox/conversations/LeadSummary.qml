import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The right-hand pane of the wide inbox: the chosen conversation's contact as a lead.
Flickable {
    id: summary
    objectName: "leadSummary"

    // The conversation's fields as the inbox state gives them.
    required property var conversation
    signal contactRequested(string kind)

    contentHeight: column.implicitHeight + 32
    clip: true

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: summary.width - 32
        spacing: 8

        PlainLabel { text: "Thông tin Lead"; font.bold: true; font.pixelSize: 15; color: AppTheme.onSurface }
        RemoteAvatar {
            radius: 26
            avatarUrl: summary.conversation.avatarUrl
            name: summary.conversation.name
        }
        PlainLabel {
            Layout.fillWidth: true
            text: summary.conversation.name
            font.pixelSize: 20
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
        }
        PlainLabel {
            visible: summary.conversation.pageName !== ""
            Layout.fillWidth: true
            text: summary.conversation.pageName
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        TextEdit {
            objectName: "summaryPhone"
            visible: summary.conversation.phone !== ""
            text: summary.conversation.phone
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            color: AppTheme.onSurface
            font.pixelSize: 14
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            MiniBadge { visible: summary.conversation.stageName !== ""; label: summary.conversation.stageName; badgeColor: AppTheme.primary }
            MiniBadge { visible: summary.conversation.ownerName !== ""; label: summary.conversation.ownerName; badgeColor: AppTheme.secondary }
        }
        Rectangle {
            visible: summary.conversation.callable
            Layout.fillWidth: true
            height: 1
            color: AppTheme.outlineVariant
        }
        RowLayout {
            visible: summary.conversation.callable
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "callButton"
                font.capitalization: Font.MixedCase
                Layout.fillWidth: true
                flat: true
                text: "Gọi"
                icon.source: AppIcons.source("phone")
                Accessible.name: "Gọi"
                onClicked: summary.contactRequested("tel")
            }
            Button {
                objectName: "zaloButton"
                font.capitalization: Font.MixedCase
                Layout.fillWidth: true
                flat: true
                text: "Zalo"
                Accessible.name: "Zalo"
                onClicked: summary.contactRequested("zalo")
            }
        }
    }
}
