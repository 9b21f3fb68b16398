import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A list that a counter opens, pushed above the shell with a way back.
FocusScope {
    id: page
    objectName: "dashboardDrillPage"
    required property url page
    required property var pageProperties
    property string title

    function goBack() {
        for (let item = page.parent; item; item = item.parent) {
            if (item.HostLink.navigator) {
                item.HostLink.navigator.maybePopRoute()
                return
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 40
            color: AppTheme.appBarBackground
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                IconButton {
                    objectName: "drillBack"
                    icon.source: AppIcons.source("arrow_back")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Quay lại"
                    onClicked: page.goBack()
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: page.title
                    elide: Text.ElideRight
                    color: AppTheme.appBarForeground
                }
            }
        }
        Loader {
            id: content
            objectName: "drillContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Component.onCompleted: setSource(page.page, page.pageProperties)
        }
    }
}
