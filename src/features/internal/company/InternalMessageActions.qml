import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The actions of one message: six reactions, then reply, pin, a task from it and recall, as the
// room allows. Closes with the emoji or the action's key.
Item {
    id: sheet
    objectName: "internalMessageActions"
    // "Ghim tin nhắn", "Bỏ ghim", or "" without the right to pin.
    property string pinLabel
    property bool canTask: false
    property bool canRecall: false

    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        Flow {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Repeater {
                // The fixed six reactions of the room.
                model: ["👍", "❤️", "😂", "😮", "😢", "🎉"]
                delegate: ToolButton {
                    required property string modelData
                    objectName: "react:" + modelData
                    text: modelData
                    font.pixelSize: 22
                    Accessible.name: "Thả cảm xúc " + modelData
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: Route.pop(modelData)
                }
            }
        }
        InternalSheetRow {
            objectName: "actionReply"
            text: "Trả lời"
            iconName: "reply"
            onClicked: Route.pop("reply")
        }
        InternalSheetRow {
            objectName: "actionPin"
            visible: sheet.pinLabel !== ""
            text: sheet.pinLabel
            iconName: "push_pin"
            onClicked: Route.pop("pin")
        }
        InternalSheetRow {
            objectName: "actionTask"
            visible: sheet.canTask
            text: "Giao việc từ tin nhắn"
            iconName: "assignment_ind"
            onClicked: Route.pop("task")
        }
        InternalSheetRow {
            objectName: "actionRecall"
            visible: sheet.canRecall
            text: "Thu hồi"
            iconName: "undo"
            onClicked: Route.pop("recall")
        }
    }
}
