import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The chat page of one conversation, until chat is in this version.
PlaceholderScreen {
    objectName: "chatScreen"
    required property ContainerHandle container
    property string conversationId
    title: "Hội thoại"
    canGoBack: true
}
