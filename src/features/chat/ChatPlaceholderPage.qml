import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Where an entry leads that this version does not have yet.
Page {
    id: page
    objectName: "chatPlaceholderPage"
    background: Rectangle { color: AppTheme.pageBackground }
    PlaceholderScreen {
        anchors.fill: parent
        title: page.title
        canGoBack: true
    }
}
