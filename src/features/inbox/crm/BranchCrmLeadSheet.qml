import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Vudar
import Vudar.Inbox

// A lead of the branch in the lead detail sheet: the branch CRM detail of the lead, whose
// messages show inside the sheet.
Rectangle {
    id: root
    objectName: "branchCrmLeadSheet"
    required property ContainerHandle container
    required property var scope
    required property string leadId
    // Told when the detail changed the lead, so that the list reloads.
    property ChangeCallback changeCallback: null

    implicitWidth: 560
    implicitHeight: frame.implicitHeight
    color: AppTheme.dark ? "#101215" : AppTheme.surface

    SnackBars { id: ownBars }
    HostLink.snackBars: ownBars

    LeadDetailFrame {
        id: frame
        anchors.fill: parent
        onCloseRequested: root.Route.pop()

        BranchCrmConversationDetail {
            id: detail
            anchors.fill: parent
            container: root.container
            scope: root.scope
            conversationId: root.leadId
            section: "vudar"
            canGoBack: false
        }
    }
    Connections {
        target: detail.detailState
        function onRecordChanged() { if (root.changeCallback) root.changeCallback.call() }
    }

    SnackBarHost {
        anchors.fill: parent
        z: 1
        snackBars: ownBars
    }
}
