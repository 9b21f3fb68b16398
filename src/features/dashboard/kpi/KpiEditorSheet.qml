import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The editor of a month's target, a reward rule or a reconciliation decision.
Item {
    id: sheet
    objectName: "kpiEditorSheet"
    required property KpiEditorState editor
    readonly property KpiEditorState e: editor

    implicitWidth: 560
    implicitHeight: 600

    EmptyPanel {
        objectName: "kpiEditorLost"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 180
        visible: sheet.e.lost
        icon: "lock"
        message: "Phiên hoặc quyền xử lý đã thay đổi."
    }
    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 66
        running: sheet.e.waiting
        Accessible.name: "Đang tải"
        visible: running
    }
    DatePickerPopup {
        id: datePicker
        property bool forEnd: false
        from: sheet.e.pickerFirst
        to: sheet.e.pickerLast
        onPicked: day => forEnd ? sheet.e.pickEnds(day) : sheet.e.pickStarts(day)
    }

    Flickable {
        anchors.fill: parent
        visible: !sheet.e.lost && !sheet.e.waiting
        contentHeight: form.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: form
            x: 20
            y: 8
            width: parent.width - 40
            spacing: 12
            enabled: !sheet.e.busy

            PlainLabel {
                text: sheet.e.title
                font.pixelSize: 20
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }

            // Targets
            ColumnLayout {
                Layout.fillWidth: true
                visible: sheet.e.kind === 0
                spacing: 12
                PlainLabel { text: sheet.e.monthText; color: AppTheme.onSurfaceVariant }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: "Áp dụng cho"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    PlainComboBox {
                        objectName: "kpiEditorType"
                        Layout.fillWidth: true
                        model: sheet.e.typeLabels
                        currentIndex: sheet.e.typeIndex
                        enabled: sheet.e.creating
                        Accessible.name: "Áp dụng cho"
                        onActivated: index => sheet.e.chooseType(index)
                    }
                }
                KpiOptionField { objectName: "kpiEditorTarget"; Layout.fillWidth: true; field: sheet.e.targetField }
                FormTextField {
                    objectName: "kpiEditorCount"
                    Layout.fillWidth: true
                    field: sheet.e.amount
                    label: "Chỉ tiêu số lượt chuyển đổi"
                    digitsOnly: true
                    maximumLength: 14
                }
            }

            // Rules
            ColumnLayout {
                Layout.fillWidth: true
                visible: sheet.e.kind === 1
                spacing: 12
                KpiOptionField { objectName: "kpiEditorCompany"; Layout.fillWidth: true; field: sheet.e.companyField }
                KpiOptionField { objectName: "kpiEditorSite"; Layout.fillWidth: true; visible: sheet.e.siteShown; field: sheet.e.siteField }
                KpiOptionField { objectName: "kpiEditorDepartment"; Layout.fillWidth: true; field: sheet.e.departmentField }
                Label {
                    Layout.fillWidth: true
                    text: "Áp dụng cho lượt đã xác minh đúng người lao động, công ty và ngày vào làm."
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    OutlinedButton {
                        objectName: "kpiEditorStarts"
                        Layout.fillWidth: true
                        text: sheet.e.startsText
                        icon.source: AppIcons.source("calendar")
                        Accessible.name: text
                        onClicked: { datePicker.forEnd = false; datePicker.openOn(sheet.e.pickerInitial(sheet.e.starts)) }
                    }
                    OutlinedButton {
                        objectName: "kpiEditorEnds"
                        Layout.fillWidth: true
                        text: sheet.e.endsText
                        icon.source: AppIcons.source("calendar")
                        Accessible.name: text
                        onClicked: { datePicker.forEnd = true; datePicker.openOn(sheet.e.pickerInitial(sheet.e.ends)) }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: "Cách tính"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    PlainComboBox {
                        objectName: "kpiEditorMode"
                        Layout.fillWidth: true
                        model: sheet.e.modeLabels
                        currentIndex: sheet.e.modeIndex
                        Accessible.name: "Cách tính"
                        onActivated: index => sheet.e.chooseMode(index)
                    }
                }
                FormTextField {
                    objectName: "kpiEditorFlat"
                    Layout.fillWidth: true
                    visible: sheet.e.modeIndex === 0
                    field: sheet.e.amount
                    label: "Thưởng mỗi lượt (đồng)"
                    digitsOnly: true
                    maximumLength: 14
                }
                ListView {
                    objectName: "kpiEditorTiers"
                    Layout.fillWidth: true
                    Layout.preferredHeight: contentHeight
                    visible: sheet.e.modeIndex === 1
                    interactive: false
                    model: sheet.e.tiers
                    spacing: 8
                    delegate: RowLayout {
                        id: tier
                        required property int index
                        required property FormField minCount
                        required property FormField amount
                        width: ListView.view?.width ?? 0
                        spacing: 8
                        FormTextField { Layout.fillWidth: true; field: tier.minCount; label: "Từ số lượt"; digitsOnly: true; maximumLength: 14 }
                        FormTextField { Layout.fillWidth: true; field: tier.amount; label: "Thưởng (đồng)"; digitsOnly: true; maximumLength: 14 }
                        IconButton {
                            icon.source: AppIcons.source("delete")
                            icon.color: AppTheme.onSurfaceVariant
                            Accessible.name: "Bỏ bậc"
                            ToolTip.text: "Bỏ bậc"
                            ToolTip.visible: hovered
                            onClicked: sheet.e.removeTier(tier.index)
                        }
                    }
                }
                Button {
                    objectName: "kpiEditorAddTier"
                    visible: sheet.e.modeIndex === 1
                    flat: true
                    text: "Thêm bậc"
                    icon.source: AppIcons.source("add")
                    Accessible.name: text
                    onClicked: sheet.e.addTier()
                }
                Switch {
                    objectName: "kpiEditorEnabled"
                    text: "Bật chính sách"
                    checked: sheet.e.ruleEnabled
                    Accessible.name: text
                    onToggled: sheet.e.setRuleEnabled(checked)
                }
            }

            // Reconciliation
            ColumnLayout {
                Layout.fillWidth: true
                visible: sheet.e.kind === 2
                spacing: 12
                ProgressBar { Layout.fillWidth: true; Accessible.name: "Đang tải"; visible: sheet.e.detail === KpiEditorState.DetailLoading; indeterminate: true }
                Label {
                    visible: sheet.e.detail === KpiEditorState.DetailMissing
                    text: "Chưa tải được hồ sơ đối soát."
                    color: AppTheme.onSurfaceVariant
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: sheet.e.detail === KpiEditorState.DetailReady
                    spacing: 12
                    PlainLabel { objectName: "kpiEditorStatus"; Layout.fillWidth: true; text: sheet.e.statusLine; font.bold: true; color: AppTheme.onSurface }
                    PlainLabel { Layout.fillWidth: true; visible: sheet.e.rewardLine !== ""; text: sheet.e.rewardLine; color: AppTheme.onSurfaceVariant }
                    Label {
                        objectName: "kpiEditorNoAction"
                        visible: sheet.e.actionLabels.length === 0
                        Layout.fillWidth: true
                        text: "Không có thao tác đối soát cho bản ghi này."
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurfaceVariant
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: sheet.e.actionLabels.length > 0
                        spacing: 2
                        Label { text: "Thao tác"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                        PlainComboBox {
                            objectName: "kpiEditorAction"
                            Layout.fillWidth: true
                            model: sheet.e.actionLabels
                            currentIndex: sheet.e.actionIndex
                            Accessible.name: "Thao tác"
                            onActivated: index => sheet.e.chooseAction(index)
                        }
                    }
                    KpiOptionField {
                        Layout.fillWidth: true
                        visible: sheet.e.action === "resolve"
                        field: sheet.e.assignmentField
                    }
                    FormTextField {
                        Layout.fillWidth: true
                        visible: sheet.e.action === "adjust"
                        field: sheet.e.amount
                        label: "Mức thưởng (đồng)"
                        digitsOnly: true
                        maximumLength: 14
                    }
                }
            }

            FormTextField {
                objectName: "kpiEditorReason"
                Layout.fillWidth: true
                visible: sheet.e.reasonShown
                field: sheet.e.reason
                label: "Lý do điều chỉnh"
                maximumLength: 250
            }
            PlainLabel {
                objectName: "kpiEditorError"
                Layout.fillWidth: true
                visible: sheet.e.errorText !== ""
                text: sheet.e.errorText
                wrapMode: Text.Wrap
                color: AppTheme.error
            }
            FilledButton {
                objectName: "kpiEditorSubmit"
                Layout.fillWidth: true
                visible: sheet.e.kind !== 2 || sheet.e.actionLabels.length > 0
                enabled: !sheet.e.busy
                text: sheet.e.kind === 2 ? "Lưu đối soát" : sheet.e.submitLabel
                Accessible.name: text
                onClicked: sheet.e.submit()
            }
        }
    }
}
