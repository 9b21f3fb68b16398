import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The library editor of one mode: the ERP's management form, the fields the mode needs, one send.
Page {
    id: page
    objectName: "documentLibraryEditorPage"

    required property ContainerHandle container
    required property var session
    property int mode: 0
    property var documentId: 0
    property var versionId: 0
    readonly property alias pageState: editor

    DocumentLibraryEditorState {
        id: editor
        container: page.container
        session: page.session
        mode: page.mode
        documentId: page.documentId
        versionId: page.versionId
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: editor.title
        titleObjectName: "libraryEditorTitle"
        backObjectName: "libraryEditorBack"
    }

    EmptyPanel {
        objectName: "libraryEditorLocked"
        anchors.fill: parent
        visible: editor.body === DocumentLibraryEditorState.Locked
        icon: "lock"
        message: "Phiên hoặc chi nhánh đã thay đổi."
    }
    ErrorPanel {
        anchors.fill: parent
        visible: editor.body === DocumentLibraryEditorState.Failed
        error: editor.loadError
        retry: () => editor.retry()
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: editor.body === DocumentLibraryEditorState.Loading
        running: visible
    }

    Flickable {
        anchors.fill: parent
        visible: editor.body === DocumentLibraryEditorState.Form
        contentHeight: form.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: form
            x: 16
            y: 16
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            enabled: !editor.busy

            PlainLabel {
                visible: editor.confirmMode
                Layout.fillWidth: true
                text: editor.documentTitle
                wrapMode: Text.Wrap
                font.pixelSize: 22
                color: AppTheme.onSurface
            }
            PlainLabel {
                visible: editor.confirmMode
                Layout.fillWidth: true
                text: editor.explanation
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: !editor.confirmMode
                spacing: 12
                PlainLabel { visible: editor.branchOptions.length > 0; text: "Phạm vi tài liệu"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    Accessible.name: "Phạm vi tài liệu"
                    objectName: "libraryEditorBranch"
                    visible: editor.branchOptions.length > 0
                    Layout.fillWidth: true
                    model: editor.branchOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: editor.branchIndex
                    onActivated: index => editor.chooseBranch(editor.branchOptions[index].value)
                }
                PlainLabel { text: "Thư mục"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    Accessible.name: "Thư mục"
                    objectName: "libraryEditorFolder"
                    Layout.fillWidth: true
                    model: editor.folderOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: editor.folderIndex
                    onActivated: index => editor.chooseFolder(editor.folderOptions[index].value)
                }
                TextField {
                    objectName: "libraryEditorName"
                    Layout.fillWidth: true
                    placeholderText: editor.nameLabel
                    maximumLength: editor.nameLimit
                    text: editor.name
                    selectByMouse: true
                    Accessible.name: editor.nameLabel
                    onTextEdited: editor.name = text
                }
                PlainLabel { visible: editor.nameError !== ""; text: editor.nameError; color: AppTheme.error; font.pixelSize: 12 }
                PlainLabel { text: "Danh mục"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    Accessible.name: "Danh mục"
                    objectName: "libraryEditorCategory"
                    Layout.fillWidth: true
                    model: editor.categoryOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: editor.categoryIndex
                    onActivated: index => editor.chooseCategory(editor.categoryOptions[index].value)
                }
                PlainTextArea {
                    Accessible.name: "Mô tả"
                    objectName: "libraryEditorDescription"
                    visible: !editor.folderMode
                    Layout.fillWidth: true
                    Layout.preferredHeight: 88
                    placeholderText: "Mô tả"
                    text: editor.description
                    wrapMode: TextEdit.Wrap
                    onTextChanged: if (text !== editor.description) editor.description = text
                }
                OutlinedButton {
                    Accessible.name: text
                    objectName: "libraryEditorFile"
                    visible: !editor.folderMode
                    text: editor.fileLabel
                    icon.source: AppIcons.source("attach_file")
                    onClicked: editor.pickFile()
                }
                PlainLabel { visible: editor.audienceOptions.length > 0; text: "Đối tượng xem"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    Accessible.name: "Đối tượng xem"
                    objectName: "libraryEditorAudience"
                    visible: editor.audienceOptions.length > 0
                    enabled: editor.configurable
                    Layout.fillWidth: true
                    model: editor.audienceOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: editor.audienceIndex
                    onActivated: index => editor.chooseAudience(editor.audienceOptions[index].value)
                }
                PlainSwitch {
                    Accessible.name: text
                    objectName: "libraryEditorStatus"
                    text: editor.statusLabel
                    enabled: editor.configurable
                    checked: editor.status
                    onToggled: editor.status = checked
                }
                PlainSwitch {
                    Accessible.name: text
                    visible: !editor.folderMode
                    text: "Cho phép xem trước"
                    enabled: editor.configurable
                    checked: editor.canPreview
                    onToggled: editor.canPreview = checked
                }
                PlainSwitch {
                    Accessible.name: text
                    visible: !editor.folderMode
                    text: "Cho phép tải xuống"
                    enabled: editor.configurable
                    checked: editor.canDownload
                    onToggled: editor.canDownload = checked
                }
                PlainSwitch {
                    Accessible.name: text
                    visible: !editor.folderMode
                    text: "Đánh dấu nổi bật"
                    enabled: editor.configurable
                    checked: editor.featured
                    onToggled: editor.featured = checked
                }
            }
            FormTextField {
                objectName: "libraryEditorPassword"
                visible: editor.stepUp
                Layout.fillWidth: true
                field: editor.passwordField
                label: "Xác thực lại bằng mật khẩu"
                secret: true
            }
            PlainLabel {
                objectName: "libraryEditorError"
                visible: editor.errorText !== ""
                Layout.fillWidth: true
                text: editor.errorText
                wrapMode: Text.Wrap
                color: AppTheme.error
            }
            FilledButton {
                Accessible.name: text
                objectName: "libraryEditorSubmit"
                enabled: !editor.busy
                text: editor.submitText
                onClicked: editor.submit(false)
            }
            PlainButton {
                Accessible.name: text
                objectName: "libraryEditorRemoveFolder"
                visible: editor.canRemoveFolder
                enabled: !editor.busy
                text: "Xóa thư mục trống"
                onClicked: editor.submit(true)
            }
        }
    }
}
