import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// The photos of a conversation, one page each, zoomable from 1 to 4 times; swiping is locked
// while the current photo is zoomed in, so that dragging pans it.
Page {
    id: viewer
    objectName: "chatPhotoViewer"
    required property ContainerHandle container
    required property var photos
    property int initialIndex: 0
    property int selected: initialIndex
    property bool zoomed: false

    background: Rectangle { color: "black" }
    Keys.onLeftPressed: previous()
    Keys.onRightPressed: next()
    Keys.onEscapePressed: Route.pop()

    function previous() { if (selected > 0) pages.currentIndex = selected - 1 }
    function next() { if (selected < photos.length - 1) pages.currentIndex = selected + 1 }

    header: ToolBar {
        background: Rectangle { color: "black" }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "viewerBack"
                text: "‹"
                font.pixelSize: 22
                Material.foreground: "white"
                Accessible.name: "Quay lại"
                onClicked: Route.pop()
            }
            Label {
                objectName: "viewerTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                text: "Ảnh " + (viewer.selected + 1) + "/" + viewer.photos.length
            }
            ToolButton {
                objectName: "viewerPrevious"
                visible: viewer.photos.length > 1
                enabled: viewer.selected > 0
                text: "‹"
                Material.foreground: "white"
                Accessible.name: "Ảnh trước"
                onClicked: viewer.previous()
            }
            ToolButton {
                objectName: "viewerNext"
                visible: viewer.photos.length > 1
                enabled: viewer.selected < viewer.photos.length - 1
                text: "›"
                Material.foreground: "white"
                Accessible.name: "Ảnh tiếp theo"
                onClicked: viewer.next()
            }
        }
    }

    ListView {
        id: pages
        objectName: "viewerPages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 200
        interactive: !viewer.zoomed
        currentIndex: viewer.initialIndex
        model: viewer.photos
        clip: true
        onCurrentIndexChanged: {
            viewer.selected = currentIndex
            viewer.zoomed = false
        }
        delegate: Flickable {
            id: zoom
            required property var modelData
            required property int index
            readonly property bool selected: ListView.isCurrentItem
            property real scale_: 1
            // A delegate still incubating when the viewer closes has no view any more.
            width: ListView.view ? ListView.view.width : 0
            height: ListView.view ? ListView.view.height : 0
            contentWidth: width * scale_
            contentHeight: height * scale_
            interactive: scale_ > 1.01
            clip: true
            onSelectedChanged: if (!selected) { scale_ = 1; contentX = 0; contentY = 0 }
            function setScale(s) {
                scale_ = Math.max(1, Math.min(4, s))
                if (index === viewer.selected && (scale_ > 1.01) !== viewer.zoomed)
                    viewer.zoomed = scale_ > 1.01
            }
            ChatPhotoImage {
                objectName: "viewerPhoto:" + zoom.index
                width: zoom.contentWidth
                height: zoom.contentHeight
                container: viewer.container
                path: zoom.modelData.path
                staged: zoom.modelData.staged
                thumbnail: false
                textColor: "white"
            }
            PinchHandler {
                target: null
                onActiveScaleChanged: zoom.setScale(activeScale)
            }
            WheelHandler {
                acceptedModifiers: Qt.ControlModifier
                onWheel: (event) => zoom.setScale(zoom.scale_ * (event.angleDelta.y > 0 ? 1.25 : 0.8))
            }
            TapHandler { onDoubleTapped: zoom.setScale(zoom.scale_ > 1.01 ? 1 : 2) }
        }
    }
}
