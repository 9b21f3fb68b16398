import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Asks before a recovered text joins what is being typed.
Item {
    objectName: "appendDraftSheet"
    implicitHeight: choice.implicitHeight + 24
    ItemDelegate {
        id: choice
        objectName: "appendDraft"
        width: parent.width
        text: "Nối vào bản nháp đang soạn"
        Accessible.name: text
        onClicked: Route.pop(true)
    }
}
