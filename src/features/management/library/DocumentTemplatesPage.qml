import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The document templates: the catalogue, a new template, a template's editor, or issuing from it.
Page {
    id: page
    objectName: "documentTemplatesPage"

    required property ContainerHandle container
    required property var session
    property var templateId: 0
    property bool create: false
    property var initialBranch: -1
    readonly property alias pageState: templates

    DocumentTemplatesState {
        id: templates
        container: page.container
        session: page.session
        templateId: page.templateId
        create: page.create
        initialBranch: page.initialBranch
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: templates.title
        titleObjectName: "templatesTitle"
        backObjectName: "templatesBack"
        PlainToolButton {
            objectName: "templatesRefresh"
            visible: templates.catalog && templates.body !== DocumentTemplatesState.Locked
            icon.source: AppIcons.source("refresh")
            Accessible.name: "Làm mới mẫu biểu"
            onClicked: templates.reload()
            PlainToolTip { visible: parent.hovered; text: "Làm mới mẫu biểu" }
        }
    }

    EmptyPanel {
        objectName: "templatesLocked"
        anchors.fill: parent
        visible: templates.body === DocumentTemplatesState.Locked
        icon: "lock"
        message: "Mở lại Mẫu biểu khi phiên làm việc còn hiệu lực."
    }
    ErrorPanel {
        anchors.fill: parent
        visible: templates.body === DocumentTemplatesState.Failed
        error: templates.error
        retry: () => templates.reload()
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: templates.body === DocumentTemplatesState.Loading
        running: visible
    }

    // The catalogue.
    Flickable {
        anchors.fill: parent
        visible: templates.body === DocumentTemplatesState.Catalog
        contentHeight: catalogue.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: catalogue
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            PlainLabel { visible: templates.branchOptions.length > 0; text: "Chi nhánh"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
            PlainComboBox {
                Accessible.name: "Chi nhánh"
                objectName: "templatesBranch"
                visible: templates.branchOptions.length > 0
                Layout.fillWidth: true
                enabled: !templates.busy
                model: templates.branchOptions
                textRole: "text"
                valueRole: "value"
                currentIndex: templates.branchIndex
                onActivated: index => templates.chooseBranch(templates.branchOptions[index].value)
            }
            OutlinedButton {
                Accessible.name: text
                objectName: "templatesAdd"
                text: "Thêm mẫu biểu"
                icon.source: AppIcons.source("add")
                onClicked: templates.addTemplate()
            }
            PlainLabel {
                visible: templates.templateRows.length === 0
                text: "Chưa có mẫu biểu trong phạm vi này."
                color: AppTheme.onSurfaceVariant
            }
            Repeater {
                model: templates.templateRows
                PlainItemDelegate {
                    Accessible.name: modelData.title
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "template_" + index
                    Layout.fillWidth: true
                    enabled: modelData.openable
                    onClicked: templates.openTemplate(index)
                    contentItem: RowLayout {
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel { Layout.fillWidth: true; text: row.modelData.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                            PlainLabel { Layout.fillWidth: true; text: row.modelData.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                        }
                        AppIcon { iconName: "chevron_right"; color: AppTheme.onSurfaceVariant }
                    }
                }
            }
            PlainLabel {
                visible: templates.issuanceRows.length > 0
                text: "Tài liệu đã tạo gần đây"
                font.pixelSize: 16
                color: AppTheme.onSurface
            }
            Repeater {
                model: templates.issuanceRows
                PlainItemDelegate {
                    Accessible.name: modelData.title
                    id: issued
                    required property var modelData
                    required property int index
                    objectName: "issuance_" + index
                    Layout.fillWidth: true
                    onClicked: templates.openIssuance(index)
                    contentItem: RowLayout {
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel { Layout.fillWidth: true; text: issued.modelData.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                            PlainLabel { Layout.fillWidth: true; text: issued.modelData.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                        }
                        AppIcon { visible: issued.modelData.openable; iconName: "chevron_right"; color: AppTheme.onSurfaceVariant }
                        BusyIndicator {
                            visible: issued.modelData.archive > 0 && templates.archiveOpening === issued.modelData.archive
                            running: visible
                            implicitWidth: 24
                            implicitHeight: 24
                        }
                        PlainButton {
                            Accessible.name: text
                            objectName: "issuanceArchive_" + issued.index
                            visible: issued.modelData.archive > 0 && templates.archiveOpening !== issued.modelData.archive
                            enabled: templates.archiveOpening === 0
                            text: "Tải bản lưu DOCX"
                            icon.source: AppIcons.source("archive")
                            onClicked: templates.openArchive(issued.index)
                        }
                    }
                }
            }
        }
    }

    // The form.
    Flickable {
        anchors.fill: parent
        visible: templates.body === DocumentTemplatesState.Form
        contentHeight: form.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: form
            x: 16
            y: 16
            width: Math.min(parent.width - 32, 720)
            spacing: 10
            enabled: !templates.busy

            ColumnLayout {
                Layout.fillWidth: true
                visible: !templates.issuing
                spacing: 10
                PlainComboBox {
                    Accessible.name: "Chi nhánh"
                    objectName: "templateBranch"
                    visible: templates.branchOptions.length > 0
                    Layout.fillWidth: true
                    model: templates.branchOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: templates.branchIndex
                    onActivated: index => templates.chooseBranch(templates.branchOptions[index].value)
                }
                TextField {
                    objectName: "templateName"
                    Layout.fillWidth: true
                    placeholderText: "Tên mẫu"
                    maximumLength: 180
                    text: templates.name
                    selectByMouse: true
                    Accessible.name: "Tên mẫu"
                    onTextEdited: templates.name = text
                }
                PlainLabel { visible: templates.nameError !== ""; text: templates.nameError; color: AppTheme.error; font.pixelSize: 12 }
                PlainLabel { text: "Nhóm mẫu"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    Accessible.name: "Nhóm mẫu"
                    objectName: "templateGroup"
                    Layout.fillWidth: true
                    model: templates.groupOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: templates.groupIndex
                    onActivated: index => templates.chooseGroup(templates.groupOptions[index].value)
                }
                PlainTextArea {
                    Accessible.name: "Nội dung HTML"
                    id: htmlArea
                    objectName: "templateHtml"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 180
                    placeholderText: "Nội dung HTML"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: templates.html
                    onTextChanged: if (text !== templates.html) templates.html = text
                }
                PlainLabel { visible: templates.htmlError !== ""; text: templates.htmlError; color: AppTheme.error; font.pixelSize: 12 }
                OutlinedButton {
                    Accessible.name: text
                    objectName: "templatePlaceholders"
                    text: "Chèn trường tự động"
                    icon.source: AppIcons.source("add")
                    onClicked: placeholderMenu.open()
                    Menu {
                        id: placeholderMenu
                        Repeater {
                            model: templates.placeholders
                            PlainMenuItem {
                                Accessible.name: text
                                required property var modelData
                                text: modelData.text
                                onTriggered: {
                                    const start = htmlArea.selectionStart === htmlArea.selectionEnd ? -1 : htmlArea.selectionStart
                                    const end = htmlArea.selectionStart === htmlArea.selectionEnd ? -1 : htmlArea.selectionEnd
                                    const caret = templates.insertPlaceholder(modelData.value, start, end)
                                    htmlArea.cursorPosition = caret
                                }
                            }
                        }
                    }
                }
                PlainSwitch {
                    Accessible.name: text
                    objectName: "templateEnabled"
                    text: "Cho phép sử dụng mẫu"
                    checked: templates.enabled
                    onToggled: templates.enabled = checked
                }
                PlainLabel {
                    visible: templates.versionRows.length > 0
                    text: "Lịch sử phiên bản"
                    color: AppTheme.onSurface
                }
                Repeater {
                    model: templates.versionRows
                    ColumnLayout {
                        required property var modelData
                        spacing: 0
                        PlainLabel { text: modelData.title; color: AppTheme.onSurface }
                        PlainLabel { text: modelData.subtitle; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: templates.issuing
                spacing: 10
                PlainLabel { text: templates.templateName; font.pixelSize: 20; color: AppTheme.onSurface }
                PlainLabel { text: "Tài liệu DOCX sẽ được lưu dưới dạng bản nháp."; color: AppTheme.onSurfaceVariant }
                RowLayout {
                    Layout.fillWidth: true
                    TextField {
                        Accessible.name: "Tìm theo tên hoặc mã hồ sơ lao động"
                        id: workerQuery
                        objectName: "templateWorkerQuery"
                        Layout.fillWidth: true
                        placeholderText: "Tìm theo tên hoặc mã hồ sơ lao động"
                        maximumLength: 120
                        EnterKey.type: Qt.EnterKeySearch
                        text: templates.workerQuery
                        onTextEdited: templates.workerQuery = text
                        onAccepted: templates.findWorkers()
                    }
                    PlainToolButton {
                        icon.source: AppIcons.source("search")
                        Accessible.name: "Tìm hồ sơ"
                        onClicked: templates.findWorkers()
                        PlainToolTip { visible: parent.hovered; text: "Tìm hồ sơ" }
                    }
                }
                ProgressBar { Layout.fillWidth: true; visible: templates.search === DocumentTemplatesState.Running; indeterminate: true }
                ErrorPanel {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 200
                    visible: templates.search === DocumentTemplatesState.Failed
                    error: templates.searchError
                    retry: () => templates.findWorkers()
                }
                PlainLabel { visible: templates.search === DocumentTemplatesState.Empty; text: "Không tìm thấy hồ sơ."; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    Accessible.name: "Hồ sơ lao động"
                    objectName: "templateWorker"
                    visible: templates.search === DocumentTemplatesState.Found
                    Layout.fillWidth: true
                    model: templates.workerOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: templates.workerIndex
                    onActivated: index => templates.chooseWorker(templates.workerOptions[index].value)
                }
            }
            FormTextField {
                objectName: "templatePassword"
                visible: templates.passwordShown
                Layout.fillWidth: true
                field: templates.passwordField
                label: "Xác thực lại bằng mật khẩu"
                secret: true
            }
            PlainLabel {
                objectName: "templateMessage"
                visible: templates.message !== ""
                Layout.fillWidth: true
                text: templates.message
                wrapMode: Text.Wrap
                color: AppTheme.error
            }
            FilledButton {
                Accessible.name: text
                objectName: "templateSubmit"
                enabled: templates.canSubmit
                text: templates.submitText
                onClicked: templates.submit()
            }
            PlainButton {
                Accessible.name: text
                objectName: "templateToggleIssuing"
                visible: templates.canToggleIssuing
                enabled: !templates.busy
                text: templates.toggleText
                onClicked: templates.toggleIssuing()
            }
        }
    }
}
