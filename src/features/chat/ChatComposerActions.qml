import QtQuick
import QtQuick.Controls

// The composer's "+" menu: photos, videos and files, a voice note, quick replies and the
// internal-note switch. A host without voice notes or internal notes leaves their rows out, and
// the quick-reply row shows only where quick replies may be used.
Menu {
    id: menu
    objectName: "composerActions"
    // Never past the window's edges.
    margins: 8
    property bool canAttach: true
    property bool canRecord: true
    property bool internalNote: false
    property bool voiceShown: true
    property bool internalNoteShown: true
    property bool quickReplyShown: true
    signal chosen(string action)

    MenuItem { objectName: "actionImage"; text: "Ảnh"; enabled: menu.canAttach; Accessible.name: text; onTriggered: menu.chosen("image") }
    MenuItem { objectName: "actionVideo"; text: "Video"; enabled: menu.canAttach; Accessible.name: text; onTriggered: menu.chosen("video") }
    MenuItem { objectName: "actionFile"; text: "Tệp"; enabled: menu.canAttach; Accessible.name: text; onTriggered: menu.chosen("file") }
    MenuItem {
        objectName: "actionVoice"
        text: "Ghi âm"
        visible: menu.voiceShown
        height: visible ? implicitHeight : 0
        enabled: menu.canRecord
        Accessible.name: text
        onTriggered: menu.chosen("voice")
    }
    MenuSeparator {
        visible: menu.quickReplyShown || menu.internalNoteShown
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "actionQuickReply"
        text: "Mẫu trả lời"
        visible: menu.quickReplyShown
        height: visible ? implicitHeight : 0
        Accessible.name: text
        onTriggered: menu.chosen("quickReply")
    }
    MenuItem {
        objectName: "actionInternalNote"
        text: "Ghi chú nội bộ"
        visible: menu.internalNoteShown
        height: visible ? implicitHeight : 0
        checkable: true
        checked: menu.internalNote
        Accessible.name: text
        onTriggered: menu.chosen("internalNote")
    }
}
