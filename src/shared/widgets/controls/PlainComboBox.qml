import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A ComboBox whose options are drawn as plain text: the style's own options read markup, and an
// image in one crashes the open list. Its shown value is a text field, which never reads markup.
ComboBox {
    id: control
    // The style's own delegate, with its text through PlainLabel.
    delegate: PlainMenuItem {
        width: ListView.view.width
        text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData
        Accessible.name: text
        Material.foreground: control.currentIndex === index ? ListView.view.contentItem.Material.accent
                                                            : ListView.view.contentItem.Material.foreground
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
