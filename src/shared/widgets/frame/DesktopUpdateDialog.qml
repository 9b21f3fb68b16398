import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// The offer of a newer desktop installer: what it is and its SHA-256 digest as text the user can
// select and copy to compare with the downloaded file, then "Để sau" (closes with false) and the
// filled "Tải bộ cài" (closes with true).
AppDialog {
    id: offer
    objectName: "desktopUpdateDialog"

    property string details

    // Enter takes the download unless a button in focus takes it itself.
    Keys.onReturnPressed: offer.close(true)
    Keys.onEnterPressed: offer.close(true)

    TextEdit {
        objectName: "desktopUpdateDetails"
        text: offer.details
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        activeFocusOnTab: true
        wrapMode: TextEdit.WrapAnywhere
        color: AppTheme.onSurfaceVariant
        selectionColor: AppTheme.primary
        selectedTextColor: AppTheme.onPrimary
        font.pixelSize: 14
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RowLayout {
        spacing: 8
        Layout.alignment: Qt.AlignRight
        Layout.topMargin: 8

        Button {
            objectName: "desktopUpdateLater"
            text: "Để sau"
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.primary
            Accessible.name: text
            Keys.onReturnPressed: offer.close(false)
            Keys.onEnterPressed: offer.close(false)
            onClicked: offer.close(false)
        }

        FilledButton {
            objectName: "desktopUpdateDownload"
            text: "Tải bộ cài"
            onClicked: offer.close(true)
        }
    }
}
