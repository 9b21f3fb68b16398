import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// The photos of a branch CRM conversation, one at a time, each read for this opening of the
// viewer; closed for good once the scope is no longer the live one.
Page {
    id: viewer
    objectName: "branchPhotoViewer"
    required property ContainerHandle container
    required property var scope
    required property var photos
    property int startIndex: 0

    background: Rectangle { color: "black" }

    BranchScopeWatch {
        id: watch
        container: viewer.container
        scope: viewer.scope
    }

    header: Rectangle {
        implicitHeight: 56
        color: "black"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            ToolButton {
                text: "‹"
                font.pixelSize: 24
                palette.buttonText: "white"
                Accessible.name: "Quay lại"
                onClicked: viewer.Route.pop()
            }
            Label {
                Layout.fillWidth: true
                color: "white"
                text: watch.current ? (pages.currentIndex + 1) + "/" + pages.count : ""
            }
        }
    }

    EmptyPanel {
        anchors.fill: parent
        visible: !watch.current
        icon: "lock"
        message: "Quyền xem đã thay đổi. Hãy mở lại Inbox."
    }

    ListView {
        id: pages
        objectName: "branchPhotoPages"
        anchors.fill: parent
        visible: watch.current
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        clip: true
        model: watch.current ? viewer.photos : null
        Component.onCompleted: positionViewAtIndex(viewer.startIndex, ListView.Beginning)
        delegate: Item {
            required property string path
            required property string mimeType
            width: pages.width
            height: pages.height
            BranchPhotoSource {
                id: photo
                container: viewer.container
                scope: viewer.scope
                path: parent.path
                mimeType: parent.mimeType
                view: viewer
            }
            Image {
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                source: photo.source
            }
            Label {
                anchors.centerIn: parent
                visible: photo.status !== "ready"
                color: "white"
                text: photo.status === "loading" ? "…" : "Ảnh không khả dụng"
            }
        }
    }
}
