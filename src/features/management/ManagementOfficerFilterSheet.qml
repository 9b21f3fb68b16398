import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The officer filters: role, branch, record status and account status; applied only by a button.
Item {
    id: root
    objectName: "managementOfficerFilterSheet"
    required property ManagementOfficerFilterSheet sheet

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 24

    component FilterField: ColumnLayout {
        id: fieldView
        required property ManagementFilterField filter
        Layout.fillWidth: true
        spacing: 4
        PlainLabel { text: fieldView.filter.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        PlainComboBox {
            id: combo
            objectName: "managementFilter_" + fieldView.filter.label
            Layout.fillWidth: true
            model: fieldView.filter.options
            textRole: "label"
            valueRole: "value"
            currentIndex: fieldView.filter.currentIndex
            Accessible.name: fieldView.filter.label
            onActivated: index => fieldView.filter.select(index)
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        spacing: 12
        PlainLabel { text: "Bộ lọc nhân sự"; font.bold: true; font.pixelSize: 17; color: AppTheme.onSurface }
        FilterField { filter: root.sheet.role }
        FilterField { filter: root.sheet.branch; visible: root.sheet.branchShown }
        FilterField { filter: root.sheet.status }
        FilterField { filter: root.sheet.account }
        FilledButton {
            objectName: "managementFilterApply"
            Layout.fillWidth: true
            text: "Áp dụng"
            onClicked: root.Route.pop(true)
        }
        Button {
            objectName: "managementFilterReset"
            Layout.fillWidth: true
            visible: root.sheet.resetShown
            flat: true
            font.capitalization: Font.MixedCase
            text: "Đặt lại"
            Accessible.name: text
            onClicked: {
                root.sheet.reset()
                root.Route.pop(true)
            }
        }
    }
}
