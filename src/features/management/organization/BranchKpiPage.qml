import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard
import Vudar.Management

// "Chỉ tiêu KPI tuyển dụng": a branch's targets of one month, one field per target when the plan
// takes batches, else one picked target at a time.
Page {
    id: page
    objectName: "branchKpiPage"
    required property ContainerHandle container
    required property var session
    required property string month
    readonly property alias pageState: kpi

    ManagementBranchKpiState {
        id: kpi
        container: page.container
        session: page.session
        month: page.month
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: "Chỉ tiêu KPI tuyển dụng" }

    EmptyPanel {
        objectName: "branchKpiLocked"
        anchors.centerIn: parent
        visible: kpi.body === ManagementBranchKpiState.Locked
        icon: "lock"
        message: "Phiên hoặc chi nhánh đã thay đổi. Vui lòng mở lại cấu hình."
    }
    EmptyPanel {
        objectName: "branchKpiOffline"
        anchors.centerIn: parent
        visible: kpi.body === ManagementBranchKpiState.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem và sửa chỉ tiêu KPI."
    }
    ManagementLoading {
        anchors.fill: parent
        visible: kpi.body === ManagementBranchKpiState.Loading
    }
    ErrorPanel {
        objectName: "branchKpiError"
        anchors.centerIn: parent
        visible: kpi.body === ManagementBranchKpiState.Failed
        error: kpi.error
        retry: () => kpi.retry()
    }

    DatePickerPopup {
        id: monthPicker
        property int generation: 0
        from: kpi.pickerFirst()
        to: kpi.pickerLast()
        onPicked: day => kpi.pickMonth(day, generation)
    }

    ColumnLayout {
        anchors.fill: parent
        visible: kpi.body === ManagementBranchKpiState.Form
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            KpiOptionField {
                objectName: "branchKpiBranch"
                Layout.fillWidth: true
                field: kpi.branchField
            }
            OutlinedButton {
                objectName: "branchKpiMonth"
                text: kpi.monthText
                icon.source: AppIcons.source("calendar")
                Accessible.name: text
                enabled: !kpi.saving
                onClicked: {
                    monthPicker.generation = kpi.generation
                    monthPicker.openOn(kpi.pickerStart())
                }
            }
            TabBar {
                objectName: "branchKpiType"
                Layout.fillWidth: true
                enabled: !kpi.saving
                currentIndex: kpi.type === "customer" ? 1 : 0
                PlainTabButton {
                    objectName: "branchKpiEmployees"
                    text: "Nhân viên"
                    Accessible.name: text
                    onClicked: kpi.setType("employee")
                }
                PlainTabButton {
                    objectName: "branchKpiCustomers"
                    text: "Khách hàng"
                    Accessible.name: text
                    onClicked: kpi.setType("customer")
                }
            }
            PlainLabel {
                objectName: "branchKpiEmpty"
                visible: kpi.empty
                text: "Chưa có đối tượng KPI trong chi nhánh."
                color: AppTheme.onSurfaceVariant
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: !kpi.batch && !kpi.empty
                spacing: 8
                KpiOptionField {
                    objectName: "branchKpiTarget"
                    Layout.fillWidth: true
                    field: kpi.targetField
                }
                PlainLabel {
                    visible: kpi.selectedTarget > 0
                    text: "Chỉ tiêu tháng"
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: kpi.selectedTarget > 0
                    spacing: 12
                    TextField {
                        objectName: "branchKpiSingleField"
                        Layout.fillWidth: true
                        placeholderText: "Chỉ tiêu tháng"
                        Accessible.name: "Chỉ tiêu tháng"
                        text: kpi.singleText
                        maximumLength: 6
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                        enabled: !kpi.saving
                        onTextEdited: kpi.singleText = text
                    }
                    PlainLabel {
                        text: kpi.singleText.length + "/6"
                        color: AppTheme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    FilledButton {
                        objectName: "branchKpiSaveOne"
                        text: "Lưu chỉ tiêu"
                        Accessible.name: text
                        enabled: !kpi.saving
                        onClicked: kpi.save()
                    }
                }
            }
            PlainLabel {
                objectName: "branchKpiFailure"
                Layout.fillWidth: true
                visible: kpi.failureText !== ""
                text: kpi.failureText
                color: AppTheme.error
                wrapMode: Text.Wrap
            }
        }

        ListView {
            id: fieldList
            objectName: "branchKpiFields"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: kpi.batch
            clip: true
            reuseItems: true
            model: kpi.fields
            delegate: RowLayout {
                id: row
                required property int targetId
                required property string name
                required property string fieldText
                width: ListView.view.width
                height: 56
                spacing: 12
                // A delegate given another target, or the same one after a load, shows its text.
                onFieldTextChanged: if (input.text !== fieldText) input.text = fieldText
                ListView.onReused: input.text = fieldText

                PlainLabel {
                    Layout.leftMargin: 16
                    Layout.fillWidth: true
                    text: row.name
                    elide: Text.ElideRight
                    color: AppTheme.onSurface
                }
                TextField {
                    id: input
                    objectName: "branchKpiField"
                    Layout.rightMargin: 16
                    Layout.preferredWidth: 120
                    Accessible.name: row.name
                    text: row.fieldText
                    maximumLength: 6
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                    enabled: !kpi.saving
                    onTextEdited: kpi.setBatchText(row.targetId, text)
                }
            }
        }
        Item {
            Layout.fillHeight: true
            visible: !kpi.batch
        }

        Pane {
            objectName: "branchKpiSaveBar"
            Layout.fillWidth: true
            visible: kpi.saveBarShown
            background: Rectangle { color: AppTheme.surface }
            FilledButton {
                objectName: "branchKpiSaveAll"
                anchors.right: parent.right
                text: kpi.saveLabel
                Accessible.name: text
                enabled: kpi.saveEnabled
                onClicked: kpi.saveChanges()
            }
        }
    }
}
