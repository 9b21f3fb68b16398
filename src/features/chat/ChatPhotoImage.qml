import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Chat

// One photo of a conversation: a thumbnail that covers its box, or the full-size photo contained
// in it. Loading shows a spinner; a photo that cannot be shown reads "Ảnh chưa tải được" as a
// thumbnail and offers "Tải lại ảnh" at full size.
Item {
    id: photo
    property var container: null
    property string path
    property bool staged: false
    property bool thumbnail: true
    // Where the bytes come from instead of the session's media (the branch CRM's own reads): an
    // object with an image `source` and a `status` that reads "unavailable" when it has none.
    property QtObject bytesProvider: null
    // An internal room's viewer: the photo is read for that viewer alone and again on each realtime
    // event of the internal rooms.
    property QtObject liveView: null
    // The colour of the unavailable text on the thumbnail's bubble.
    property color textColor: AppTheme.onSurface
    // "loading", "ready" or "failed".
    readonly property string status: image.status === Image.Ready ? "ready"
                                   : image.status === Image.Error || unavailable ? "failed"
                                   : "loading"
    readonly property bool unavailable: bytesProvider ? bytesProvider.status === "unavailable"
                                                      : image.source.toString() === "" && path !== ""
    readonly property url shownSource: bytesProvider ? bytesProvider.source : photoSource.source

    function reload() {
        image.source = ""
        image.source = Qt.binding(() => photo.shownSource)
    }

    ChatPhotoSource {
        id: photoSource
        container: photo.container
        path: photo.bytesProvider ? "" : photo.path
        staged: photo.staged
        thumbnail: photo.thumbnail
        liveView: photo.liveView
        devicePixelRatio: Screen.devicePixelRatio
        screenWidth: Screen.width
    }

    Image {
        id: image
        objectName: "chatPhoto"
        anchors.fill: parent
        source: photo.shownSource
        sourceSize.width: photoSource.requestWidth
        fillMode: photo.thumbnail ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        asynchronous: true
        // The provider keeps its own cache per sign-in; Qt's would outlive the session.
        cache: false
        clip: photo.thumbnail
        smooth: true
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: photo.status === "loading"
        visible: running
        width: 28
        height: 28
    }
    Column {
        anchors.centerIn: parent
        visible: photo.thumbnail && photo.status === "failed"
        spacing: 4
        AppIcon { anchors.horizontalCenter: parent.horizontalCenter; iconName: "image"; size: 22; color: photo.textColor }
        PlainLabel { text: "Ảnh chưa tải được"; color: photo.textColor; font.pixelSize: 11 }
    }
    Button {
        objectName: "photoReload"
        anchors.centerIn: parent
        visible: !photo.thumbnail && photo.status === "failed"
        text: "Tải lại ảnh"
        Accessible.name: text
        onClicked: photo.reload()
    }
}
