import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The choices of one record write; a lock panel once the owner or the access moved.
Item {
    id: sheet
    objectName: "managementDetailOptionSheet"
    required property ManagementDetailPrompt prompt

    implicitWidth: 520
    implicitHeight: sheet.prompt.allowed ? column.implicitHeight + 16 : 240

    EmptyPanel {
        objectName: "detailOptionBlocked"
        anchors.fill: parent
        visible: !sheet.prompt.allowed
        icon: "lock"
        message: sheet.prompt.blockedText
    }
    ColumnLayout {
        id: column
        visible: sheet.prompt.allowed
        width: parent.width
        spacing: 0
        PlainLabel {
            objectName: "detailOptionTitle"
            Layout.fillWidth: true
            Layout.margins: 16
            text: sheet.prompt.title
            font.pixelSize: 16
            font.weight: FontWeights.medium
            color: AppTheme.onSurface
            wrapMode: Text.Wrap
        }
        Repeater {
            model: sheet.prompt.options
            delegate: PlainItemDelegate {
                required property int index
                required property var modelData
                objectName: "detailOption_" + modelData.value
                Layout.fillWidth: true
                text: modelData.label
                Accessible.name: modelData.label
                onClicked: {
                    const value = sheet.prompt.choose(index)
                    if (value !== undefined && value !== null)
                        sheet.Route.pop(value)
                }
            }
        }
    }
}
