import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// The Internal tab for users of neither a branch room nor the branch chooser: the company room of
// the signed-in session, made afresh for each sign-in, or a locked page that says why not.
FocusScope {
    id: screen
    objectName: "internalScreen"
    required property ContainerHandle container
    property bool active: false
    property Component actions
    // An internal notification target to open ({ messageId, taskId, branchId }), or none.
    property var target: null
    signal targetHandled(var target)

    InternalScreenState {
        id: gate
        container: screen.container
        onRoomKeyChanged: {
            room.active = false
            room.active = gate.showRoom
        }
    }

    Loader {
        id: room
        objectName: "internalRoomLoader"
        anchors.fill: parent
        active: gate.showRoom
        sourceComponent: InternalRoom {
            container: screen.container
            active: screen.active
            actions: screen.actions
            target: screen.target
            onTargetHandled: (handled) => screen.targetHandled(handled)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !gate.showRoom
        InternalAppBar {
            Layout.fillWidth: true
            title: "Nội bộ"
            actions: screen.actions
        }
        EmptyPanel {
            objectName: "internalLocked"
            Layout.fillWidth: true
            Layout.fillHeight: true
            icon: "lock"
            message: gate.lockText
        }
    }
}
