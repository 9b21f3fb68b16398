import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// The application's dialog: a title, a message and/or custom content, and up to two buttons.
// Opened as a dialog route, a button closes it with its value:
//   navigator.showDialog(Route::page(QUrl("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml"),
//                        {{"title", ...}, {"text", ...}, {"acceptText", "Đồng ý"}, {"rejectText", "Hủy"}}))
// completes with acceptValue (true), rejectValue (empty) or, dismissed, empty.
Pane {
    id: dialog
    objectName: "appDialog"

    property string title
    property string text
    property string acceptText
    property string rejectText
    property var acceptValue: true
    property var rejectValue: undefined
    // The accept button in the error colour, for deleting and other lasting changes.
    property bool destructive: false
    default property alias body: extra.data

    // Also emitted when the dialog is shown outside a navigator.
    signal finished(var result)

    function close(result) {
        finished(result)
        Route.pop(result)
    }

    width: Math.max(280, Math.min(implicitWidth, 560, (Window.width > 0 ? Window.width : 600) - 48))
    padding: 24

    Accessible.role: Accessible.Dialog
    Accessible.name: title

    background: Rectangle {
        radius: 28
        color: AppTheme.surface
    }

    contentItem: ColumnLayout {
        spacing: 16

        PlainLabel {
            objectName: "appDialogTitle"
            visible: dialog.title !== ""
            text: dialog.title
            color: AppTheme.onSurface
            font.pixelSize: 22
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        PlainLabel {
            objectName: "appDialogText"
            visible: dialog.text !== ""
            text: dialog.text
            color: AppTheme.onSurfaceVariant
            font.pixelSize: 14
            lineHeight: 1.3
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        ColumnLayout {
            id: extra
            visible: children.length > 0
            Layout.fillWidth: true
        }

        RowLayout {
            visible: dialog.acceptText !== "" || dialog.rejectText !== ""
            spacing: 8
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: -12

            PlainButton {
                objectName: "appDialogReject"
                font.capitalization: Font.MixedCase
                visible: dialog.rejectText !== ""
                text: dialog.rejectText
                Accessible.name: text
                flat: true
                Material.foreground: AppTheme.primary
                onClicked: dialog.close(dialog.rejectValue)
            }

            PlainButton {
                objectName: "appDialogAccept"
                font.capitalization: Font.MixedCase
                visible: dialog.acceptText !== ""
                text: dialog.acceptText
                Accessible.name: text
                flat: true
                Material.foreground: dialog.destructive ? AppTheme.error : AppTheme.primary
                onClicked: dialog.close(dialog.acceptValue)
            }
        }
    }
}
