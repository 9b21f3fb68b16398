import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// The people of the room, searched 300 ms after the last keystroke; closes with the one tapped.
Item {
    id: sheet
    objectName: "internalMemberPicker"
    required property InternalTaskContext context

    InternalMemberPickerState { id: picker; context: sheet.context }

    InternalOwnerGate {
        anchors.fill: parent
        container: sheet.context ? sheet.context.container : null
        session: sheet.context ? sheet.context.sessionValue : null
        context: sheet.context
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            TextField {
                objectName: "memberSearch"
                Layout.fillWidth: true
                placeholderText: "Tìm nhân viên"
                Accessible.name: placeholderText
                leftPadding: 36
                color: AppTheme.onSurface
                placeholderTextColor: AppTheme.onSurfaceVariant
                background: Rectangle {
                    implicitHeight: 40
                    radius: 8
                    color: AppTheme.surfaceContainerLow
                    border.color: AppTheme.outlineVariant
                }
                AppIcon { iconName: "search"; size: 18; x: 10; anchors.verticalCenter: parent.verticalCenter; color: AppTheme.onSurfaceVariant }
                onTextChanged: picker.searchChanged(text)
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyIndicator { anchors.centerIn: parent; running: picker.status === "loading"; visible: running }
                PlainLabel {
                    anchors.centerIn: parent
                    visible: picker.status === "failed"
                    text: picker.errorText
                    color: AppTheme.error
                }
                EmptyPanel {
                    anchors.fill: parent
                    visible: picker.status === "empty"
                    icon: "groups"
                    message: "Không tìm thấy nhân viên."
                }
                ListView {
                    objectName: "membersList"
                    anchors.fill: parent
                    visible: picker.status === "listed"
                    clip: true
                    reuseItems: true
                    model: picker.members
                    delegate: ItemDelegate {
                        id: memberRow
                        required property int index
                        required property string rowId
                        required property string title
                        required property string avatar
                        objectName: "member:" + rowId
                        width: ListView.view ? ListView.view.width : 0
                        Accessible.name: title
                        contentItem: RowLayout {
                            spacing: 12
                            RemoteAvatar { avatarUrl: memberRow.avatar; name: memberRow.title; radius: 17 }
                            PlainLabel { Layout.fillWidth: true; text: memberRow.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                        }
                        background: Rectangle {
                            color: memberRow.down ? Qt.rgba(0.5, 0.5, 0.5, 0.24) : memberRow.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
                        }
                        onClicked: Route.pop(picker.memberAt(index))
                    }
                }
            }
        }
    }
}
