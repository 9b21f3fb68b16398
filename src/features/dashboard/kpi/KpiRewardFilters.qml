import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The period chips, the covered dates and the company and employee choices of a reward summary.
ColumnLayout {
    id: root
    required property KpiRewardView view
    spacing: 8

    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: root.view.periodLabels
            delegate: Button {
                required property string modelData
                required property int index
                objectName: "kpiPeriod" + index
                text: modelData
                checkable: true
                checked: root.view.periodIndex === index
                flat: !checked
                Accessible.name: modelData
                onClicked: root.view.choosePeriod(index)
            }
        }
    }
    OutlinedButton {
        objectName: "kpiDateRange"
        text: root.view.dateRange
        icon.source: AppIcons.source("event")
        Accessible.name: text
        onClicked: datePicker.openOn(root.view.pickerInitial)
    }
    DatePickerPopup {
        id: datePicker
        from: root.view.pickerFirst
        to: root.view.pickerLast
        onPicked: day => root.view.pickDate(day)
    }
    KpiOptionField {
        objectName: "kpiCompanyFilter"
        Layout.fillWidth: true
        visible: root.view.companyShown
        field: root.view.companyField
    }
    KpiOptionField {
        objectName: "kpiEmployeeFilter"
        Layout.fillWidth: true
        visible: root.view.employeeShown
        field: root.view.employeeField
    }
}
