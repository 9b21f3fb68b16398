import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management
import Vudar.Documents

// The quick worker form, full or contact-only.
Flickable {
    id: root
    objectName: "quickWorkerForm"
    required property ManagementQuickWorkerForm form

    contentHeight: column.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    component Choice: ColumnLayout {
        id: choiceView
        required property ManagementWorkerFormChoice choice
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        PlainLabel { text: choiceView.choice.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        PlainComboBox {
            objectName: "workerForm_" + choiceView.choice.key
            Layout.fillWidth: true
            enabled: choiceView.choice.enabled
            model: choiceView.choice.options
            textRole: "label"
            valueRole: "value"
            currentIndex: choiceView.choice.currentIndex
            displayText: currentIndex < 0 ? "Chọn" : currentText
            Accessible.name: choiceView.choice.label
            onActivated: index => choiceView.choice.select(index)
        }
    }
    component DateField: ColumnLayout {
        id: dateView
        required property string key
        required property string label
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        PlainLabel { text: dateView.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        RowLayout {
            Layout.fillWidth: true
            OutlinedButton {
                objectName: "workerFormDate_" + dateView.key
                Layout.fillWidth: true
                enabled: !root.form.saving
                icon.source: AppIcons.source("calendar")
                text: root.form.valuesSerial >= 0 ? root.form.dateText(dateView.key) : ""
                onClicked: {
                    picker.key = dateView.key
                    picker.openOn(root.form.dateStart(dateView.key))
                }
            }
            IconButton {
                objectName: "workerFormDateClear_" + dateView.key
                visible: root.form.valuesSerial >= 0 && root.form.value(dateView.key) !== ""
                enabled: !root.form.saving
                icon.source: AppIcons.source("close")
                Accessible.name: "Bỏ " + dateView.label
                ToolTip.visible: hovered
                ToolTip.text: "Bỏ " + dateView.label
                onClicked: root.form.clearDate(dateView.key)
            }
        }
    }
    // A button, so the keyboard reaches it as the pointer does.
    component PhotoTile: AbstractButton {
        id: photo
        required property string label
        required property string status
        required property string side
        required property var picture
        required property bool broken
        readonly property bool pictured: picture && picture.width > 0
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        enabled: root.form.saveEnabled
        focusPolicy: Qt.StrongFocus
        padding: 12
        Accessible.role: Accessible.Button
        Accessible.name: label
        background: Rectangle {
            radius: 12
            color: AppTheme.cardColor
            border.color: photo.visualFocus ? AppTheme.primary : AppTheme.cardBorder
            border.width: photo.visualFocus ? 2 : 1
        }
        contentItem: ColumnLayout {
            spacing: 4
            AttachmentImage {
                visible: photo.pictured && !photo.broken
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                image: photo.picture
            }
            AppIcon {
                visible: !photo.pictured || photo.broken
                Layout.alignment: Qt.AlignHCenter
                iconName: photo.broken ? "image" : "photo_camera"
                size: 40
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel { Layout.alignment: Qt.AlignHCenter; text: photo.label; color: AppTheme.onSurface }
            PlainLabel { Layout.alignment: Qt.AlignHCenter; text: photo.status; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        onClicked: root.form.choosePhoto(photo.side)
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: Math.min(root.width - 32, 720)
        spacing: 12

        // Contact-only.
        PlainLabel {
            visible: root.form.contactOnly
            Layout.fillWidth: true
            text: "Chỉ sửa thông tin liên hệ trong phạm vi chi nhánh."
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        // The full form opens with the card photos.
        RowLayout {
            visible: !root.form.contactOnly
            Layout.fillWidth: true
            spacing: 12
            PhotoTile {
                objectName: "workerFormPhoto_front"; side: "front"; label: "CCCD mặt trước"; status: root.form.frontStatus
                picture: root.form.frontPicture; broken: root.form.frontBroken
            }
            PhotoTile {
                objectName: "workerFormPhoto_back"; side: "back"; label: "CCCD mặt sau"; status: root.form.backStatus
                picture: root.form.backPicture; broken: root.form.backBroken
            }
        }
        FormTextField {
            objectName: "workerFormFullName"
            visible: !root.form.contactOnly || root.form.contactKeys.indexOf("full_name") >= 0
            Layout.fillWidth: true
            field: root.form.fullName
            label: root.form.contactOnly ? "Họ và tên" : "Họ và tên *"
            enabled: !root.form.saving
        }

        FormTextField {
            objectName: "workerFormCccd"
            visible: !root.form.contactOnly
            Layout.fillWidth: true
            field: root.form.cccd
            label: "Số CCCD *"
            hint: "12 chữ số"
            digitsOnly: true
            maximumLength: 12
            enabled: !root.form.saving
            input.readOnly: root.form.editing
        }
        RowLayout {
            visible: !root.form.contactOnly
            Layout.fillWidth: true
            spacing: 12
            DateField { key: "date_of_birth"; label: "Ngày sinh" }
            Choice { choice: root.form.gender }
        }
        FormTextField {
            objectName: "workerFormPhone"
            visible: !root.form.contactOnly || root.form.contactKeys.indexOf("phone") >= 0
            Layout.fillWidth: true
            field: root.form.phone
            label: "Số điện thoại lao động *"
            enabled: !root.form.saving
            input.inputMethodHints: Qt.ImhDialableCharactersOnly
        }
        RowLayout {
            visible: !root.form.contactOnly
            Layout.fillWidth: true
            spacing: 12
            Choice { choice: root.form.company }
            Choice { choice: root.form.recruiter }
        }
        RowLayout {
            visible: !root.form.contactOnly
            Layout.fillWidth: true
            spacing: 12
            DateField { key: "start_date"; label: "Ngày vào làm" }
            DateField { key: "end_date"; label: "Ngày nghỉ việc" }
        }
        Button {
            id: more
            objectName: "workerFormMore"
            visible: !root.form.contactOnly
            flat: true
            checkable: true
            font.capitalization: Font.MixedCase
            icon.source: AppIcons.source(checked ? "expand_less" : "expand_more")
            text: "Thông tin bổ sung"
            Accessible.name: text
        }
        ColumnLayout {
            visible: !root.form.contactOnly && more.checked
            Layout.fillWidth: true
            spacing: 12
            FormTextField {
                Layout.fillWidth: true
                field: root.form.badge
                label: "Mã thẻ nhà máy"
                enabled: !root.form.saving
            }
            FormTextField {
                Layout.fillWidth: true
                field: root.form.permanentAddress
                label: "Địa chỉ thường trú"
                enabled: !root.form.saving
            }
            DateField { key: "issue_date"; label: "Ngày cấp CCCD" }
            FormTextField {
                Layout.fillWidth: true
                field: root.form.issuePlace
                label: "Nơi cấp CCCD"
                enabled: !root.form.saving
            }
        }
        FormTextField {
            objectName: "workerFormAddress"
            visible: root.form.contactOnly && root.form.contactKeys.indexOf("permanent_address") >= 0
            Layout.fillWidth: true
            field: root.form.permanentAddress
            label: "Địa chỉ thường trú"
            enabled: !root.form.saving
        }
        FormTextField {
            objectName: "workerFormNote"
            visible: root.form.contactOnly && root.form.contactKeys.indexOf("note") >= 0
            Layout.fillWidth: true
            field: root.form.note
            label: "Ghi chú"
            enabled: !root.form.saving
        }

        PlainLabel {
            objectName: "workerFormError"
            visible: root.form.error !== ""
            Layout.fillWidth: true
            text: root.form.error
            wrapMode: Text.Wrap
            color: AppTheme.error
        }
        OutlinedButton {
            objectName: "workerFormDuplicate"
            visible: root.form.duplicateShown
            text: "Mở hồ sơ hiện có"
            onClicked: root.form.openDuplicate()
        }
        OutlinedButton {
            objectName: "workerFormReload"
            visible: root.form.stale
            icon.source: AppIcons.source("refresh")
            text: "Tải lại từ ERP"
            onClicked: root.form.reload()
        }
        FilledButton {
            objectName: "workerFormSave"
            Layout.fillWidth: true
            enabled: root.form.saveEnabled
            icon.source: AppIcons.source("save")
            text: root.form.saving ? "Đang lưu…" : "Lưu hồ sơ"
            onClicked: root.form.save()
        }
    }

    DatePickerPopup {
        id: picker
        objectName: "workerFormPicker"
        property string key
        from: root.form.dateFrom()
        to: root.form.dateTo()
        onPicked: day => root.form.pickDate(key, day)
    }
}
