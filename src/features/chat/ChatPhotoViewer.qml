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
    // Makes a page's photo (given the photo as `photo`); none: the session's own photo.
    property Component imageBuilder: null
    // Internal room photos: each read for this viewer alone and again after realtime events.
    property bool followRoomUpdates: false
    // Tells this viewer's copies of the photos apart from any other view's.
    readonly property QtObject liveView: QtObject {}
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
            IconButton {
                id: back
                objectName: "viewerBack"
                icon.source: AppIcons.source("arrow_back")
                icon.color: "white"
                Accessible.name: "Quay lại"
                onClicked: Route.pop()
            }
            PlainLabel {
                objectName: "viewerTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                text: "Ảnh " + (viewer.selected + 1) + "/" + viewer.photos.length
            }
            // Keeps the title centred.
            Item { implicitWidth: back.implicitWidth }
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
            property real pinchStart: 1
            // The viewer's own size: the delegate may outlive its view while the viewer closes.
            width: viewer.availableWidth
            height: viewer.availableHeight
            contentWidth: width * scale_
            contentHeight: height * scale_
            interactive: scale_ > 1.01
            clip: true
            onSelectedChanged: if (!selected) { scale_ = 1; contentX = 0; contentY = 0 }
            // Scales to `s` keeping the photo's point under (x, y) of the view where it is.
            function zoomAt(s, x, y) {
                const before = scale_
                const after = Math.max(1, Math.min(4, s))
                const px = (contentX + x) / before
                const py = (contentY + y) / before
                scale_ = after
                contentX = Math.max(0, Math.min(contentWidth - width, px * after - x))
                contentY = Math.max(0, Math.min(contentHeight - height, py * after - y))
                if (index === viewer.selected && (scale_ > 1.01) !== viewer.zoomed)
                    viewer.zoomed = scale_ > 1.01
            }
            function zoomAtPoint(s, handler, position) {
                const at = zoom.mapFromItem(handler.parent, position.x, position.y)
                zoomAt(s, at.x, at.y)
            }
            Loader {
                objectName: "viewerBuiltPhoto:" + zoom.index
                width: zoom.contentWidth
                height: zoom.contentHeight
                active: viewer.imageBuilder !== null
                sourceComponent: viewer.imageBuilder
                onLoaded: item.photo = zoom.modelData
            }
            ChatPhotoImage {
                objectName: "viewerPhoto:" + zoom.index
                visible: viewer.imageBuilder === null
                width: zoom.contentWidth
                height: zoom.contentHeight
                container: viewer.imageBuilder === null ? viewer.container : null
                path: zoom.modelData.path
                staged: zoom.modelData.staged
                thumbnail: false
                liveView: viewer.followRoomUpdates ? viewer.liveView : null
                textColor: "white"
            }
            PinchHandler {
                id: pinch
                target: null
                onActiveChanged: if (active) zoom.pinchStart = zoom.scale_
                onActiveScaleChanged: zoom.zoomAtPoint(zoom.pinchStart * activeScale, pinch, pinch.centroid.position)
            }
            WheelHandler {
                id: wheel
                acceptedModifiers: Qt.ControlModifier
                onWheel: (event) => zoom.zoomAtPoint(zoom.scale_ * (event.angleDelta.y > 0 ? 1.25 : 0.8), wheel,
                                                     wheel.point.position)
            }
            TapHandler {
                id: tap
                onDoubleTapped: (point) => zoom.zoomAtPoint(zoom.scale_ > 1.01 ? 1 : 2, tap, point.position)
            }
        }
    }

    // Large arrows over the photo's sides, as a photo viewer has them.
    component PageArrow: RoundButton {
        property string iconName
        anchors.verticalCenter: pages.verticalCenter
        width: 56
        height: 56
        flat: false
        visible: viewer.photos.length > 1
        opacity: enabled ? 1 : 0.35
        Material.background: Qt.rgba(0, 0, 0, 0.55)
        Material.elevation: 0
        AppIcon { anchors.centerIn: parent; iconName: parent.iconName; size: 30; color: "white" }
    }
    PageArrow {
        objectName: "viewerPrevious"
        x: 16
        iconName: "chevron_left"
        enabled: viewer.selected > 0
        Accessible.name: "Ảnh trước"
        onClicked: viewer.previous()
    }
    PageArrow {
        objectName: "viewerNext"
        x: pages.width - width - 16
        iconName: "chevron_right"
        enabled: viewer.selected < viewer.photos.length - 1
        Accessible.name: "Ảnh tiếp theo"
        onClicked: viewer.next()
    }
}
