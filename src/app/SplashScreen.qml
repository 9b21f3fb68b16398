import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// Shown while the stored session is restored for the first time. Nothing on it takes input.
Page {
    objectName: "splashScreen"

    property ContainerHandle container

    background: Rectangle { color: AppTheme.pageBackground }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 0
        AppLogo {
            objectName: "splashAppIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 112
            Layout.preferredHeight: 112
            Accessible.ignored: true
        }
        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            text: "DEZUR UVODE"
            font.pixelSize: 24
            font.weight: FontWeights.extraBold
            color: AppTheme.onSurface
        }
        BusyIndicator {
            objectName: "splashProgress"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            running: true
        }
    }
}
