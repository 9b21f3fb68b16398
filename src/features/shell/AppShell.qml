import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Shell
import Vudar.Dashboard
import Vudar.Inbox
import Vudar.Vudar
import Vudar.Internal
import Vudar.Attendance
import Vudar.Management

// What the signed-in user sees: five destinations (a side rail with shortcuts on the desktop, a
// bottom bar on a phone), the offline banner, and the bell and account button on every page.
FocusScope {
    id: shell
    objectName: "appShell"

    required property ContainerHandle container
    readonly property alias shellState: state
    readonly property bool railExtended: state.railExtended(width)

    focus: true
    Component.onCompleted: forceActiveFocus()

    AppShellState {
        id: state
        container: shell.container
        bellComponent: bellView
    }

    Component {
        id: bellView
        NotificationsAction {
            count: state.bellCount
            label: state.bellLabel
            onClicked: state.openNotifications()
        }
    }

    // The actions every hosted screen carries.
    Component {
        id: actionsRow
        Row {
            objectName: "shellActions"
            spacing: 4
            NotificationsAction {
                count: state.bellCount
                label: state.bellLabel
                onClicked: state.openNotifications()
            }
            ToolButton {
                objectName: "accountAction"
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: "Tài khoản"
                ToolTip.visible: hovered
                ToolTip.text: "Tài khoản"
                onClicked: state.openAccount()
                RemoteAvatar {
                    anchors.centerIn: parent
                    radius: 15
                    avatarUrl: state.avatarUrl !== "" ? state.avatarUrl : null
                    name: state.userName
                }
            }
        }
    }

    Component {
        id: inboxHeader
        Column {
            spacing: 0
            Loader {
                width: parent.width
                active: state.inboxContent === AppShellState.BranchCrm && state.selectedPage === 1
                sourceComponent: ManagementBranchSelector { container: shell.container }
            }
            Row {
                x: 12
                width: parent.width - 24
                spacing: 4
                InboxSectionTab {
                    objectName: "sectionConversations"
                    width: (parent.width - 4) / 2
                    label: "Hội thoại khách hàng"
                    selected: state.inboxSection === 0
                    onClicked: state.selectInboxSection(0)
                }
                InboxSectionTab {
                    objectName: "sectionLeads"
                    width: (parent.width - 4) / 2
                    label: "Lead"
                    selected: state.inboxSection === 1
                    count: state.newLeads
                    onClicked: state.selectInboxSection(1)
                }
            }
        }
    }

    Shortcut { sequence: "Ctrl+1"; enabled: state.desktop; onActivated: state.selectPage(0) }
    Shortcut { sequence: "Ctrl+2"; enabled: state.desktop; onActivated: state.selectPage(1) }
    Shortcut { sequence: "Ctrl+3"; enabled: state.desktop; onActivated: state.selectPage(2) }
    Shortcut { sequence: "Ctrl+4"; enabled: state.desktop; onActivated: state.selectPage(3) }
    Shortcut { sequence: "Ctrl+5"; enabled: state.desktop; onActivated: state.selectPage(4) }
    Shortcut { sequence: "F5"; enabled: state.desktop; onActivated: state.refreshVisiblePage() }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: rail
            objectName: "shellRail"
            visible: state.desktop
            Layout.fillHeight: true
            Layout.preferredWidth: shell.railExtended ? 200 : 80
            color: AppTheme.navigationBarBackground

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 4

                ToolButton {
                    objectName: "railToggle"
                    Layout.leftMargin: 16
                    enabled: state.railToggleEnabled(shell.width)
                    Accessible.name: shell.railExtended ? "Thu gọn menu" : "Mở rộng menu"
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    onClicked: state.toggleMenu(shell.width)
                    AppIcon {
                        anchors.centerIn: parent
                        iconName: shell.railExtended ? "menu_open" : "menu"
                        color: AppTheme.onSurfaceVariant
                        opacity: parent.enabled ? 1 : 0.38
                    }
                }

                RailDestination {
                    objectName: "destination0"; Layout.fillWidth: true
                    label: "Tổng quan"; icon: "dashboard"; extended: shell.railExtended
                    selected: state.selectedPage === 0; onClicked: state.selectPage(0)
                }
                RailDestination {
                    objectName: "destination1"; Layout.fillWidth: true
                    label: "Inbox"; icon: "forum"; extended: shell.railExtended; badge: state.unreadCount
                    selected: state.selectedPage === 1; onClicked: state.selectPage(1)
                }
                RailDestination {
                    objectName: "destination2"; Layout.fillWidth: true
                    label: "Nội bộ"; icon: "groups"; extended: shell.railExtended
                    selected: state.selectedPage === 2; onClicked: state.selectPage(2)
                }
                RailDestination {
                    objectName: "destination3"; Layout.fillWidth: true
                    label: "Chấm công"; icon: "schedule"; extended: shell.railExtended
                    selected: state.selectedPage === 3; onClicked: state.selectPage(3)
                }
                RailDestination {
                    objectName: "destination4"; Layout.fillWidth: true
                    label: "Quản lý"; icon: "grid"; extended: shell.railExtended
                    selected: state.selectedPage === 4; onClicked: state.selectPage(4)
                }

                Item { Layout.fillHeight: true }

                ToolButton {
                    objectName: "railUpdate"
                    Layout.leftMargin: 16
                    Accessible.name: "Kiểm tra cập nhật Windows"
                    ToolTip.visible: hovered
                    ToolTip.text: "Kiểm tra cập nhật Windows"
                    onClicked: state.checkDesktopUpdate()
                    AppIcon { anchors.centerIn: parent; iconName: "system_update"; color: AppTheme.onSurfaceVariant }
                }
            }
        }

        Rectangle {
            visible: state.desktop
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: AppTheme.outlineVariant
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                objectName: "offlineBanner"
                visible: !state.online
                Layout.fillWidth: true
                implicitHeight: 36
                color: AppTheme.errorContainer
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    spacing: 8
                    AppIcon { iconName: "cloud_off"; size: 18; color: AppTheme.onErrorContainer; anchors.verticalCenter: parent.verticalCenter }
                    Label {
                        objectName: "offlineText"
                        text: state.offlineText
                        color: AppTheme.onErrorContainer
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            StackLayout {
                objectName: "shellPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: state.selectedPage

                DashboardScreen {
                    container: shell.container
                    actions: actionsRow
                    active: state.selectedPage === 0
                    onOpenAttendance: state.selectPage(3)
                    onOpenManagement: state.selectPage(4)
                }

                Loader {
                    objectName: "inboxPage"
                    property string key: state.crmKey
                    onKeyChanged: if (state.inboxContent === AppShellState.BranchCrm) { active = false; active = true }
                    sourceComponent: state.inboxContent === AppShellState.BranchCrm ? crmPage
                                   : state.inboxContent === AppShellState.Inbox ? inboxPage : lockedInbox
                }

                Loader {
                    objectName: "internalPage"
                    sourceComponent: [internalAdmin, branchRoom, verifying, verificationFailed, null, companyRoom][state.internalContent]
                }

                Loader {
                    objectName: "attendancePage"
                    active: state.attendanceBuilt
                    sourceComponent: AttendanceScreen {
                        container: shell.container
                        actions: actionsRow
                        controller: state.smartAttendance
                    }
                }

                Loader {
                    objectName: "managementPage"
                    property string key: state.sessionKey
                    onKeyChanged: { active = false; active = Qt.binding(() => state.managementBuilt && key !== "") }
                    active: state.managementBuilt && key !== ""
                    sourceComponent: ManagementScreen {
                        container: shell.container
                        actions: actionsRow
                        sessionKey: state.sessionKey
                        active: state.selectedPage === 4
                    }
                }
            }

            TabBar {
                objectName: "bottomBar"
                visible: !state.desktop
                Layout.fillWidth: true
                currentIndex: state.selectedPage
                TabButton { text: "Tổng quan"; onClicked: state.selectPage(0) }
                TabButton { text: "Inbox"; onClicked: state.selectPage(1) }
                TabButton { text: "Nội bộ"; onClicked: state.selectPage(2) }
                TabButton { text: "Chấm công"; onClicked: state.selectPage(3) }
                TabButton { text: "Quản lý"; onClicked: state.selectPage(4) }
            }
        }
    }

    Component {
        id: crmPage
        BranchCrmScreen {
            container: shell.container
            scope: state.crmScope
            section: state.inboxSection === 1 ? "vudar" : "inbox"
            active: state.selectedPage === 1
            header: inboxHeader
            actions: actionsRow
        }
    }

    Component {
        id: inboxPage
        Item {
            InboxScreen {
                anchors.fill: parent
                visible: state.inboxSection === 0
                container: shell.container
                actions: actionsRow
                header: inboxHeader
                isVisible: function () { return state.conversationListVisible() }
            }
            VudarScreen {
                anchors.fill: parent
                visible: state.inboxSection === 1
                container: shell.container
                actions: actionsRow
                header: inboxHeader
                phoneFilter: "all"
                createdToday: false
                isVisible: function () { return state.leadListVisible() }
            }
        }
    }

    Component {
        id: lockedInbox
        ColumnLayout {
            objectName: "inboxLocked"
            spacing: 0
            ShellAppBar { Layout.fillWidth: true; title: "Inbox"; actions: actionsRow }
            EmptyPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                icon: "lock"
                message: "Tài khoản chưa được cấp quyền xem hội thoại khách hàng và Lead."
            }
        }
    }

    Component {
        id: internalAdmin
        BranchInternalAdmin { container: shell.container; actions: actionsRow; active: state.selectedPage === 2 }
    }
    Component {
        id: branchRoom
        BranchInternalRoom { container: shell.container; actions: actionsRow; active: state.selectedPage === 2 }
    }
    Component {
        id: verifying
        ColumnLayout {
            objectName: "internalVerifying"
            spacing: 0
            ShellAppBar { Layout.fillWidth: true; title: "Nội bộ"; actions: actionsRow }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyIndicator { anchors.centerIn: parent; running: true }
            }
        }
    }
    Component {
        id: verificationFailed
        ColumnLayout {
            objectName: "internalVerificationFailed"
            spacing: 0
            ShellAppBar { Layout.fillWidth: true; title: "Nội bộ"; actions: actionsRow }
            ErrorPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                error: "Chưa xác minh được quyền Nội bộ."
                retry: function () { state.retryInternalVerification() }
            }
        }
    }
    Component {
        id: companyRoom
        InternalScreen {
            container: shell.container
            actions: actionsRow
            active: state.selectedPage === 2
            target: state.internalTarget === undefined ? null : state.internalTarget
            onTargetHandled: (handled) => state.internalTargetHandled(handled)
        }
    }
}
