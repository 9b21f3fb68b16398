import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Shell
import Vudar.Dashboard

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
        + (shellCore.selectedPage === 1 && inboxLoader.item ? inboxLoader.item.snackBarInset : 0)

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
                // waits for neither, and a switch to them is still quick. Each page comes from
                // its own file, so that the first frame loads no code of the hidden ones.
                DeferredLoader {
                    id: inboxLoader
                    objectName: "inboxPage"
                    asynchronous: true
                    active: shellCore.firstFramePresented || shellCore.selectedPage === 1
                    page: Qt.resolvedUrl("ShellInboxPage.qml")
                    pageProperties: ({ shellCore: shellCore, container: shell.container, actions: actionsRow })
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

            // The phone's bar; the desktop never makes it.
            Loader {
                id: bottomBar
                active: !shellCore.desktop
                visible: active
                Layout.fillWidth: true
                sourceComponent: TabBar {
                    objectName: "bottomBar"
                    currentIndex: shellCore.selectedPage
                    TabButton { text: "Tổng quan"; onClicked: shellCore.selectPage(0) }
                    TabButton { text: "Inbox"; onClicked: shellCore.selectPage(1) }
                    TabButton { text: "Nội bộ"; onClicked: shellCore.selectPage(2) }
                    TabButton { text: "Chấm công"; onClicked: shellCore.selectPage(3) }
                    TabButton { text: "Quản lý"; onClicked: shellCore.selectPage(4) }
                }
            }
        }
    }
}
