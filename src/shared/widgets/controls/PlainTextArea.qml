import QtQuick
import QtQuick.Controls

// The multi-line text input: plain text only, and Tab / Shift+Tab move the focus on as in every
// other desktop field instead of typing a tab. With maximumLength above 0, what goes past it is
// cut where it was typed, so the cursor stays after the last character that fitted.
TextArea {
    id: area

    property int maximumLength: 0

    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap

    Keys.onTabPressed: event => area.moveFocus(event, !(event.modifiers & Qt.ShiftModifier))
    Keys.onBacktabPressed: event => area.moveFocus(event, false)

    function moveFocus(event, forward) {
        const next = area.nextItemInFocusChain(forward)
        if (next && next !== area)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }

    // Typing or pasting past the cap removes the excess just before the cursor (the characters
    // just entered); assigning a cut copy to `text` would put the cursor back at the start.
    onTextChanged: {
        if (maximumLength <= 0 || length <= maximumLength)
            return
        const excess = length - maximumLength
        let end = cursorPosition
        if (end < excess)
            end = length
        let start = end - excess
        // Never half of a surrogate pair.
        if (start > 0 && isLowSurrogate(getText(start, start + 1)) && isHighSurrogate(getText(start - 1, start)))
            start -= 1
        remove(start, end)
    }

    function isHighSurrogate(c) { return c.length === 1 && c.charCodeAt(0) >= 0xD800 && c.charCodeAt(0) <= 0xDBFF }
    function isLowSurrogate(c) { return c.length === 1 && c.charCodeAt(0) >= 0xDC00 && c.charCodeAt(0) <= 0xDFFF }
}
