import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Chat
import Vudar.Inbox

// The photos of a branch CRM conversation in the chat's viewer, each read for this opening of the
// viewer; closed for good once the scope is no longer the live one.
Item {
    id: viewer
    objectName: "branchPhotoViewer"
    required property ContainerHandle container
    required property var scope
    // [{ path, mimeType, staged }], each path once, in message order.
    required property var photos
    property int startIndex: 0

    BranchScopeWatch {
        id: watch
        container: viewer.container
        scope: viewer.scope
    }

    Rectangle { anchors.fill: parent; color: AppTheme.pageBackground; visible: !watch.current }
    EmptyPanel {
        objectName: "branchCrmClosed"
        anchors.fill: parent
        visible: !watch.current
        icon: "lock"
        message: "Quyền xem đã thay đổi. Hãy mở lại Inbox."
    }

    Loader {
        anchors.fill: parent
        active: watch.current
        sourceComponent: ChatPhotoViewer {
            container: viewer.container
            photos: viewer.photos
            initialIndex: viewer.startIndex
            imageBuilder: Component {
                ChatPhotoImage {
                    property var photo: ({})
                    thumbnail: false
                    textColor: "white"
                    path: photo.path ?? ""
                    bytesProvider: BranchPhotoSource {
                        container: viewer.container
                        scope: viewer.scope
                        path: photo.path ?? ""
                        mimeType: photo.mimeType ?? ""
                        view: viewer
                    }
                }
            }
        }
    }
}
