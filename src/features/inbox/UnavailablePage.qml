import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Where a screen that is not in this version would open; the heading is the page's own title.
Page {
    id: page
    objectName: "unavailablePage"
    background: Rectangle { color: AppTheme.pageBackground }
    PlaceholderScreen {
        anchors.fill: parent
        title: page.title
        canGoBack: true
    }
}
