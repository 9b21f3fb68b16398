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
    // Whatever moves the newest message (rows arriving or growing, a banner taking height from
    // the top, a page that covered the list and did not let it lay out) brings it back into view.
    onContentHeightChanged: {
        Qt.callLater(list.toLatest)
        list.settled()
    }
    onHeightChanged: {
        Qt.callLater(list.toLatest)
        list.settled()
    }
    onCountChanged: Qt.callLater(list.toLatest)
    onVisibleChanged: if (visible) Qt.callLater(list.toLatest)

    // Only while the user is at the newest message and not scrolling.
    function toLatest() {
        if (count > 0 && followLatest && !moving)
            positionViewAtBeginning()
    }

    function scrollToLatest() {
        followLatest = true
        toLatest()
    }
}
