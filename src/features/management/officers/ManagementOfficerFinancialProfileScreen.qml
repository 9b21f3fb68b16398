import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Ngân hàng và BHXH": the officer's bank and social-insurance profile; numbers are shown masked
// and only replaced by a complete new one, typed blind.
Page {
    id: page
    objectName: "managementOfficerFinancialProfileScreen"
    required property ContainerHandle container
    required property var session
    required property var profile
    readonly property alias pageState: finance

    OfficerFinancialProfileState {
        id: finance
        container: page.container
        session: page.session
        profile: page.profile
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: "Ngân hàng và BHXH" }

    EmptyPanel {
        objectName: "officerFinanceLocked"
        anchors.fill: parent
        visible: finance.body !== OfficerFinancialProfileState.Form
        icon: finance.body === OfficerFinancialProfileState.Offline ? "cloud_off" : "lock"
        message: finance.lockedText
    }
    Flickable {
        anchors.fill: parent
        visible: finance.body === OfficerFinancialProfileState.Form
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            Repeater {
                model: finance.sections
                ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 12
                    PlainLabel {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        text: section.modelData.heading
                        font.pixelSize: 18
                        font.weight: FontWeights.medium
                        color: AppTheme.primary
                    }
                    Repeater {
                        model: section.modelData.fields
                        ColumnLayout {
                            id: entry
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 2
                            // Read-only: the label over the value.
                            PlainLabel {
                                visible: !finance.editable
                                text: entry.modelData.label
                                font.pixelSize: 12
                                color: AppTheme.onSurfaceVariant
                            }
                            PlainLabel {
                                objectName: "officerFinanceValue_" + entry.modelData.key
                                visible: !finance.editable
                                Layout.fillWidth: true
                                text: entry.modelData.value
                                wrapMode: Text.Wrap
                                color: AppTheme.onSurface
                            }
                            FormTextField {
                                id: line
                                objectName: "officerFinanceField_" + entry.modelData.key
                                visible: finance.editable
                                Layout.fillWidth: true
                                field: entry.modelData.field
                                label: entry.modelData.label
                                hint: entry.modelData.hint
                                maximumLength: entry.modelData.limit
                                secret: entry.modelData.number
                                enabled: !finance.busy
                                input.inputMethodHints: entry.modelData.number
                                    ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                    : entry.modelData.date ? Qt.ImhDate : Qt.ImhNone
                                input.rightPadding: entry.modelData.date ? 48 : input.leftPadding
                                IconButton {
                                    objectName: "officerFinancePickDate"
                                    visible: entry.modelData.date
                                    parent: line.input
                                    anchors.right: line.input.right
                                    anchors.verticalCenter: line.input.verticalCenter
                                    enabled: !finance.busy
                                    icon.source: AppIcons.source("calendar")
                                    Accessible.name: "Chọn ngày"
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Chọn ngày"
                                    onClicked: picker.openOn(finance.dateOf())
                                }
                            }
                        }
                    }
                }
            }
            PlainLabel {
                objectName: "officerFinanceMessage"
                visible: finance.message !== ""
                Layout.fillWidth: true
                text: finance.message
                wrapMode: Text.Wrap
                color: AppTheme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "officerFinanceSave"
                visible: finance.editable
                text: "Lưu thông tin"
                enabled: !finance.busy
                onClicked: finance.save()
            }
        }
    }
    DatePickerPopup {
        id: picker
        title: "Ngày tham gia BHXH"
        onPicked: day => finance.pickDate(day)
    }
}
