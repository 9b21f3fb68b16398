import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// Says that a list comes from stored data while the server cannot be reached. Full width and 44
// pixels high, so a screen can put it at the bottom of its app bar. Its colours follow the
// theme, which blends them over 200 ms.
Rectangle {
    id: banner
    objectName: "snapshotBanner"

    // When the shown data was saved (a date), or null.
    property var savedAt: null

    implicitHeight: 44
    Layout.fillWidth: true
    Layout.preferredHeight: 44
    color: AppTheme.tertiaryContainer

    PlainLabel {
        objectName: "snapshotBannerText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: Panels.snapshotText(banner.savedAt)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 12
        color: AppTheme.onTertiaryContainer
    }
}
