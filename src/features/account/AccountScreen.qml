import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Notifications
import Vudar.Account

// The account page, pushed by the shell with its bell; with devicesOnly, its device list.
Page {
    id: page
    objectName: devicesOnly ? "devicesScreen" : "accountScreen"

    required property ContainerHandle container
    // The bell of the shell, shown in the app bar.
    property Component notificationsAction
    property bool devicesOnly: false
    // The sign-in whose devices a device list shows (set by the page that opens it).
    property string deviceOwner
    readonly property alias state: account

    AccountScreenState {
        id: account
        container: page.container
        devicesOnly: page.devicesOnly
        deviceOwner: page.deviceOwner
    }

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        title: page.devicesOnly ? "Thiết bị đang đăng nhập" : "Tài khoản"
        titleObjectName: "accountTitle"
        backObjectName: "accountBack"
        titleWeight: page.devicesOnly ? FontWeights.medium : FontWeights.bold
        Loader {
            objectName: "accountActions"
            visible: !page.devicesOnly && status === Loader.Ready
            sourceComponent: page.devicesOnly ? null : page.notificationsAction
        }
    }

    background: Rectangle { color: AppTheme.pageBackground }

    Loader {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        // The device list reads best at the width of the account page's cards.
        width: page.devicesOnly ? Math.min(parent.width, 752) : parent.width
        sourceComponent: page.devicesOnly ? devicesForm : accountForm
    }

    Component {
        id: accountForm

        Flickable {
            id: flick
            objectName: "accountList"
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: (flick.width - width) / 2
                y: 16
                width: Math.min(flick.width - 32, 720)
                spacing: 12

                AccountCard {
                    objectName: "legacyNotice"
                    visible: account.legacyNotice
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "Dữ liệu và tin chờ từ phiên bản cũ vẫn được giữ nguyên trên thiết bị. Tin cũ chưa được tự gửi sang tài khoản hoặc hệ thống khác."
                        color: AppTheme.onSurface
                    }
                }

                AccountCard {
                    AccountRow {
                        objectName: "profileRow"
                        iconName: "dashboard"
                        title: account.profileLabel
                        subtitle: account.profileAddress
                    }
                }

                AccountCard {
                    objectName: "identityCard"
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        RemoteAvatar {
                            avatarUrl: account.avatarUrl !== "" ? account.avatarUrl : null
                            name: account.userName !== "" ? account.userName : "?"
                            radius: 28
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "userName"
                                Layout.fillWidth: true
                                text: account.userName
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 20
                                font.weight: FontWeights.bold
                                color: AppTheme.onSurface
                            }
                            Label {
                                objectName: "userEmail"
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: account.userEmail
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: AppTheme.onSurfaceVariant
                            }
                            Label {
                                objectName: "userRole"
                                Layout.fillWidth: true
                                text: account.roleLabel
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: AppTheme.primary
                            }
                        }
                    }
                }

                // A new card for each sign-in and pair of flags.
                Loader {
                    id: pushCard
                    objectName: "pushCardHost"
                    readonly property string key: account.pushCardKey
                    Layout.fillWidth: true
                    visible: active
                    active: account.pushCardVisible
                    onKeyChanged: if (active) { active = false; active = Qt.binding(() => account.pushCardVisible) }
                    sourceComponent: PushNotificationCard {
                        container: page.container
                        attendancePush: account.pushAttendance
                        taskPush: account.pushTask
                    }
                }

                PresenceCard {
                    visible: page.state.presenceVisible
                    account: page.state
                }

                AccountCard {
                    objectName: "sessionsCard"
                    AccountRow {
                        objectName: "sessionsHeading"
                        iconName: "devices"
                        title: "Thiết bị đang đăng nhập"
                        titleBold: true
                        subtitle: account.sessionsSubtitle
                        trailing: Component {
                            Button {
                                objectName: "showAllDevices"
                                flat: true
                                text: "Xem tất cả"
                                font.capitalization: Font.MixedCase
                                Accessible.name: text
                                onClicked: account.openDevices()
                            }
                        }
                    }
                    DeviceRow {
                        objectName: "currentDevice"
                        Layout.fillWidth: true
                        visible: account.hasCurrentDevice
                        deviceName: account.currentDeviceName
                        lastSeen: account.currentLastSeen
                        current: true
                    }
                    AccountRow {
                        objectName: "signOutThisDevice"
                        iconName: "logout"
                        iconColor: AppTheme.error
                        title: "Đăng xuất thiết bị này"
                        tappable: !account.signingOut
                        enabled: !account.signingOut
                        trailing: account.signingOut ? signingOutMark : null
                        onClicked: account.signOut()
                        Component {
                            id: signingOutMark
                            BusyIndicator {
                                objectName: "signingOut"
                                implicitWidth: 24
                                implicitHeight: 24
                                running: true
                            }
                        }
                    }
                }

                AccountCard {
                    objectName: "linksCard"
                    AccountRow {
                        objectName: "privacyLink"
                        iconName: "privacy"
                        title: "Chính sách bảo mật"
                        tappable: true
                        trailing: Component { AppIcon { iconName: "open_in_new"; size: 18; color: AppTheme.onSurfaceVariant } }
                        onClicked: account.openPrivacy()
                    }
                    AccountRow {
                        objectName: "accountDeletionLink"
                        visible: account.accountDeletionVisible
                        iconName: "person_remove"
                        title: "Yêu cầu xóa tài khoản"
                        tappable: true
                        trailing: Component { AppIcon { iconName: "open_in_new"; size: 18; color: AppTheme.onSurfaceVariant } }
                        onClicked: account.openAccountDeletion()
                    }
                }

                PlainLabel {
                    objectName: "versionText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: account.versionText
                    color: AppTheme.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
        }
    }

    Component {
        id: devicesForm

        ListView {
            id: list
            objectName: "devicesList"
            // Another sign-in sees nothing of these devices.
            model: account.ownerSignedIn ? account.sessions : null
            visible: account.ownerSignedIn
            reuseItems: true
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (contentY < originY - 72 && !account.revoking) account.reloadSessions()
            ScrollBar.vertical: ScrollBar {}

            header: ColumnLayout {
                width: list.width
                spacing: 0
                ProgressBar {
                    objectName: "devicesLoading"
                    Layout.fillWidth: true
                    visible: account.sessionsLoading
                    indeterminate: true
                }
                AccountRow {
                    objectName: "devicesFailed"
                    visible: account.sessionsFailed && !account.sessionsLoading
                    iconName: "cloud_off"
                    title: "Chưa tải được danh sách phiên"
                    trailing: Component {
                        Button {
                            objectName: "devicesRetry"
                            flat: true
                            text: "Thử lại"
                            font.capitalization: Font.MixedCase
                            Accessible.name: text
                            onClicked: account.reloadSessions()
                        }
                    }
                }
                Label {
                    objectName: "devicesEmpty"
                    Layout.margins: 16
                    visible: !account.sessionsLoading && !account.sessionsFailed && list.count === 0
                    text: "Chưa có thông tin thiết bị."
                    color: AppTheme.onSurfaceVariant
                }
            }

            delegate: DeviceRow {
                required property int index
                required property string sessionId
                required deviceName
                required lastSeen
                required current
                required revoking
                objectName: "device_" + index
                width: ListView.view.width
                visible: !account.sessionsFailed
                height: visible ? implicitHeight : 0
                busy: account.revoking
                onRevoke: account.revokeAt(index)
            }

            footer: AccountRow {
                objectName: "revokeOthers"
                width: list.width
                visible: account.canRevokeOthers && !account.sessionsFailed
                enabled: !account.revoking
                iconName: "phonelink_erase"
                iconColor: AppTheme.error
                title: "Đăng xuất các thiết bị khác"
                tappable: true
                onClicked: account.revokeOthers()
            }
        }
    }
}
