import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// The customer's details as the conversation holds them when the sheet opens.
Item {
    id: root
    objectName: "chatCustomerSheet"
    required property ChatScreenState chat
    required property string name
    required property string avatarUrl
    required property string subtitle
    required property string assignment
    required property string phone
    required property string priority
    required property string sla

    implicitWidth: 480
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 4
        component Row_: RowLayout {
            property string icon
            property string title
            property string detail
            Layout.fillWidth: true
            Layout.minimumHeight: 52
            spacing: 16
            AppIcon { iconName: parent.icon; size: 22; color: AppTheme.onSurfaceVariant }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel { Layout.fillWidth: true; text: parent.parent.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                PlainLabel {
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: parent.parent.detail
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 60
            spacing: 16
            RemoteAvatar { radius: 20; avatarUrl: root.avatarUrl; name: root.name }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel { Layout.fillWidth: true; text: root.name; elide: Text.ElideRight; font.bold: true; color: AppTheme.onSurface }
                PlainLabel { Layout.fillWidth: true; text: root.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
            }
        }
        Row_ { icon: "person"; title: "Người phụ trách"; detail: root.assignment }
        ItemDelegate {
            objectName: "customerPhone"
            visible: root.phone !== ""
            Layout.fillWidth: true
            Accessible.name: "Gọi " + root.phone
            onClicked: root.chat.call()
            contentItem: Row_ { icon: "phone"; title: root.phone; detail: "" }
        }
        Row_ { icon: "flag"; title: "Mức ưu tiên"; detail: root.priority }
        Row_ { visible: root.sla !== ""; icon: "schedule"; title: "SLA nội bộ"; detail: root.sla }
    }
}
