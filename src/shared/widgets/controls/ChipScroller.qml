import QtQuick
import Vudar.Widgets

// Holds a horizontal row of chips in a flickable: the mouse wheel scrolls it sideways, and a
// fade with an arrow at either end shows that more chips lie that way.
//
//     ChipScroller {
//         view: chips
//         ListView { id: chips; anchors.fill: parent; orientation: ListView.Horizontal … }
//     }
Item {
    id: scroller

    required property Flickable view
    // The colour under the chips, which the fades blend into.
    property color fadeColor: AppTheme.pageBackground
    default property alias content: holder.data

    readonly property real start: view ? view.originX - view.leftMargin : 0
    readonly property real end: view ? Math.max(start, view.originX + view.contentWidth + view.rightMargin - view.width) : 0
    readonly property bool moreBefore: view !== null && view.contentX > start + 1
    readonly property bool moreAfter: view !== null && view.contentX < end - 1

    Item {
        id: holder
        anchors.fill: parent
    }

    // Takes only the wheel: presses reach the chips below.
    MouseArea {
        objectName: "chipWheel"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const pixels = wheel.pixelDelta.x !== 0 ? wheel.pixelDelta.x : wheel.pixelDelta.y
            const steps = wheel.angleDelta.x !== 0 ? wheel.angleDelta.x : wheel.angleDelta.y
            const by = pixels !== 0 ? pixels : steps / 120 * 60
            if (by === 0 || scroller.end <= scroller.start) {
                wheel.accepted = false
                return
            }
            scroller.view.contentX = Math.max(scroller.start, Math.min(scroller.end, scroller.view.contentX - by))
        }
    }

    component EdgeFade: Rectangle {
        property bool atEnd
        width: 36
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(scroller.fadeColor.r, scroller.fadeColor.g, scroller.fadeColor.b, atEnd ? 0 : 1) }
            GradientStop { position: 1; color: Qt.rgba(scroller.fadeColor.r, scroller.fadeColor.g, scroller.fadeColor.b, atEnd ? 1 : 0) }
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            x: parent.atEnd ? parent.width - width - 2 : 2
            size: 18
            iconName: parent.atEnd ? "chevron_right" : "chevron_left"
            color: AppTheme.onSurfaceVariant
        }
    }
    EdgeFade {
        objectName: "chipsBefore"
        visible: scroller.moreBefore
        atEnd: false
    }
    EdgeFade {
        objectName: "chipsAfter"
        x: scroller.width - width
        visible: scroller.moreAfter
        atEnd: true
    }
}
