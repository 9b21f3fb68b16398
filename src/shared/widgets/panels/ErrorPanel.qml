import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A failed load with a way to try again: a padlock for a refusal (403), a crossed-out cloud for
// anything else, the failure's text and "Thử lại". Centred; scrolls when space is short.
Flickable {
    id: panel
    objectName: "errorPanel"

    // A PanelError (from a caught failure) or a text.
    property var error
    // Runs on "Thử lại"; without one the button is disabled.
    property var retry: null

    readonly property bool forbidden: Panels.isForbidden(error)

    implicitWidth: content.implicitWidth + 48
    implicitHeight: content.implicitHeight + 48
    contentWidth: width
    contentHeight: Math.max(height, content.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ColumnLayout {
        id: content
        // Anchored, not bound: a page torn down while its size changes clears the panel's id before
        // script bindings go, and compiled bindings then read through null despite a guard.
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 16

        AppIcon {
            objectName: "errorPanelIcon"
            Layout.alignment: Qt.AlignHCenter
            iconName: panel.forbidden ? "lock" : "cloud_off"
            size: 44
            color: AppTheme.onSurfaceVariant
        }

        PlainLabel {
            objectName: "errorPanelText"
            Layout.fillWidth: true
            text: Panels.errorText(panel.error)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.onSurface
        }

        FilledButton {
            objectName: "errorPanelRetry"
            Layout.alignment: Qt.AlignHCenter
            text: "Thử lại"
            icon.source: AppIcons.source("refresh")
            enabled: typeof panel.retry === "function"
            onClicked: panel.retry()
        }
    }
}
