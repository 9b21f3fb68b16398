import QtQuick
import Vudar.Widgets
import Vudar.Management

// A failed worker load: a refusal (401, 403, 404) is a lock without a retry, anything else the
// common error panel with its retry.
Item {
    id: view
    objectName: "workerLoadError"
    property bool locked: false
    property var error
    property var retry: null

    EmptyPanel {
        objectName: "workerLoadLocked"
        anchors.fill: parent
        visible: view.locked
        icon: "lock"
        message: ManagementViews.lockedMessage()
    }
    ErrorPanel {
        objectName: "workerLoadFailed"
        anchors.fill: parent
        visible: !view.locked
        error: view.error
        retry: view.retry
    }
}
