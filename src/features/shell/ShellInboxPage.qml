import QtQuick
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Shell
import Vudar.Inbox
import Vudar.Vudar
import Vudar.Management

// The Inbox destination: a branch's CRM, the conversations and leads, or the lock.
Loader {
    id: page

    required property AppShellState shellCore
    required property ContainerHandle container
    required property Component actions
    // What the shown conversation list keeps at its bottom.
    readonly property real snackBarInset: item && typeof item.snackBarInset === "number" ? item.snackBarInset : 0

    sourceComponent: shellCore.inboxContent === AppShellState.BranchCrm ? crmPage
                   : shellCore.inboxContent === AppShellState.Inbox ? inboxPage : lockedInbox

    // A branch's CRM is made afresh for each branch, generation and section. Here, not by the
    // shell's loader: that one makes this page in the background, and a background load
    // cancelled and started again left the first page alive beside the second.
    readonly property string crmKey: shellCore.crmKey
    onCrmKeyChanged: if (shellCore.inboxContent === AppShellState.BranchCrm) {
        active = false
        active = true
    }

    Component {
        id: inboxHeader
        Column {
            spacing: 0
            Loader {
                width: parent.width
                active: page.shellCore.inboxContent === AppShellState.BranchCrm && page.shellCore.selectedPage === 1
                sourceComponent: ManagementBranchSelector { container: page.container; insets: 12 }
            }
            Row {
                x: 12
                width: parent.width - 24
                spacing: 4
                InboxSectionTab {
                    objectName: "sectionConversations"
                    width: (parent.width - 4) / 2
                    label: "Hội thoại khách hàng"
                    selected: page.shellCore.inboxSection === 0
                    onClicked: page.shellCore.selectInboxSection(0)
                }
                InboxSectionTab {
                    objectName: "sectionLeads"
                    width: (parent.width - 4) / 2
                    label: "Lead"
                    selected: page.shellCore.inboxSection === 1
                    count: page.shellCore.newLeads
                    onClicked: page.shellCore.selectInboxSection(1)
                }
            }
        }
    }

    Component {
        id: crmPage
        BranchCrmScreen {
            container: page.container
            scope: page.shellCore.crmScope
            section: page.shellCore.inboxSection === 1 ? "vudar" : "inbox"
            active: page.shellCore.selectedPage === 1
            header: inboxHeader
            actions: page.actions
        }
    }

    Component {
        id: inboxPage
        Item {
            readonly property real snackBarInset: conversations.visible ? conversations.snackBarInset : 0
            InboxScreen {
                id: conversations
                anchors.fill: parent
                visible: page.shellCore.inboxSection === 0
                container: page.container
                actions: page.actions
                header: inboxHeader
                isVisible: function () { return page.shellCore.conversationListVisible() }
            }
            VudarScreen {
                anchors.fill: parent
                visible: page.shellCore.inboxSection === 1
                container: page.container
                actions: page.actions
                header: inboxHeader
                phoneFilter: "all"
                createdToday: false
                isSelected: function () { return page.shellCore.leadListVisible() }
            }
        }
    }

    Component {
        id: lockedInbox
        ColumnLayout {
            objectName: "inboxLocked"
            spacing: 0
            ShellAppBar { Layout.fillWidth: true; title: "Inbox"; actions: page.actions }
            EmptyPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                icon: "lock"
                message: "Tài khoản chưa được cấp quyền xem hội thoại khách hàng và Lead."
            }
        }
    }
}
