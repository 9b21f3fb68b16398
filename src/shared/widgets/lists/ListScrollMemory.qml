import QtQuick

// Keeps a ListView's position per key (a query): while a key's rows are shown, where the list stands
// goes to `remember(key, row, offset)` (its rows may be gone by the time the key changes); a new
// key's position, from `recall(key)`, is taken back once its rows are there. Positions are rows, not
// content offsets: a list whose rows left and came back within one layout has moved its origin.
QtObject {
    id: memory
    required property ListView view
    required property string key
    required property var remember
    required property var recall

    property string shownKey: ""
    property bool pending: true
    // Rows laid out again right after a restore (their real heights, an origin found anew) may move
    // what was restored: for a moment it is placed again, a few times at most, unless the user moves
    // the list; what it passes through meanwhile is not remembered.
    property int settling: 0
    readonly property Timer settled: Timer {
        interval: 1000
        onTriggered: memory.settling = 0
    }

    onKeyChanged: {
        shownKey = key
        pending = true
        // The rows of a query still held come back without a change of count.
        Qt.callLater(apply)
    }

    readonly property Connections rows: Connections {
        target: memory.view
        function onCountChanged() {
            if (memory.pending && memory.view.count > 0)
                Qt.callLater(memory.apply)
        }
        function onContentYChanged() {
            if (!memory.pending && memory.view.count > 0)
                Qt.callLater(memory.save)
        }
        function onOriginYChanged() {
            if (memory.settling > 0)
                Qt.callLater(memory.place)
        }
        function onContentHeightChanged() {
            if (memory.settling > 0)
                Qt.callLater(memory.place)
        }
        function onMovementStarted() {
            memory.settling = 0
        }
    }

    function save() {
        if (pending || settling > 0 || view.count === 0)
            return
        let row = -1
        // The row under the top edge; past a spacing, the next one.
        for (let dy = 1; row < 0 && dy < 64; dy += 8)
            row = view.indexAt(view.width / 2, view.contentY + dy)
        const item = row >= 0 ? view.itemAtIndex(row) : null
        if (!item || (row === 0 && view.contentY <= item.y))
            remember(shownKey, -1, 0)
        else
            remember(shownKey, row, view.contentY - item.y)
    }

    // Once the rows are laid out: before that a position has nothing to stand on.
    function apply() {
        if (!pending)
            return
        // The count changes as the view lays its rows out: rows of the old key still counted may be
        // on their way out.
        view.forceLayout()
        if (view.count === 0)
            return
        pending = false
        settling = 6
        // A flick still running belongs to the rows that went.
        view.cancelFlick()
        place()
    }

    function place() {
        if (pending || view.count === 0)
            return
        if (settling > 0) {
            --settling
            settled.restart()
        }
        view.forceLayout()
        const at = recall(shownKey)
        if (at.row < 0 || at.row >= view.count) {
            view.positionViewAtBeginning()
            return
        }
        view.positionViewAtIndex(at.row, ListView.Beginning)
        const item = view.itemAtIndex(at.row)
        if (item)
            view.contentY = Math.min(item.y + at.offset, view.originY + Math.max(0, view.contentHeight - view.height))
    }
}
