import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// Shows its content only while the session it was opened for is still the signed-in owner and
// the right holds; otherwise a locked panel.
Item {
    id: gate
    required property ContainerHandle container
    required property var session
    // The task sheet's InternalTaskContext, when it has one.
    property var context: null
    default property alias content: holder.data
    readonly property bool shown: gateState.shown
    // The height the content asks for while it is shown.
    property real contentHeight: 320

    implicitHeight: gateState.shown ? contentHeight : 160
    implicitWidth: 360

    InternalOwnerGateState {
        id: gateState
        container: gate.container
        session: gate.session
        context: gate.context
    }
    Item {
        id: holder
        anchors.fill: parent
        visible: gateState.shown
    }
    EmptyPanel {
        objectName: "internalOwnerLocked"
        anchors.fill: parent
        visible: !gateState.shown
        icon: "lock"
        message: "Phiên đăng nhập đã thay đổi."
    }
}
