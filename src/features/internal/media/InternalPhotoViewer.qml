import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Chat
import Vudar.Internal

// The room's photos full screen, for the session they were opened for only.
Page {
    id: page
    objectName: "internalPhotoViewer"
    required property ContainerHandle container
    required property var photos
    required property var session
    property int initialIndex: 0
    background: Rectangle { color: "black" }

    InternalOwnerGate {
        anchors.fill: parent
        container: page.container
        session: page.session
        ChatPhotoViewer {
            anchors.fill: parent
            container: page.container
            photos: page.photos
            initialIndex: page.initialIndex
            followRoomUpdates: true
        }
    }
}
