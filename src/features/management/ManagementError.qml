import QtQuick
import Vudar.Widgets
import Vudar.Management

// A failed management load: a refusal is a lock without a retry, anything else while offline
// reads as the offline notice.
Item {
    id: view
    objectName: "managementError"
    property var error
    property bool offline: false
    property var retry: null

    readonly property bool locked: ManagementViews.errorLocked(error)

    EmptyPanel {
        objectName: "managementErrorLocked"
        anchors.fill: parent
        visible: view.locked
        icon: "lock"
        message: ManagementViews.lockedMessage()
    }
    ErrorPanel {
        objectName: "managementErrorPanel"
        anchors.fill: parent
        visible: !view.locked
        error: ManagementViews.shownError(view.error, view.offline)
        retry: view.retry
    }
}
