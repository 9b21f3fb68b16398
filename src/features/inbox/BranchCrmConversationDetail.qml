import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// One conversation of the branch CRM.
PlaceholderScreen {
    objectName: "branchCrmConversationDetail"
    required property ContainerHandle container
    property string conversationId
    property string section: "inbox"
    property string expectedLeadId
    title: "Hội thoại"
    canGoBack: true
}
