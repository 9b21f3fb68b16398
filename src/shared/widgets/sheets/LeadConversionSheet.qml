import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A successful lead recorded as a candidate of a client company, or its record adjusted.
Item {
    id: sheet
    objectName: "leadConversionSheet"

    required property LeadConversionSheetState conversion
    readonly property LeadConversionSheetState c: conversion

    implicitWidth: 520
    implicitHeight: c.status === "revoked" ? 200 : 560

    EmptyPanel {
        objectName: "conversionRevoked"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 200
        visible: sheet.c.status === "revoked"
        icon: "lock"
        message: "Mở lại hồ sơ để xác minh phiên và quyền truy cập."
    }
    DatePickerPopup {
        id: dayPicker
        from: sheet.c.firstDay
        to: sheet.c.lastDay
        onPicked: (day) => sheet.c.pickDay(day)
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: sheet.c.status === "loading"
        visible: running
    }
    ErrorPanel {
        objectName: "conversionError"
        anchors.fill: parent
        visible: sheet.c.status === "error"
        error: "Chưa tải được thông tin chuyển đổi."
        retry: () => sheet.c.reload()
    }
    EmptyPanel {
        objectName: "conversionMismatch"
        anchors.fill: parent
        visible: sheet.c.status === "mismatch"
        icon: "info"
        message: "ERP liên kết bước Thành công với hội thoại khác. Mở hồ sơ từ danh sách Lead để tiếp tục."
    }

    Flickable {
        anchors.fill: parent
        visible: sheet.c.status === "form"
        contentHeight: form.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: form
            x: 20
            y: 8
            width: parent.width - 40
            spacing: 12

            Label {
                text: "Thành công"
                font.pixelSize: 20
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }
            PlainLabel {
                objectName: "conversionRecordStatus"
                visible: sheet.c.hasRecord
                text: sheet.c.recordStatus
                color: AppTheme.primary
                font.bold: true
            }
            FormTextField {
                objectName: "conversionCccd"
                Layout.fillWidth: true
                visible: sheet.c.editable
                enabled: !sheet.c.saving
                field: sheet.c.cccd
                label: "CCCD"
                hint: sheet.c.cccdHint
                maximumLength: 12
                secret: true
                digitsOnly: true
            }
            PlainComboBox {
                objectName: "conversionCompany"
                Layout.fillWidth: true
                visible: sheet.c.companyChoice
                enabled: !sheet.c.saving
                model: sheet.c.companies
                textRole: "name"
                currentIndex: sheet.c.companyIndex
                displayText: currentIndex < 0 ? "Công ty / nhà máy" : currentText
                Accessible.name: "Công ty / nhà máy"
                onActivated: (index) => sheet.c.chooseCompany(index)
                delegate: ItemDelegate {
                    required property string name
                    required property int index
                    width: ListView.view ? ListView.view.width : 200
                    contentItem: PlainLabel { text: parent.name; elide: Text.ElideRight }
                    Accessible.name: name
                }
            }
            PlainLabel {
                visible: sheet.c.companyChoice && sheet.c.companyError !== ""
                text: sheet.c.companyError
                color: AppTheme.error
                font.pixelSize: 12
            }
            PlainLabel {
                objectName: "conversionCompanyLine"
                visible: !sheet.c.companyChoice
                Layout.fillWidth: true
                text: sheet.c.companyLine
                wrapMode: Text.Wrap
                color: AppTheme.onSurface
            }
            Button {
                objectName: "conversionStartDate"
                visible: sheet.c.editable
                enabled: !sheet.c.saving
                flat: true
                font.capitalization: Font.MixedCase
                icon.source: AppIcons.source("calendar")
                text: sheet.c.startDateText
                Accessible.name: text
                onClicked: dayPicker.openOn(sheet.c.pickerDay)
            }
            PlainLabel {
                visible: !sheet.c.editable
                text: sheet.c.startDateText
                color: AppTheme.onSurface
            }
            FormTextField {
                objectName: "conversionReason"
                Layout.fillWidth: true
                visible: sheet.c.editable && sheet.c.hasRecord
                enabled: !sheet.c.saving
                field: sheet.c.reason
                label: "Lý do điều chỉnh"
                maximumLength: 250
            }
            PlainLabel {
                objectName: "conversionErrorText"
                visible: sheet.c.error !== ""
                Layout.fillWidth: true
                text: sheet.c.error
                wrapMode: Text.Wrap
                color: AppTheme.error
            }
            Label {
                objectName: "conversionNoRight"
                visible: sheet.c.noRight
                Layout.fillWidth: true
                text: "Chưa có quyền ghi nhận chuyển đổi cho hồ sơ này."
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }
            FilledButton {
                objectName: "conversionSave"
                visible: sheet.c.editable
                Layout.fillWidth: true
                enabled: !sheet.c.saving
                text: sheet.c.saveText
                onClicked: sheet.c.save()
            }
        }
    }
}
