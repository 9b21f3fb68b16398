import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The record editor's page: a panel in the form's place when the session, the connection or the
// access moved, otherwise the form and its save button.
Page {
    id: page
    objectName: "managementEditorPage"
    required property ManagementEditorState editor

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: page.editor.title
        titleObjectName: "managementEditorTitle"
    }

    Connections {
        target: page.editor
        function onReleaseFocus() { page.forceActiveFocus() }
        function onScrollTo(key) {
            const item = form.fieldItem(key)
            if (item)
                flick.contentY = Math.max(0, Math.min(item.mapToItem(form, 0, 0).y - 16, flick.contentHeight - flick.height))
        }
    }

    EmptyPanel {
        objectName: "managementEditorPanel"
        anchors.fill: parent
        visible: page.editor.body !== ManagementEditorState.Form && page.editor.body !== ManagementEditorState.Checking
        icon: page.editor.body === ManagementEditorState.Offline ? "cloud_off"
            : page.editor.body === ManagementEditorState.Unconfirmed ? "info" : "lock"
        message: page.editor.panelText
    }
    BusyIndicator {
        objectName: "managementEditorChecking"
        anchors.centerIn: parent
        visible: page.editor.body === ManagementEditorState.Checking
        running: visible
        Accessible.name: "Đang tải dữ liệu quản lý"
    }

    Flickable {
        id: flick
        objectName: "managementEditorForm"
        anchors.fill: parent
        visible: page.editor.body === ManagementEditorState.Form
        contentWidth: width
        contentHeight: form.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: 16
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 12

            function fieldItem(key) {
                for (const repeater of [mainRepeater, extraRepeater]) {
                    for (let i = 0; i < repeater.count; ++i) {
                        const item = repeater.itemAt(i)
                        if (item && item.key === key)
                            return item
                    }
                }
                for (let i = 0; i < choiceRepeater.count; ++i) {
                    const item = choiceRepeater.itemAt(i)
                    if (item && item.choice.key === key)
                        return item
                }
                if (key === "username" || key === "temporary_password" || key === "current_password")
                    return account
                return null
            }

            PlainLabel {
                objectName: "managementNoteHint"
                visible: page.editor.noteHintShown
                Layout.fillWidth: true
                text: "Ghi chú hiển thị cho người có quyền xử lý yêu cầu."
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }

            Repeater {
                id: choiceRepeater
                model: page.editor.choices
                delegate: ManagementChoiceRow {
                    Layout.fillWidth: true
                    editor: page.editor
                }
            }

            Repeater {
                id: mainRepeater
                model: page.editor.mainFields
                delegate: ManagementEditorTextField {
                    Layout.fillWidth: true
                    editor: page.editor
                }
            }

            // The login account of a new internal officer.
            ColumnLayout {
                id: account
                objectName: "managementAccountSection"
                visible: page.editor.accountShown
                Layout.fillWidth: true
                spacing: 8
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.outlineVariant }
                PlainLabel { text: "Tài khoản & Phân quyền"; font.weight: FontWeights.medium; font.pixelSize: 16; color: AppTheme.onSurface }
                Switch {
                    objectName: "managementCreateAccount"
                    text: "Tạo tài khoản đăng nhập"
                    Accessible.name: text
                    enabled: !page.editor.submitting
                    checked: page.editor.createAccount
                    onToggled: page.editor.createAccount = checked
                }
                FormTextField {
                    objectName: "managementUsername"
                    visible: page.editor.createAccount
                    Layout.fillWidth: true
                    enabled: !page.editor.submitting
                    field: page.editor.username
                    label: "Tên đăng nhập *"
                }
                FormTextField {
                    objectName: "managementTemporaryPassword"
                    visible: page.editor.createAccount
                    Layout.fillWidth: true
                    enabled: !page.editor.submitting
                    field: page.editor.temporaryPassword
                    label: "Mật khẩu ban đầu *"
                    secret: true
                }
                ProgressBar {
                    visible: page.editor.accountCompanyShown && page.editor.accountCompanies === ManagementEditorState.Loading
                    Layout.fillWidth: true
                    indeterminate: true
                    Accessible.name: "Công ty phụ trách"
                }
                Button {
                    objectName: "managementReloadCompanies"
                    visible: page.editor.accountCompanyShown && page.editor.accountCompanies === ManagementEditorState.Failed
                    enabled: !page.editor.submitting
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Tải lại danh sách công ty"
                    Accessible.name: text
                    onClicked: page.editor.reloadAccountCompanies()
                }
                ManagementChoiceRow {
                    Layout.fillWidth: true
                    visible: page.editor.accountCompanyShown && page.editor.accountCompanies === ManagementEditorState.Ready
                    choice: page.editor.accountCompany
                    editor: page.editor
                }
                FormTextField {
                    objectName: "managementCurrentPassword"
                    visible: page.editor.createAccount
                    Layout.fillWidth: true
                    enabled: !page.editor.submitting
                    field: page.editor.currentPassword
                    label: "Xác nhận mật khẩu hiện tại *"
                    secret: true
                }
            }

            // The officer's other fields, folded.
            ItemDelegate {
                id: more
                objectName: "managementMoreFields"
                visible: page.editor.extraShown
                Layout.fillWidth: true
                property bool open: false
                Accessible.name: "Thông tin bổ sung"
                onClicked: open = !open
                contentItem: RowLayout {
                    PlainLabel { Layout.fillWidth: true; text: "Thông tin bổ sung"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                    AppIcon { iconName: more.open ? "expand_less" : "expand_more"; size: 22; color: AppTheme.onSurfaceVariant }
                }
            }
            ColumnLayout {
                visible: page.editor.extraShown && more.open
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    id: extraRepeater
                    model: page.editor.extraFields
                    delegate: ManagementEditorTextField {
                        Layout.fillWidth: true
                        editor: page.editor
                    }
                }
            }

            PlainLabel {
                objectName: "managementEditorError"
                visible: page.editor.error !== ""
                Layout.fillWidth: true
                text: page.editor.error
                wrapMode: Text.Wrap
                color: AppTheme.error
            }

            FilledButton {
                objectName: "managementEditorSave"
                Layout.fillWidth: true
                Layout.topMargin: 8
                enabled: page.editor.saveEnabled
                text: page.editor.saveText
                onClicked: page.editor.submit()
            }
        }
    }
}
