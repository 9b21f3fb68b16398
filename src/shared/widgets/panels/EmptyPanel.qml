import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// An empty list or a locked feature: an icon and a message, centred.
Item {
    id: panel
    objectName: "emptyPanel"

    // A name of AppIcons.
    property string icon
    property string message

    implicitWidth: content.implicitWidth + 64
    implicitHeight: content.implicitHeight + 64

    ColumnLayout {
        id: content
        anchors.centerIn: parent
        width: Math.max(0, panel.width - 64)
        spacing: 12

        AppIcon {
            objectName: "emptyPanelIcon"
            Layout.alignment: Qt.AlignHCenter
            visible: panel.icon !== ""
            iconName: panel.icon
            size: 48
            color: AppTheme.outline
        }

        PlainLabel {
            objectName: "emptyPanelMessage"
            Layout.fillWidth: true
            text: panel.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.onSurfaceVariant
        }
    }
}
