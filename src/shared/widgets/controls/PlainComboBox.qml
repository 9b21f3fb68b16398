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
    // The style's arrow is a PNG, and Qt Quick asks every image plugin before it shows one; the
    // application's own arrow is drawn from its icons, so no screen waits for that.
    indicator: AppIcon {
        x: control.mirrored ? control.padding : control.width - width - control.padding
        y: control.topPadding + (control.availableHeight - height) / 2
        iconName: "expand_more"
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
    }
    // The style colours its list from an item that never sees the scheme, so in dark the
    // options' light text stood on a white list. The list's own colour, not the control's: a
    // field's translucent background would show the page through the list. Reading the popup
    // makes it and a row for every option, so that waits until the list first opens.
    property bool listOpened: false
    onDownChanged: if (down) listOpened = true
    Binding {
        target: control.listOpened ? control.popup.background : null
        property: "color"
        value: control.listOpened ? control.popup.Material.dialogColor : "transparent"
    }
}
