import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The company internal room, until the internal rooms are in this version.
PlaceholderScreen {
    id: screen
    objectName: "internalScreen"
    required property ContainerHandle container
    property bool active: false
    // An internal notification target to open ({ messageId, taskId, branchId }), or none.
    property var target: null
    signal targetHandled(var target)
    title: "Nội bộ"
}
