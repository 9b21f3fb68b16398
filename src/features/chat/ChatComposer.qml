import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// The composer bar: "+", the text of the reply (or note), the send button, and the rows the host
// puts above them.
Rectangle {
    id: composer
    objectName: "chatComposer"
    property bool busy: false
    property bool internalNote: false
    property bool sendEnabled: true
    // The actions menu is showing.
    property bool actionsOpen: false
    property string text: ""
    default property alias children_: rows.data
    signal attachRequested()
    signal sendRequested()
    signal edited(string text)

    function replaceText(value) {
        field.text = value
        field.cursorPosition = value.length
    }

    color: AppTheme.surface
    implicitHeight: column.implicitHeight + 15
    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: AppTheme.outlineVariant }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 7
        anchors.bottomMargin: 8
        spacing: 4
        ColumnLayout { id: rows; Layout.fillWidth: true; spacing: 4 }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            ToolButton {
                objectName: "composerPlus"
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignBottom
                text: "+"
                font.pixelSize: 24
                enabled: !composer.busy
                Accessible.name: "Thêm nội dung"
                ToolTip.text: "Thêm nội dung"
                // Not under the menu it opens.
                ToolTip.visible: hovered && !composer.actionsOpen
                onClicked: composer.attachRequested()
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 5 * 20 + 16
                Layout.alignment: Qt.AlignBottom
                PlainTextArea {
                    id: field
                    objectName: "composerField"
                    placeholderText: composer.internalNote ? "Nhập ghi chú nội bộ..." : "Nhập tin nhắn..."
                    Accessible.name: placeholderText
                    wrapMode: TextArea.Wrap
                    enabled: !composer.busy
                    leftPadding: composer.internalNote ? 30 : 10
                    background: Rectangle {
                        radius: 18
                        color: composer.internalNote ? AppTheme.tertiaryContainer : "transparent"
                        border.color: AppTheme.outlineVariant
                        AppIcon {
                            visible: composer.internalNote
                            iconName: "lock"
                            size: 14
                            color: AppTheme.onTertiaryContainer
                            anchors.verticalCenter: parent.verticalCenter
                            x: 10
                        }
                    }
                    onTextChanged: if (text !== composer.text) composer.edited(text)
                    Keys.onReturnPressed: (event) => {
                        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                        composer.sendRequested()
                    }
                }
            }
            RoundButton {
                id: sendButton
                objectName: "composerSend"
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignBottom
                highlighted: true
                enabled: composer.sendEnabled && !composer.busy
                text: composer.busy ? "" : "➤"
                contentItem: PlainLabel {
                    text: sendButton.text
                    font: sendButton.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: sendButton.enabled ? AppTheme.onPrimary : sendButton.Material.hintTextColor
                }
                Accessible.name: composer.internalNote ? "Lưu ghi chú" : "Gửi tin nhắn"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                BusyIndicator { anchors.centerIn: parent; width: 18; height: 18; running: composer.busy; visible: running }
                onClicked: composer.sendRequested()
            }
        }
    }
}
