import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The day's photos full screen, one page each, zoomable up to four times.
Page {
    id: gallery
    objectName: "attendancePhotoGallery"

    required property ContainerHandle container
    // AttendancePhotoRef values, and their slots in the same order.
    required property var photos
    required property var photoSlots
    required property int initialIndex

    Keys.onEscapePressed: Route.pop()

    header: ToolBar {
        Material.background: AppTheme.appBarBackground
        Material.foreground: AppTheme.appBarForeground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "attendanceGalleryBack"
                icon.source: AppIcons.source("close")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Đóng"
                onClicked: Route.pop()
            }
            PlainLabel {
                objectName: "attendanceGalleryTitle"
                Layout.fillWidth: true
                text: gallery.photoSlots[pages.currentIndex] === "checkin" ? "Ảnh lúc đến" : "Ảnh lúc về"
                font.pixelSize: 20
                font.weight: FontWeights.medium
                color: AppTheme.appBarForeground
            }
        }
    }

    background: Rectangle { color: "#101010" }

    ListView {
        id: pages
        objectName: "attendanceGalleryPages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        interactive: true
        clip: true
        model: gallery.photos.length
        currentIndex: gallery.initialIndex
        Component.onCompleted: positionViewAtIndex(gallery.initialIndex, ListView.Beginning)

        delegate: Flickable {
            id: zoom
            required property int index
            // Not Item.scale: the picture grows inside the page, the page keeps its size.
            property real zoomFactor: 1
            // The view is gone while a closing page resizes: no size then, rather than an error.
            width: ListView.view?.width ?? 0
            height: ListView.view?.height ?? 0
            contentWidth: width * zoomFactor
            contentHeight: height * zoomFactor
            interactive: zoomFactor > 1
            clip: true
            WheelHandler {
                acceptedModifiers: Qt.ControlModifier
                onWheel: event => zoom.zoomFactor = Math.max(1, Math.min(4, zoom.zoomFactor * (event.angleDelta.y > 0 ? 1.25 : 0.8)))
            }
            PinchHandler {
                target: null
                onActiveScaleChanged: zoom.zoomFactor = Math.max(1, Math.min(4, activeScale))
            }
            TapHandler {
                onDoubleTapped: zoom.zoomFactor = zoom.zoomFactor > 1 ? 1 : 2
            }
            AttendancePhotoView {
                id: photo
                width: zoom.contentWidth
                height: zoom.contentHeight
                container: gallery.container
                photo: gallery.photos[zoom.index]
                thumbnail: false
            }
            BusyIndicator { anchors.centerIn: parent; visible: photo.loading; running: visible }
            PlainLabel {
                anchors.centerIn: parent
                visible: !photo.loading && !photo.shown
                text: "Chưa có ảnh xác minh"
                color: "#ffffff"
            }
        }
    }
}
