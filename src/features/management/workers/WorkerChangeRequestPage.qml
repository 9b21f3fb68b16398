import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Gửi yêu cầu thay đổi": a request that enters the ERP's approval flow.
Page {
    id: page
    objectName: "workerChangeRequestPage"
    required property ContainerHandle container
    required property var session
    required property var workerId
    readonly property alias requestState: form

    ManagementWorkerChangeRequestState {
        id: form
        container: page.container
        session: page.session
        workerId: page.workerId
    }

    component Select: ColumnLayout {
        id: select
        property string label
        property var choices: []
        property int currentIndex: -1
        property string error: ""
        signal chosen(int index)
        Layout.fillWidth: true
        spacing: 4
        PlainLabel { text: select.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        PlainComboBox {
            Layout.fillWidth: true
            enabled: !form.busy
            model: select.choices
            currentIndex: select.currentIndex
            displayText: currentIndex < 0 ? select.label : currentText
            Accessible.name: select.label
            onActivated: index => select.chosen(index)
        }
        PlainLabel {
            visible: select.error !== ""
            text: select.error
            color: AppTheme.error
            font.pixelSize: 12
        }
    }

    component DateRow: PlainItemDelegate {
        id: dateRow
        required property string which
        property string label
        property string value
        Layout.fillWidth: true
        padding: 12
        enabled: !form.busy
        Accessible.name: label
        onClicked: {
            picker.which = which
            picker.title = label
            picker.from = form.dateFrom()
            picker.to = form.dateTo(which)
            picker.openOn(form.dateStart(which))
        }
        background: Rectangle {
            radius: 12
            color: AppTheme.cardColor
            border.color: AppTheme.cardBorder
        }
        contentItem: RowLayout {
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel { Layout.fillWidth: true; text: dateRow.label; color: AppTheme.onSurface }
                PlainLabel { Layout.fillWidth: true; text: dateRow.value; color: AppTheme.onSurfaceVariant; font.pixelSize: 13 }
            }
            AppIcon { iconName: "calendar"; size: 22; color: AppTheme.onSurfaceVariant }
        }
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Gửi yêu cầu thay đổi"
        titleObjectName: "workerChangeRequestTitle"
    }

    EmptyPanel {
        objectName: "workerChangeRequestScope"
        anchors.fill: parent
        visible: form.body === ManagementWorkerChangeRequestState.ScopeChanged
        icon: "lock"
        message: "Phiên hoặc chi nhánh đã thay đổi."
    }
    ManagementLoading {
        anchors.fill: parent
        visible: form.body === ManagementWorkerChangeRequestState.Loading
    }
    ErrorPanel {
        anchors.fill: parent
        visible: form.body === ManagementWorkerChangeRequestState.Failed
        error: form.error
        retry: () => form.retry()
    }
    EmptyPanel {
        objectName: "workerChangeRequestUnavailable"
        anchors.fill: parent
        visible: form.body === ManagementWorkerChangeRequestState.Unavailable
        icon: "folder_copy"
        message: form.unavailableText
    }

    Flickable {
        id: flick
        objectName: "workerChangeRequestForm"
        anchors.fill: parent
        visible: form.body === ManagementWorkerChangeRequestState.Form
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 12

            PlainLabel {
                Layout.fillWidth: true
                text: "Yêu cầu được chuyển vào luồng phê duyệt của ERP."
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }
            Select {
                objectName: "workerChangeRequestKind"
                label: "Loại yêu cầu"
                choices: form.kinds
                currentIndex: form.kindIndex
                error: form.kindError
                onChosen: index => form.chooseKind(index)
            }

            ColumnLayout {
                visible: form.kind === "identity_update"
                Layout.fillWidth: true
                spacing: 12
                FormTextField {
                    objectName: "workerChangeRequestCccd"
                    Layout.fillWidth: true
                    field: form.cccd
                    label: "Số CCCD mới"
                    digitsOnly: true
                    maximumLength: 12
                    enabled: !form.busy
                }
                DateRow { which: "issue"; label: "Ngày cấp (nếu có)"; value: form.issueText }
                FormTextField {
                    objectName: "workerChangeRequestIssuePlace"
                    Layout.fillWidth: true
                    field: form.issuePlace
                    label: "Nơi cấp (nếu có)"
                    maximumLength: 255
                    enabled: !form.busy
                }
                OutlinedButton {
                    objectName: "workerChangeRequestFront"
                    Layout.fillWidth: true
                    enabled: !form.busy
                    icon.source: AppIcons.source("image")
                    text: form.frontText
                    Accessible.name: text
                    onClicked: form.pickPhoto(true)
                }
                OutlinedButton {
                    objectName: "workerChangeRequestBack"
                    Layout.fillWidth: true
                    enabled: !form.busy
                    icon.source: AppIcons.source("image")
                    text: form.backText
                    Accessible.name: text
                    onClicked: form.pickPhoto(false)
                }
            }

            ColumnLayout {
                visible: form.kind === "transfer"
                Layout.fillWidth: true
                spacing: 12
                Select {
                    objectName: "workerChangeRequestCompany"
                    label: "Công ty tiếp nhận"
                    choices: form.companies
                    currentIndex: form.companyIndex
                    error: form.companyError
                    onChosen: index => form.chooseCompany(index)
                }
                Select {
                    objectName: "workerChangeRequestManager"
                    label: "Quản lý tiếp nhận"
                    choices: form.managers
                    currentIndex: form.managerIndex
                    error: form.managerError
                    onChosen: index => form.chooseManager(index)
                }
                DateRow { which: "end"; label: "Ngày làm cuối ở công ty hiện tại"; value: form.endText }
                DateRow { which: "start"; label: "Ngày bắt đầu ở công ty mới"; value: form.startText }
            }

            ColumnLayout {
                visible: form.kind === "source_change"
                Layout.fillWidth: true
                spacing: 12
                Select {
                    objectName: "workerChangeRequestRecruiter"
                    label: "Người tuyển mới"
                    choices: form.recruiters
                    currentIndex: form.recruiterIndex
                    error: form.recruiterError
                    onChosen: index => form.chooseRecruiter(index)
                }
                DateRow { which: "start"; label: "Ngày hiệu lực"; value: form.startText }
            }

            FormTextField {
                objectName: "workerChangeRequestReason"
                Layout.fillWidth: true
                field: form.reason
                label: "Lý do"
                maximumLength: 2000
                enabled: !form.busy
            }
            PlainLabel {
                objectName: "workerChangeRequestMessage"
                visible: form.message !== ""
                Layout.fillWidth: true
                text: form.message
                wrapMode: Text.Wrap
                color: AppTheme.error
            }
            FilledButton {
                objectName: "workerChangeRequestSubmit"
                Layout.alignment: Qt.AlignRight
                enabled: !form.busy
                text: form.submitText
                Accessible.name: text
                onClicked: form.submit()
            }
        }
    }

    DatePickerPopup {
        id: picker
        objectName: "workerChangeRequestPicker"
        property string which
        onPicked: day => form.pickDate(which, day)
    }
}
