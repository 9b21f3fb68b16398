import QtQuick

// A list whose header grows as its data arrives. While the list rests at its top it stays there;
// once scrolled, by the user or to show an item, it keeps its place.
ListView {
    id: list
    property bool restsAtTop: true
    onContentYChanged: restsAtTop = contentY - originY < 1
    onOriginYChanged: if (restsAtTop) Qt.callLater(list.positionViewAtBeginning)
}
