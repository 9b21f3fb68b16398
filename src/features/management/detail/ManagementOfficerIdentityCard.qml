import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The officer's identity document: the masked number, a button per side with an image, and the
// edits the record allows. Its buttons stay enabled during a write: the detail checks each tap.
Rectangle {
    id: card
    required property var card
    signal viewSide(int side)
    signal editIdentity()
    signal replaceSide(int side)

    objectName: "officerIdentityCard"
    Layout.fillWidth: true
    Layout.topMargin: 12
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: AppTheme.cardColor
    border.color: AppTheme.cardBorder

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10
        PlainLabel { text: "Giấy tờ định danh"; font.pixelSize: 16; font.weight: FontWeights.medium; color: AppTheme.onSurface }
        PlainLabel {
            objectName: "officerIdentityNumber"
            visible: text !== ""
            text: card.card.maskedNumber
            font.pixelSize: 18
            font.letterSpacing: 1
            color: AppTheme.onSurface
        }
        Flow {
            visible: card.card.viewSides.length > 0
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: card.card.viewSides
                delegate: OutlinedButton {
                    required property var modelData
                    objectName: "officerIdentityView_" + modelData.side
                    icon.source: AppIcons.source("badge")
                    text: modelData.label
                    onClicked: card.viewSide(modelData.side)
                }
            }
        }
        Flow {
            visible: card.card.editable || card.card.replaceSides.length > 0
            Layout.fillWidth: true
            spacing: 8
            PlainButton {
                objectName: "officerIdentityEdit"
                visible: card.card.editable
                flat: true
                icon.source: AppIcons.source("edit")
                text: "Sửa thông tin CCCD"
                Accessible.name: text
                onClicked: card.editIdentity()
            }
            Repeater {
                model: card.card.replaceSides
                delegate: PlainButton {
                    required property var modelData
                    objectName: "officerIdentityReplace_" + modelData.side
                    flat: true
                    icon.source: AppIcons.source("photo_camera")
                    text: modelData.label
                    Accessible.name: text
                    onClicked: card.replaceSide(modelData.side)
                }
            }
        }
    }
}
