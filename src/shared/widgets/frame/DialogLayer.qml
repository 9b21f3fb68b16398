import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// What the navigator host puts around a dialog route: a scrim and the dialog centred on it.
// The content is usually an AppDialog; tapping the scrim or Escape asks for dismissal.
FocusScope {
    id: layer
    objectName: "dialogLayer"
    anchors.fill: parent

    property var content
    property var contentProperties: ({})
    property bool dismissible: true
    property bool shown: true

    readonly property Item contentItem: d.item

    signal dismissRequested()
    signal closed()

    function dismiss() {
        if (dismissible && !d.closing)
            dismissRequested()
    }

    function close() {
        if (d.closing)
            return
        d.closing = true
        openAnimation.stop()
        closeAnimation.start()
    }

    visible: shown
    focus: true
    Keys.onEscapePressed: layer.dismiss()

    QtObject {
        id: d
        property Item item: null
        property real progress: 0
        property bool closing: false
    }

    Component.onCompleted: {
        if (content) {
            const component = (typeof content === "object" && content.createObject !== undefined)
                ? content : Qt.createComponent(content)
            if (component.status === Component.Error)
                console.warn("DialogLayer:", component.errorString())
            else
                d.item = component.createObject(holder, contentProperties || {})
        }
        if (d.item)
            d.item.focus = true
        openAnimation.start()
    }

    Rectangle {
        objectName: "dialogScrim"
        anchors.fill: parent
        color: AppTheme.scrim
        opacity: 0.32 * d.progress

        MouseArea {
            anchors.fill: parent
            onClicked: layer.dismiss()
            Accessible.role: Accessible.Button
            Accessible.name: "Đóng"
            Accessible.onPressAction: layer.dismiss()
        }
    }

    FocusScope {
        id: holder
        focus: true
        width: d.item ? d.item.width : 0
        height: d.item ? d.item.height : 0
        anchors.centerIn: parent
        // Only the dialog stops taking input while it closes: the scrim goes on catching
        // presses, which would otherwise reach what lies beneath until the layer is gone.
        enabled: !d.closing
        opacity: d.progress
        scale: 0.92 + 0.08 * d.progress

        // Presses inside the dialog never reach the scrim.
        MouseArea { anchors.fill: parent; z: -1 }
    }

    NumberAnimation {
        id: openAnimation
        target: d
        property: "progress"
        to: 1
        duration: 200
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: closeAnimation
        target: d
        property: "progress"
        to: 0
        duration: 150
        easing.type: Easing.InCubic
        onFinished: layer.closed()
    }
}
