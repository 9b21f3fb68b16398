import QtQuick
import QtQuick.Controls

// The composer's "+" menu: photos, videos and files, a voice note, quick replies and the
// internal-note switch.
Menu {
    id: menu
    objectName: "composerActions"
    // Never past the window's edges.
    margins: 8
    property bool canAttach: true
    property bool canRecord: true
    property bool internalNote: false
    signal chosen(string action)

    MenuItem { objectName: "actionImage"; text: "Ảnh"; enabled: menu.canAttach; Accessible.name: text; onTriggered: menu.chosen("image") }
    MenuItem { objectName: "actionVideo"; text: "Video"; enabled: menu.canAttach; Accessible.name: text; onTriggered: menu.chosen("video") }
    MenuItem { objectName: "actionFile"; text: "Tệp"; enabled: menu.canAttach; Accessible.name: text; onTriggered: menu.chosen("file") }
    MenuItem { objectName: "actionVoice"; text: "Ghi âm"; enabled: menu.canRecord; Accessible.name: text; onTriggered: menu.chosen("voice") }
    MenuSeparator {}
    MenuItem { objectName: "actionQuickReply"; text: "Mẫu trả lời"; Accessible.name: text; onTriggered: menu.chosen("quickReply") }
    MenuItem {
        objectName: "actionInternalNote"
        text: "Ghi chú nội bộ"
        checkable: true
        checked: menu.internalNote
        Accessible.name: text
        onTriggered: menu.chosen("internalNote")
    }
}
