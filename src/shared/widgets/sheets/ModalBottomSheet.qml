import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// A modal sheet rising from the bottom over a scrim. Its content comes from a Component or a url
// and fills the sheet's width. Tapping the scrim, dragging the sheet down or Escape ask for
// dismissal when that is allowed; whoever opened the sheet then calls close().
FocusScope {
    id: sheet
    objectName: "modalBottomSheet"
    anchors.fill: parent

    property var content
    property var contentProperties: ({})
    // Share of the available height; 0 sizes the sheet to its content, up to maxHeightFraction.
    property real heightFraction: 0
    property real maxHeightFraction: 0.9
    property bool dismissible: true
    property bool enableDrag: true
    property bool showDragHandle: true
    property real maxWidth: 640
    // Room taken at the bottom by an on-screen keyboard; the sheet sits above it.
    property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    // False while a page pushed later covers the sheet.
    property bool shown: true
    property string accessibleName: "Bảng tùy chọn"

    readonly property Item contentItem: d.item
    readonly property Item panel: panel
    readonly property bool opened: d.progress === 1 && !d.closing

    signal dismissRequested()
    signal closed()

    function dismiss() {
        if (dismissible && !d.closing)
            dismissRequested()
    }

    // Slides the sheet away, then emits closed().
    function close() {
        if (d.closing)
            return
        d.closing = true
        openAnimation.stop()
        closeAnimation.start()
    }

    visible: shown
    focus: true
    Keys.onEscapePressed: sheet.dismiss()

    Accessible.role: Accessible.Dialog
    Accessible.name: accessibleName

    QtObject {
        id: d
        property Item item: null
        property real progress: 0
        property real dragOffset: 0
        property bool closing: false
        readonly property real handleArea: sheet.showDragHandle ? 36 : 0
        readonly property real available: Math.max(0, sheet.height - sheet.keyboardInset)
        readonly property real panelHeight: sheet.heightFraction > 0
            ? available * Math.min(1, sheet.heightFraction)
            : Math.min(available * sheet.maxHeightFraction,
                       handleArea + (item ? item.implicitHeight : 0))
    }

    Component.onCompleted: {
        if (content) {
            const component = (typeof content === "object" && content.createObject !== undefined)
                ? content : Qt.createComponent(content)
            if (component.status === Component.Error)
                console.warn("ModalBottomSheet:", component.errorString())
            else
                d.item = component.createObject(body, contentProperties || {})
        }
        openAnimation.start()
    }

    Rectangle {
        id: scrim
        objectName: "sheetScrim"
        anchors.fill: parent
        color: AppTheme.scrim
        opacity: 0.32 * d.progress

        // Covers the panel too (so its drag can take over from here); only taps beside it dismiss.
        MouseArea {
            anchors.fill: parent
            onClicked: mouse => {
                const p = mapToItem(panel, mouse.x, mouse.y)
                if (!panel.contains(p))
                    sheet.dismiss()
            }
            Accessible.role: Accessible.Button
            Accessible.name: "Đóng"
            Accessible.onPressAction: sheet.dismiss()
        }
    }

    Item {
        id: panel
        objectName: "sheetPanel"
        // Only the sheet stops taking input while it slides away: the scrim goes on catching
        // presses, which would otherwise reach what lies beneath until the sheet is gone.
        enabled: !d.closing
        width: Math.min(sheet.width, sheet.maxWidth)
        height: d.panelHeight
        x: (sheet.width - width) / 2
        y: sheet.height - sheet.keyboardInset - height * d.progress + d.dragOffset

        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -radius
            radius: 28
            color: AppTheme.surface
        }

        Rectangle {
            id: handle
            objectName: "sheetDragHandle"
            visible: sheet.showDragHandle
            width: 32
            height: 4
            radius: 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            color: AppTheme.onSurfaceVariant
            opacity: 0.4
            Accessible.role: Accessible.Grip
            Accessible.name: "Kéo xuống để đóng"
        }

        Item {
            id: body
            objectName: "sheetBody"
            anchors.fill: parent
            anchors.topMargin: d.handleArea
            clip: true
            onWidthChanged: if (d.item) d.item.width = width
            onHeightChanged: if (d.item) d.item.height = height
            Connections {
                target: d
                function onItemChanged() {
                    if (d.item) {
                        d.item.width = body.width
                        d.item.height = body.height
                    }
                }
            }
        }

        DragHandler {
            id: drag
            target: null
            enabled: sheet.enableDrag && !d.closing
            xAxis.enabled: false
            onTranslationChanged: d.dragOffset = Math.max(0, translation.y)
            onActiveChanged: {
                if (active)
                    return
                const far = d.dragOffset > panel.height * 0.3
                const fast = centroid.velocity.y > 700
                if ((far || fast) && sheet.dismissible)
                    sheet.dismissRequested()
                else
                    settleAnimation.start()
            }
        }
    }

    NumberAnimation {
        id: openAnimation
        target: d
        property: "progress"
        to: 1
        duration: 250
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: closeAnimation
        target: d
        property: "progress"
        to: 0
        duration: 200
        easing.type: Easing.InCubic
        onFinished: sheet.closed()
    }

    NumberAnimation {
        id: settleAnimation
        target: d
        property: "dragOffset"
        to: 0
        duration: 150
        easing.type: Easing.OutCubic
    }
}
