import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A RadioButton whose text is drawn as plain text.
RadioButton {
    id: control
    contentItem: PlainLabel {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
