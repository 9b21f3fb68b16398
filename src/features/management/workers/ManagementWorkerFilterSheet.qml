import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The workers' advanced filters; the list takes what the sheet closes with.
Item {
    id: root
    objectName: "workerFilterSheet"
    required property ManagementWorkerFilterSheet sheet

    implicitWidth: 560
    implicitHeight: Math.min(flick.contentHeight, (Window.height > 0 ? Window.height : 720) - 48)

    component Choice: ColumnLayout {
        id: choiceView
        required property ManagementWorkerFilterChoice choice
        Layout.fillWidth: true
        spacing: 4
        PlainLabel { text: choiceView.choice.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        PlainComboBox {
            objectName: "workerFilter_" + choiceView.choice.key
            Layout.fillWidth: true
            model: choiceView.choice.options
            textRole: "label"
            valueRole: "value"
            currentIndex: choiceView.choice.currentIndex
            Accessible.name: choiceView.choice.label
            onActivated: index => choiceView.choice.select(index)
        }
    }
    component DateButton: OutlinedButton {
        id: dateButton
        required property string key
        objectName: "workerFilterDate_" + key
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        text: root.sheet.draftSerial >= 0 ? root.sheet.dateText(key) : ""
        onClicked: {
            picker.key = key
            picker.openOn(root.sheet.dateStart(key))
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 12
            PlainLabel { text: "Bộ lọc nâng cao"; font.pixelSize: 22; color: AppTheme.onSurface }
            Choice { choice: root.sheet.company }
            Choice { choice: root.sheet.branch }
            Choice { choice: root.sheet.source }
            Choice { choice: root.sheet.badge }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                DateButton { key: "start_from" }
                DateButton { key: "start_to" }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                DateButton { key: "end_from" }
                DateButton { key: "end_to" }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    objectName: "workerFilterReset"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Đặt lại"
                    Accessible.name: text
                    onClicked: {
                        root.sheet.reset()
                        root.Route.pop(true)
                    }
                }
                FilledButton {
                    objectName: "workerFilterApply"
                    text: "Áp dụng"
                    onClicked: {
                        root.sheet.apply()
                        root.Route.pop(true)
                    }
                }
            }
        }
    }

    DatePickerPopup {
        id: picker
        objectName: "workerFilterPicker"
        property string key
        from: root.sheet.dateFrom()
        to: root.sheet.dateTo()
        onPicked: day => root.sheet.pickDate(key, day)
    }
}
