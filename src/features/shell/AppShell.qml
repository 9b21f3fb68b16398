import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Shell
import Vudar.Dashboard
import Vudar.Inbox
import Vudar.Vudar
import Vudar.Management

// What the signed-in user sees: five destinations (a side rail with shortcuts on the desktop, a
// bottom bar on a phone), the offline banner, and the bell and account button on every page.
FocusScope {
    id: shell
    objectName: "appShell"

    required property ContainerHandle container
    readonly property alias shellState: shellCore
    readonly property bool railExtended: shellCore.railIsExtended
    // What the shown destination keeps at its bottom, and the bottom bar: snack bars stay above.
    readonly property real snackBarInset: (bottomBar.visible ? bottomBar.height : 0)
        + (shellCore.selectedPage === 1 && inboxLoader.item && typeof inboxLoader.item.snackBarInset === "number"
           ? inboxLoader.item.snackBarInset : 0)

    focus: true
    Component.onCompleted: forceActiveFocus()

    AppShellState {
        id: shellCore
        container: shell.container
        bellComponent: bellView
        availableWidth: shell.width
    }

    Component {
        id: bellView
        NotificationsAction {
            count: shellCore.bellCount
            label: shellCore.bellLabel
            onClicked: shellCore.openNotifications()
        }
    }

    // The actions every hosted screen carries.
    Component {
        id: actionsRow
        Row {
            objectName: "shellActions"
            spacing: 4
            NotificationsAction {
                count: shellCore.bellCount
                label: shellCore.bellLabel
                onClicked: shellCore.openNotifications()
            }
            ToolButton {
                objectName: "accountAction"
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: "Tài khoản"
                ToolTip.visible: hovered
                ToolTip.text: "Tài khoản"
                onClicked: shellCore.openAccount()
                RemoteAvatar {
                    anchors.centerIn: parent
                    radius: 15
                    avatarUrl: shellCore.avatarUrl !== "" ? shellCore.avatarUrl : null
                    name: shellCore.userName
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
                active: shellCore.inboxContent === AppShellState.BranchCrm && shellCore.selectedPage === 1
                sourceComponent: ManagementBranchSelector { container: shell.container; insets: 12 }
            }
            Row {
                x: 12
                width: parent.width - 24
                spacing: 4
                InboxSectionTab {
                    objectName: "sectionConversations"
                    width: (parent.width - 4) / 2
                    label: "Hội thoại khách hàng"
                    selected: shellCore.inboxSection === 0
                    onClicked: shellCore.selectInboxSection(0)
                }
                InboxSectionTab {
                    objectName: "sectionLeads"
                    width: (parent.width - 4) / 2
                    label: "Lead"
                    selected: shellCore.inboxSection === 1
                    count: shellCore.newLeads
                    onClicked: shellCore.selectInboxSection(1)
                }
            }
        }
    }

    Shortcut { sequence: "Ctrl+1"; enabled: shellCore.desktop; onActivated: shellCore.shortcutSelectPage(0) }
    Shortcut { sequence: "Ctrl+2"; enabled: shellCore.desktop; onActivated: shellCore.shortcutSelectPage(1) }
    Shortcut { sequence: "Ctrl+3"; enabled: shellCore.desktop; onActivated: shellCore.shortcutSelectPage(2) }
    Shortcut { sequence: "Ctrl+4"; enabled: shellCore.desktop; onActivated: shellCore.shortcutSelectPage(3) }
    Shortcut { sequence: "Ctrl+5"; enabled: shellCore.desktop; onActivated: shellCore.shortcutSelectPage(4) }
    Shortcut { sequence: "F5"; enabled: shellCore.desktop; onActivated: shellCore.shortcutRefresh() }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: rail
            objectName: "shellRail"
            visible: shellCore.desktop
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
                    enabled: shellCore.railToggleIsEnabled
                    Accessible.name: shell.railExtended ? "Thu gọn menu" : "Mở rộng menu"
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    onClicked: shellCore.toggleMenu(shell.width)
                    AppIcon {
                        anchors.centerIn: parent
                        iconName: shell.railExtended ? "menu_open" : "menu"
                        color: AppTheme.onSurfaceVariant
                        opacity: parent.enabled ? 1 : 0.38
                    }
                }

                RailDestination {
                    objectName: "destination0"; Layout.fillWidth: true
                    label: "Tổng quan"; iconName: "dashboard"; extended: shell.railExtended
                    selected: shellCore.selectedPage === 0; onClicked: shellCore.selectPage(0)
                }
                RailDestination {
                    objectName: "destination1"; Layout.fillWidth: true
                    label: "Inbox"; iconName: "forum"; extended: shell.railExtended; badge: shellCore.unreadCount
                    selected: shellCore.selectedPage === 1; onClicked: shellCore.selectPage(1)
                }
                RailDestination {
                    objectName: "destination2"; Layout.fillWidth: true
                    label: "Nội bộ"; iconName: "groups"; extended: shell.railExtended
                    selected: shellCore.selectedPage === 2; onClicked: shellCore.selectPage(2)
                }
                RailDestination {
                    objectName: "destination3"; Layout.fillWidth: true
                    label: "Chấm công"; iconName: "schedule"; extended: shell.railExtended
                    selected: shellCore.selectedPage === 3; onClicked: shellCore.selectPage(3)
                }
                RailDestination {
                    objectName: "destination4"; Layout.fillWidth: true
                    label: "Quản lý"; iconName: "grid"; extended: shell.railExtended
                    selected: shellCore.selectedPage === 4; onClicked: shellCore.selectPage(4)
                }

                Item { Layout.fillHeight: true }

                ToolButton {
                    objectName: "railUpdate"
                    Layout.leftMargin: 16
                    Accessible.name: "Kiểm tra cập nhật Windows"
                    ToolTip.visible: hovered
                    ToolTip.text: "Kiểm tra cập nhật Windows"
                    onClicked: shellCore.checkDesktopUpdate()
                    AppIcon { anchors.centerIn: parent; iconName: "system_update"; color: AppTheme.onSurfaceVariant }
                }
            }
        }

        Rectangle {
            visible: shellCore.desktop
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
                visible: !shellCore.online
                Layout.fillWidth: true
                implicitHeight: 36
                color: AppTheme.errorContainer
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    spacing: 8
                    AppIcon { iconName: "cloud_off"; size: 18; color: AppTheme.onErrorContainer; anchors.verticalCenter: parent.verticalCenter }
                    PlainLabel {
                        objectName: "offlineText"
                        text: shellCore.offlineText
                        color: AppTheme.onErrorContainer
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            StackLayout {
                objectName: "shellPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: shellCore.selectedPage

                DashboardScreen {
                    container: shell.container
                    actions: actionsRow
                    active: shellCore.selectedPage === 0
                    onOpenAttendance: shellCore.selectPage(3)
                    onOpenManagement: shellCore.selectPage(4)
                }

                // Pages 1 and 2 are made in the background once the first frame has been
                // presented (or when one is opened first), while page 0 is shown: that frame
                // waits for neither, and a switch to them is still quick. Every page but the
                // inbox comes from its own file, so the first frame loads none of that code.
                Loader {
                    id: inboxLoader
                    objectName: "inboxPage"
                    asynchronous: true
                    active: shellCore.firstFramePresented || shellCore.selectedPage === 1
                    property string key: shellCore.crmKey
                    onKeyChanged: if (shellCore.inboxContent === AppShellState.BranchCrm) {
                        active = false
                        active = Qt.binding(() => shellCore.firstFramePresented || shellCore.selectedPage === 1)
                    }
                    sourceComponent: shellCore.inboxContent === AppShellState.BranchCrm ? crmPage
                                   : shellCore.inboxContent === AppShellState.Inbox ? inboxPage : lockedInbox
                }

                DeferredLoader {
                    objectName: "internalPage"
                    asynchronous: true
                    active: shellCore.firstFramePresented || shellCore.selectedPage === 2
                    page: Qt.resolvedUrl("ShellInternalPage.qml")
                    pageProperties: ({ shellCore: shellCore, container: shell.container, actions: actionsRow })
                }

                DeferredLoader {
                    objectName: "attendancePage"
                    active: shellCore.attendanceBuilt
                    page: Qt.resolvedUrl("ShellAttendancePage.qml")
                    pageProperties: ({ shellCore: shellCore, container: shell.container, actions: actionsRow })
                }

                DeferredLoader {
                    objectName: "managementPage"
                    property string key: shellCore.sessionKey
                    onKeyChanged: { active = false; active = Qt.binding(() => shellCore.managementBuilt && key !== "") }
                    active: shellCore.managementBuilt && key !== ""
                    page: Qt.resolvedUrl("ShellManagementPage.qml")
                    pageProperties: ({ shellCore: shellCore, container: shell.container, actions: actionsRow })
                }
            }

            TabBar {
                id: bottomBar
                objectName: "bottomBar"
                visible: !shellCore.desktop
                Layout.fillWidth: true
                currentIndex: shellCore.selectedPage
                TabButton { text: "Tổng quan"; onClicked: shellCore.selectPage(0) }
                TabButton { text: "Inbox"; onClicked: shellCore.selectPage(1) }
                TabButton { text: "Nội bộ"; onClicked: shellCore.selectPage(2) }
                TabButton { text: "Chấm công"; onClicked: shellCore.selectPage(3) }
                TabButton { text: "Quản lý"; onClicked: shellCore.selectPage(4) }
            }
        }
    }

    Component {
        id: crmPage
        BranchCrmScreen {
            container: shell.container
            scope: shellCore.crmScope
            section: shellCore.inboxSection === 1 ? "vudar" : "inbox"
            active: shellCore.selectedPage === 1
            header: inboxHeader
            actions: actionsRow
        }
    }

    Component {
        id: inboxPage
        Item {
            readonly property real snackBarInset: conversations.visible ? conversations.snackBarInset : 0
            InboxScreen {
                id: conversations
                anchors.fill: parent
                visible: shellCore.inboxSection === 0
                container: shell.container
                actions: actionsRow
                header: inboxHeader
                isVisible: function () { return shellCore.conversationListVisible() }
            }
            VudarScreen {
                anchors.fill: parent
                visible: shellCore.inboxSection === 1
                container: shell.container
                actions: actionsRow
                header: inboxHeader
                phoneFilter: "all"
                createdToday: false
                isSelected: function () { return shellCore.leadListVisible() }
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
}
