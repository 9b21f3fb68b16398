import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// One branch message opened from a notification.
PlaceholderScreen {
    objectName: "branchInternalMessageDetail"
    required property ContainerHandle container
    // { branchId, messageId }
    property var target: null
    title: "Tin nhắn nội bộ"
    canGoBack: true
}
