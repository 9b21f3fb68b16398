import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The account page, until the account section is in this version.
PlaceholderScreen {
    objectName: "accountScreen"
    required property ContainerHandle container
    // The bell of the shell, shown in the app bar.
    property Component notificationsAction
    // Only the device list.
    property bool devicesOnly: false
    title: "Tài khoản"
    canGoBack: true
    actions: notificationsAction
}
