import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// Avatar, name and phone; the phone stays masked until revealed, and only where revealing is allowed.
RowLayout {
    id: identity
    // The detail's state: name, avatarUrl, phoneText, phoneRevealable, phoneVisible, conversationShown.
    required property QtObject detail
    signal openConversation()

    spacing: 14

    AbstractButton {
        objectName: "leadDetailAvatar"
        enabled: identity.detail.conversationShown
        implicitWidth: 54
        implicitHeight: 54
        Accessible.name: "Mở hội thoại Messenger"
        ToolTip.text: Accessible.name
        ToolTip.visible: hovered && enabled
        onClicked: identity.openConversation()
        contentItem: RemoteAvatar {
            radius: 27
            avatarUrl: identity.detail.avatarUrl
            name: identity.detail.name
        }
        background: null
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        PlainLabel {
            objectName: "leadDetailName"
            Layout.fillWidth: true
            text: identity.detail.name
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 17
            font.weight: FontWeights.extraBold
            color: AppTheme.onSurface
            TapHandler {
                enabled: identity.detail.conversationShown
                onTapped: identity.openConversation()
            }
        }
        PlainLabel {
            objectName: "leadDetailPhone"
            Layout.fillWidth: true
            text: identity.detail.phoneText
            elide: Text.ElideRight
            color: AppTheme.onSurfaceVariant
            ToolTip.text: identity.detail.phoneVisible ? "Ẩn số điện thoại" : "Hiện số điện thoại"
            ToolTip.visible: phoneHover.hovered && identity.detail.phoneRevealable
            HoverHandler { id: phoneHover }
            TapHandler {
                enabled: identity.detail.phoneRevealable
                onTapped: identity.detail.togglePhone()
            }
        }
        AbstractButton {
            objectName: "leadDetailChatHint"
            visible: identity.detail.conversationShown
            Accessible.name: "Chạm avatar/tên để mở chat"
            onClicked: identity.openConversation()
            contentItem: RowLayout {
                spacing: 4
                AppIcon { iconName: "chat_bubble"; size: 12; color: AppTheme.primary }
                Label { text: "Chạm avatar/tên để mở chat"; font.pixelSize: 12; color: AppTheme.primary }
            }
            background: null
        }
    }
}
