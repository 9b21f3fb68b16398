import QtQuick
import QtQuick.Controls

// The reversed chat list: row 0 is the newest message and sits at the bottom. Delegates that
// count for read receipts set `receiptId` (and `receiptItem`, their bubble); the geometry is read
// from the laid-out delegates by ChatListGeometry. `settled` fires at the end of every scroll.
ListView {
    id: list
    signal settled()

    verticalLayoutDirection: ListView.BottomToTop
    reuseItems: true
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 600
    ScrollBar.vertical: ScrollBar {}
    // Stays on the newest message while the user is there, as rows arrive or grow.
    property bool followLatest: true

    onMovementEnded: {
        followLatest = count === 0 || indexAt(width / 2, contentY + height - 2) <= 0
        list.settled()
    }
    onContentHeightChanged: {
        if (followLatest && !moving)
            Qt.callLater(list.toLatest)
        list.settled()
    }
    onCountChanged: if (followLatest && !moving) Qt.callLater(list.toLatest)
    // A list covered by another page does not lay out; it comes back to the newest message.
    onVisibleChanged: if (visible && followLatest) Qt.callLater(list.toLatest)

    function toLatest() {
        if (count > 0 && followLatest && !moving)
            positionViewAtBeginning()
    }
    // A banner above the list takes its height from the top: the newest message stays in view.
    onHeightChanged: {
        if (followLatest && !moving)
            Qt.callLater(list.toLatest)
        list.settled()
    }

    function scrollToLatest() {
        followLatest = true
        toLatest()
    }
}
