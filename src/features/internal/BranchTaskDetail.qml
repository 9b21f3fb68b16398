import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// One branch task opened from a notification.
PlaceholderScreen {
    objectName: "branchTaskDetail"
    required property ContainerHandle container
    property var branchId
    property string taskId
    property string principal
    title: "Công việc"
    canGoBack: true
}
