import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A screen whose feature is not in this version yet: an app bar with its title and the actions it
// is given, whatever header it is given, and a note in place of the content.
FocusScope {
    id: screen

    property string title
    property Component actions
    property Component headerView
    // Pages pushed above the shell offer a way back.
    property bool canGoBack: false

    // The navigator is linked on the item that holds the route, somewhere above.
    function goBack() {
        for (let item = screen.parent; item; item = item.parent) {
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
            implicitHeight: 56
            color: AppTheme.appBarBackground

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: screen.canGoBack ? 4 : 16
                anchors.rightMargin: 8
                spacing: 4

                IconButton {
                    objectName: "placeholderBack"
                    visible: screen.canGoBack
                    icon.source: AppIcons.source("arrow_back")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Quay lại"
                    ToolTip.visible: hovered
                    ToolTip.text: "Quay lại"
                    onClicked: screen.goBack()
                }

                PlainLabel {
                    objectName: "placeholderTitle"
                    Layout.fillWidth: true
                    text: screen.title
                    elide: Text.ElideRight
                    font.pixelSize: 20
                    font.weight: FontWeights.medium
                    color: AppTheme.appBarForeground
                }

                Loader {
                    objectName: "placeholderActions"
                    sourceComponent: screen.actions
                }
            }
        }

        Loader {
            objectName: "placeholderHeader"
            Layout.fillWidth: true
            sourceComponent: screen.headerView
            visible: status === Loader.Ready
        }

        EmptyPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            message: "Trang này chưa có trong phiên bản này."
        }
    }
}
