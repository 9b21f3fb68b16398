import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The schedule draft of one officer or of a batch; every rule lives in the form state.
Flickable {
    id: flick
    objectName: "officerScheduleForm"
    required property OfficerScheduleFormState form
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
            objectName: "officerScheduleTitle"
            Layout.fillWidth: true
            text: flick.form.title
            font.pixelSize: 22
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
        }
        PlainLabel {
            objectName: "officerScheduleEffective"
            Layout.fillWidth: true
            text: flick.form.effectiveText
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
        }
        PlainLabel {
            Layout.fillWidth: true
            text: "Lịch hôm nay và lịch sử chấm công giữ nguyên.\nNgày nghỉ chi nhánh vẫn được áp dụng."
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: branchRow.implicitHeight + 24
            radius: 12
            color: AppTheme.surfaceContainerLow
            RowLayout {
                id: branchRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                AppIcon { iconName: "apartment"; size: 24; color: AppTheme.primary; Layout.alignment: Qt.AlignTop }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel { text: "Lịch chi nhánh"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                    PlainLabel {
                        objectName: "officerScheduleBranch"
                        Layout.fillWidth: true
                        text: flick.form.branchText
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
        }
        RowLayout {
            visible: flick.form.overrideText !== ""
            spacing: 12
            AppIcon { iconName: "event"; size: 24; color: AppTheme.primary }
            PlainLabel { objectName: "officerScheduleOverride"; text: flick.form.overrideText; color: AppTheme.onSurface }
        }
        PlainSwitch {
            objectName: "officerScheduleInherit"
            visible: !flick.form.batch
            enabled: !flick.form.saving
            text: "Dùng lịch chi nhánh"
            Accessible.name: text
            checked: flick.form.inherit
            onToggled: flick.form.setInherit(checked)
        }
        PlainLabel {
            visible: flick.form.batch && flick.form.overrideCountText !== ""
            Layout.fillWidth: true
            text: flick.form.overrideCountText
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        Flow {
            visible: flick.form.batch
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [{ label: "Dùng lịch chi nhánh", inherit: true, name: "officerScheduleChipBranch" },
                        { label: "Áp lịch riêng", inherit: false, name: "officerScheduleChipOwn" }]
                delegate: OfficerScheduleChip {
                    required property var modelData
                    objectName: modelData.name
                    enabled: !flick.form.saving
                    label: modelData.label
                    chosen: flick.form.inheritChosen && flick.form.inherit === modelData.inherit
                    onClicked: flick.form.setInherit(modelData.inherit)
                }
            }
        }
        ColumnLayout {
            visible: flick.form.inheritChosen && !flick.form.inherit
            Layout.fillWidth: true
            spacing: 8
            PlainLabel { text: "Ngày làm việc"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: flick.form.weekdays
                    delegate: OfficerScheduleChip {
                        required property var modelData
                        objectName: "officerScheduleDay_" + modelData.day
                        enabled: !flick.form.saving
                        label: modelData.label
                        chosen: modelData.selected
                        onClicked: flick.form.toggleWeekday(modelData.day)
                    }
                }
            }
            PlainLabel { text: "Ca làm việc"; font.weight: FontWeights.medium; color: AppTheme.onSurface }
            Repeater {
                model: flick.form.shifts
                delegate: RowLayout {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            text: modelData.startLabel
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                        }
                        TextField {
                            objectName: "officerScheduleStart_" + index
                            Layout.fillWidth: true
                            enabled: !flick.form.saving
                            placeholderText: "HH:mm"
                            Accessible.name: modelData.startLabel
                            text: modelData.start
                            onTextEdited: flick.form.setShiftStart(index, text)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            text: modelData.endLabel
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                        }
                        TextField {
                            objectName: "officerScheduleEnd_" + index
                            Layout.fillWidth: true
                            enabled: !flick.form.saving
                            placeholderText: "HH:mm"
                            Accessible.name: modelData.endLabel
                            text: modelData.end
                            onTextEdited: flick.form.setShiftEnd(index, text)
                        }
                    }
                    IconButton {
                        objectName: "officerScheduleRemove_" + index
                        Layout.alignment: Qt.AlignBottom
                        visible: modelData.removable
                        enabled: !flick.form.saving
                        icon.source: AppIcons.source("close")
                        Accessible.name: modelData.removeText
                        PlainToolTip { visible: parent.hovered; text: modelData.removeText }
                        onClicked: flick.form.removeShift(index)
                    }
                }
            }
            OutlinedButton {
                objectName: "officerScheduleAddShift"
                visible: flick.form.canAddShift
                enabled: !flick.form.saving
                text: "Thêm ca"
                icon.source: AppIcons.source("add")
                onClicked: flick.form.addShift()
            }
        }
        PlainLabel {
            objectName: "officerScheduleMessage"
            visible: flick.form.message !== ""
            Layout.fillWidth: true
            text: flick.form.message
            wrapMode: Text.Wrap
            color: AppTheme.error
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        FilledButton {
            objectName: "officerScheduleSave"
            enabled: flick.form.saveEnabled
            text: flick.form.saveText
            onClicked: flick.form.save()
        }
    }
}
