import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox
import Vudar.Vudar

// The branch director's inbox or leads of one branch scope, read through the branch CRM.
Item {
    id: screen
    objectName: "branchCrmScreen"
    required property ContainerHandle container
    // { branchId, generation, principal }
    property var scope: null
    // "inbox" or "vudar".
    property string section: "inbox"
    property bool active: false
    property Component header
    property Component actions
    // "", "today", "unanswered", "overdue", "processing", "waiting" or "hasPhone".
    property string drilldown: ""
    // The inbox's own preset; "hasPhone" is the leads' only.
    readonly property string inboxDrilldown: drilldown === "hasPhone" ? "" : drilldown

    BranchCrmScreenState {
        id: crm
        container: screen.container
        scope: screen.active ? screen.scope : ({})
    }

    EmptyPanel {
        objectName: "branchCrmClosed"
        anchors.fill: parent
        visible: screen.active && !crm.current
        icon: "lock"
        message: "Quyền xem đã thay đổi. Hãy mở lại Inbox."
    }

    Loader {
        id: list
        anchors.fill: parent
        active: screen.active && crm.current
        // A fresh list for each return of the scope.
        property int round: crm.round
        onRoundChanged: if (active) { active = false; active = Qt.binding(() => screen.active && crm.current) }
        sourceComponent: screen.section === "vudar" ? leadsSection : inboxSection
    }

    Component {
        id: inboxSection
        InboxScreen {
            id: inbox
            container: screen.container
            feed: crm.feed
            drilldown: screen.inboxDrilldown
            screenKey: "branch-crm"
            actions: screen.actions
            header: screen.header
            isVisible: screen.active
            detailComponent: (conversation) => conversation ? branchDetail : null
            Component {
                id: branchDetail
                BranchCrmConversationDetail {
                    container: screen.container
                    scope: screen.scope
                    conversationId: inbox.screenState.selectedId
                    section: "inbox"
                    canGoBack: false
                }
            }
        }
    }

    Component {
        id: leadsSection
        VudarScreen {
            objectName: "branchCrmLeads"
            container: screen.container
            branchSource: crm.leadSource
            phoneFilter: screen.drilldown === "hasPhone" ? "has_phone" : "all"
            createdToday: screen.drilldown === "today"
            header: screen.drilldown === "" ? screen.header : null
            actions: screen.actions
            isSelected: () => screen.active
            leadingAction: crm.pageStaffShown ? pageStaffButton : null
        }
    }

    Component {
        id: pageStaffButton
        IconButton {
            objectName: "branchPageStaffButton"
            icon.source: AppIcons.source("manage_accounts")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Quyền Fanpage"
            ToolTip.visible: hovered
            ToolTip.text: "Quyền Fanpage"
            onClicked: crm.openPageStaff()
        }
    }
}
