import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// Who takes charge: an employee, or nobody (back to the queue). It only chooses.
Item {
    id: sheet
    objectName: "assigneePicker"

    required property AssigneePickerState picker

    implicitWidth: 480
    implicitHeight: Math.max(240, (sheet.parent ? sheet.parent.height : 600) * 0.58)

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Label {
            text: "Chuyển người phụ trách"
            font.bold: true
            font.pixelSize: 18
            color: AppTheme.onSurface
        }

        Label {
            objectName: "assigneePickerClosed"
            visible: sheet.picker.closed
            Layout.fillWidth: true
            text: "Quyền phân công đã thay đổi."
            color: AppTheme.onSurfaceVariant
        }

        TextField {
            objectName: "assigneeSearch"
            visible: !sheet.picker.closed && sheet.picker.searchShown
            Layout.fillWidth: true
            leftPadding: 36
            placeholderText: "Tìm nhân viên"
            Accessible.name: placeholderText
            onTextChanged: sheet.picker.query = text
            AppIcon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                iconName: "search"
                color: AppTheme.onSurfaceVariant
            }
        }

        ItemDelegate {
            objectName: "assigneeRevoke"
            visible: !sheet.picker.closed && sheet.picker.revokeShown
            Layout.fillWidth: true
            text: "Thu hồi về hàng chờ"
            icon.source: AppIcons.source("person_off")
            Accessible.name: text
            onClicked: sheet.picker.choose("0")
        }

        PlainLabel {
            objectName: "assigneeEmpty"
            visible: !sheet.picker.closed && sheet.picker.emptyText !== ""
            Layout.fillWidth: true
            text: sheet.picker.emptyText
            color: AppTheme.onSurfaceVariant
        }

        ListView {
            objectName: "assigneeList"
            visible: !sheet.picker.closed
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.picker.model
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property string userId
                required property string name
                required property string subtitle
                required property bool current
                objectName: "assignee_" + userId
                width: ListView.view.width
                Accessible.name: name
                onClicked: sheet.picker.choose(userId)
                contentItem: RowLayout {
                    spacing: 12
                    AppIcon { iconName: "person"; size: 22; color: AppTheme.onSurfaceVariant }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            Layout.fillWidth: true
                            text: row.name
                            elide: Text.ElideRight
                            color: AppTheme.onSurface
                        }
                        PlainLabel {
                            visible: row.subtitle !== ""
                            Layout.fillWidth: true
                            text: row.subtitle
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                    AppIcon { visible: row.current; iconName: "check"; size: 20; color: AppTheme.primary }
                }
            }
        }
    }
}
