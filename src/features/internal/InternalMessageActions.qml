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
        ItemDelegate {
            objectName: "actionReply"
            Layout.fillWidth: true
            text: "Trả lời"
            Accessible.name: text
            icon.source: AppIcons.source("reply")
            onClicked: Route.pop("reply")
        }
        ItemDelegate {
            objectName: "actionPin"
            Layout.fillWidth: true
            visible: sheet.pinLabel !== ""
            text: sheet.pinLabel
            Accessible.name: text
            icon.source: AppIcons.source("push_pin")
            onClicked: Route.pop("pin")
        }
        ItemDelegate {
            objectName: "actionTask"
            Layout.fillWidth: true
            visible: sheet.canTask
            text: "Giao việc từ tin nhắn"
            Accessible.name: text
            icon.source: AppIcons.source("assignment_ind")
            onClicked: Route.pop("task")
        }
        ItemDelegate {
            objectName: "actionRecall"
            Layout.fillWidth: true
            visible: sheet.canRecall
            text: "Thu hồi"
            Accessible.name: text
            icon.source: AppIcons.source("undo")
            onClicked: Route.pop("recall")
        }
    }
}
