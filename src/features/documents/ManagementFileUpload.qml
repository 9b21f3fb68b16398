import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Documents

// The upload form of one protected management file: what may be sent and how large, the
// target's fields, the picked file, the progress and the message. Closes with true once the ERP
// confirmed the stored file.
Page {
    id: page
    objectName: "managementFileUpload"

    required property ContainerHandle container
    // A ManagementFileUploadOptions.
    required property var options
    readonly property alias pageState: form

    ManagementFileUploadState {
        id: form
        container: page.container
        options: page.options
        onFinished: Route.pop(true)
    }

    Keys.onEscapePressed: if (form.leaveAllowed) Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: form.title
        titleObjectName: "fileUploadTitle"
        backObjectName: "fileUploadBack"
        backHandler: () => { if (form.leaveAllowed) Route.pop() }
    }

    EmptyPanel {
        objectName: "fileUploadLocked"
        anchors.fill: parent
        visible: !form.inScope
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }

    Flickable {
        id: flick
        objectName: "fileUploadForm"
        anchors.fill: parent
        visible: form.inScope
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 12

            PlainLabel {
                objectName: "fileUploadContract"
                visible: form.target === ManagementFileUploadState.RecordDocument
                Layout.fillWidth: true
                text: form.contractName
                wrapMode: Text.Wrap
                font.pixelSize: 16
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
            }
            PlainLabel {
                objectName: "fileUploadExtensions"
                Layout.fillWidth: true
                text: form.extensionText
                wrapMode: Text.Wrap
                color: AppTheme.onSurface
            }
            PlainLabel {
                objectName: "fileUploadSize"
                Layout.fillWidth: true
                text: form.sizeText
                color: AppTheme.onSurfaceVariant
            }

            Repeater {
                model: form.target === ManagementFileUploadState.OfficerDocument ? form.officerFields : []
                delegate: Loader {
                    required property var modelData
                    Layout.fillWidth: true
                    sourceComponent: modelData.lines > 1 ? noteField : lineField
                    Component {
                        id: lineField
                        FormTextField {
                            objectName: "fileUploadField_" + modelData.key
                            field: modelData.field
                            label: modelData.label
                            hint: modelData.date ? "DD/MM/YYYY" : ""
                            maximumLength: modelData.limit
                            enabled: form.metadataEditable
                            input.inputMethodHints: modelData.date ? Qt.ImhDate : Qt.ImhNone
                        }
                    }
                    Component {
                        id: noteField
                        ColumnLayout {
                            spacing: 2
                            PlainLabel { text: modelData.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                            TextArea {
                                objectName: "fileUploadField_" + modelData.key + "Input"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 3 * font.pixelSize * 1.5 + topPadding + bottomPadding
                                placeholderText: modelData.label
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                enabled: form.metadataEditable
                                Accessible.name: modelData.label
                                text: modelData.field.text
                                onTextChanged: {
                                    if (text.length > modelData.limit)
                                        remove(modelData.limit, text.length)
                                    if (modelData.field.text !== text)
                                        modelData.field.text = text
                                }
                            }
                        }
                    }
                }
            }

            FormTextField {
                objectName: "fileUploadDocumentTitle"
                visible: form.target === ManagementFileUploadState.RecordDocument
                Layout.fillWidth: true
                field: form.titleField
                label: "Tiêu đề tài liệu (tùy chọn)"
                maximumLength: 255
                enabled: form.titleEditable
            }

            Pane {
                objectName: "fileUploadPicked"
                visible: form.hasFile
                Layout.fillWidth: true
                padding: 12
                background: Rectangle { radius: 12; color: AppTheme.surfaceContainerLow }
                contentItem: RowLayout {
                    spacing: 12
                    AppIcon { iconName: "library_books"; color: AppTheme.primary }
                    PlainLabel {
                        objectName: "fileUploadFileName"
                        Layout.fillWidth: true
                        text: form.fileName
                        maximumLineCount: 2
                        wrapMode: Text.WrapAnywhere
                        elide: Text.ElideRight
                        color: AppTheme.onSurface
                    }
                }
            }

            ColumnLayout {
                visible: form.picking || form.sending
                Layout.fillWidth: true
                spacing: 4
                ProgressBar {
                    objectName: "fileUploadProgress"
                    Layout.fillWidth: true
                    indeterminate: form.picking || form.progress < 0
                    value: form.progress < 0 ? 0 : form.progress
                    Accessible.name: form.picking ? "Đang mở tệp" : "Đang gửi tệp"
                }
                PlainLabel {
                    text: form.picking ? "Đang mở tệp" : "Đang gửi tệp"
                    color: AppTheme.onSurfaceVariant
                }
            }

            PlainLabel {
                objectName: "fileUploadError"
                visible: form.error !== ""
                Layout.fillWidth: true
                text: form.error
                wrapMode: Text.Wrap
                color: AppTheme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: form.error
            }

            OutlinedButton {
                objectName: "fileUploadPick"
                Layout.fillWidth: true
                enabled: form.actionsEnabled
                text: form.pickLabel
                icon.source: AppIcons.source("folder_copy")
                onClicked: form.pick()
            }
            FilledButton {
                objectName: "fileUploadSend"
                visible: form.hasFile
                Layout.fillWidth: true
                enabled: form.actionsEnabled
                text: form.sendLabel
                icon.source: AppIcons.source("send")
                onClicked: form.send()
            }
        }
    }
}
