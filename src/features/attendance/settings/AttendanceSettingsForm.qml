import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The draft of one branch's settings: branch, roles, weekdays, days off, shifts and office areas,
// with the message line and the save button below the scrolling part.
Item {
    id: root
    objectName: "attendanceSettingsForm"
    required property AttendanceSettingsFormState form

    component SectionTitle: PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 12
        font.pixelSize: 16
        font.weight: FontWeights.medium
        color: AppTheme.onSurface
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: flick
            objectName: "attendanceSettingsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                x: 16
                y: 16
                width: Math.min(flick.width - 32, 880)
                spacing: 8

                PlainLabel { text: "Chi nhánh"; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    id: branchChoice
                    objectName: "attendanceSettingsBranch"
                    // Made anew when the form puts the choice back to the current branch.
                    property int version: root.form.branchFieldVersion
                    onVersionChanged: currentIndex = root.form.branchIndex
                    Layout.preferredWidth: 360
                    model: root.form.branchNames
                    currentIndex: root.form.branchIndex
                    enabled: root.form.branchChoiceEnabled
                    Accessible.name: "Chi nhánh"
                    onActivated: index => root.form.chooseBranch(index)
                }
                PlainLabel {
                    objectName: "attendanceSettingsStatus"
                    text: root.form.statusLine
                    color: AppTheme.onSurfaceVariant
                }

                SectionTitle { visible: root.form.showRoles; text: "Nhóm nhận thông báo chấm công" }
                PlainLabel {
                    visible: root.form.showRoles
                    Layout.fillWidth: true
                    text: "Nhận thông báo khi nhân viên đến và rời nơi làm việc."
                    color: AppTheme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Switch {
                    objectName: "attendanceSettingsRoleDirector"
                    visible: root.form.showRoles
                    text: root.form.roleLabels[0]
                    checked: root.form.directorNotified
                    enabled: !root.form.locked
                    Accessible.name: text
                    onToggled: root.form.setRole(0, checked)
                }
                Switch {
                    objectName: "attendanceSettingsRoleHead"
                    visible: root.form.showRoles
                    text: root.form.roleLabels[1]
                    checked: root.form.headNotified
                    enabled: !root.form.locked
                    Accessible.name: text
                    onToggled: root.form.setRole(1, checked)
                }

                SectionTitle { text: "Ngày làm việc" }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    // The seven weekdays are fixed, not data.
                    Repeater {
                        model: 7
                        delegate: PlainButton {
                            required property int index
                            readonly property int weekday: index + 1
                            objectName: "attendanceSettingsDay" + weekday
                            text: weekday === 7 ? "CN" : "T" + (weekday + 1)
                            checkable: true
                            checked: (root.form.weekdays & (1 << weekday)) !== 0
                            enabled: !root.form.locked
                            highlighted: checked
                            font.capitalization: Font.MixedCase
                            Accessible.name: weekday === 7 ? "Chủ nhật" : "Thứ " + (weekday + 1)
                            ToolTip.visible: hovered
                            ToolTip.text: Accessible.name
                            onToggled: root.form.setWeekday(weekday, checked)
                        }
                    }
                }

                SectionTitle { visible: root.form.showDaysOff; text: "Ngày nghỉ theo ngày" }
                PlainLabel {
                    objectName: "attendanceSettingsNoDaysOff"
                    visible: root.form.showDaysOff && daysOffList.count === 0
                    text: "Chưa có ngày nghỉ riêng cho chi nhánh."
                    color: AppTheme.onSurfaceVariant
                }
                ListView {
                    id: daysOffList
                    objectName: "attendanceSettingsDaysOff"
                    visible: root.form.showDaysOff && count > 0
                    Layout.fillWidth: true
                    implicitHeight: 40
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    model: root.form.daysOff
                    delegate: Rectangle {
                        required property string day
                        required property string label
                        implicitWidth: chipRow.implicitWidth + 20
                        height: 36
                        radius: 8
                        color: AppTheme.secondaryContainer
                        RowLayout {
                            id: chipRow
                            anchors.verticalCenter: parent.verticalCenter
                            x: 12
                            spacing: 2
                            PlainLabel { text: label; color: AppTheme.onSecondaryContainer }
                            IconButton {
                                implicitWidth: 32
                                implicitHeight: 32
                                icon.source: AppIcons.source("close")
                                icon.width: 16
                                icon.height: 16
                                enabled: !root.form.locked
                                Accessible.name: "Bỏ ngày nghỉ " + label
                                ToolTip.visible: hovered
                                ToolTip.text: Accessible.name
                                onClicked: root.form.removeDayOff(day)
                            }
                        }
                    }
                }
                OutlinedButton {
                    objectName: "attendanceSettingsAddDayOff"
                    visible: root.form.showDaysOff
                    text: "Thêm ngày nghỉ"
                    icon.source: AppIcons.source("calendar")
                    enabled: !root.form.locked
                    onClicked: {
                        if (root.form.mayPickDayOff())
                            dayOffPicker.openOn(root.form.today())
                    }
                }

                SectionTitle { text: "Ca làm việc" }
                PlainLabel { text: "Giờ Việt Nam (UTC+7)"; color: AppTheme.onSurfaceVariant }
                ListView {
                    objectName: "attendanceSettingsShifts"
                    Layout.fillWidth: true
                    // Cards of one height: the list is as tall as all of them, none left unmade.
                    implicitHeight: root.form.shiftCount * 148 - 8
                    interactive: false
                    spacing: 8
                    model: root.form.shifts
                    delegate: Rectangle {
                        id: shiftCard
                        required property int index
                        required property int number
                        required property string start
                        required property string end
                        required property bool removable
                        width: ListView.view?.width ?? 0
                        height: 140
                        radius: 12
                        color: AppTheme.cardColor
                        border.color: AppTheme.cardBorder
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 12
                            RowLayout {
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: "Ca " + shiftCard.number
                                    font.weight: FontWeights.medium
                                    color: AppTheme.onSurface
                                }
                                IconButton {
                                    objectName: "attendanceSettingsRemoveShift"
                                    visible: shiftCard.removable
                                    icon.source: AppIcons.source("close")
                                    enabled: !root.form.locked
                                    Accessible.name: "Bỏ Ca " + shiftCard.number
                                    ToolTip.visible: hovered
                                    ToolTip.text: Accessible.name
                                    onClicked: root.form.removeShift(shiftCard.index)
                                }
                            }
                            RowLayout {
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    PlainLabel { text: "Bắt đầu"; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
                                    TextField {
                                        objectName: "attendanceSettingsShiftStart"
                                        Layout.fillWidth: true
                                        placeholderText: "HH:mm"
                                        text: shiftCard.start
                                        enabled: !root.form.locked
                                        inputMethodHints: Qt.ImhPreferNumbers
                                        Accessible.name: "Bắt đầu"
                                        onTextEdited: root.form.setShiftStart(shiftCard.index, text)
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    PlainLabel { text: "Kết thúc"; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
                                    TextField {
                                        objectName: "attendanceSettingsShiftEnd"
                                        Layout.fillWidth: true
                                        placeholderText: "HH:mm"
                                        text: shiftCard.end
                                        enabled: !root.form.locked
                                        inputMethodHints: Qt.ImhPreferNumbers
                                        Accessible.name: "Kết thúc"
                                        onTextEdited: root.form.setShiftEnd(shiftCard.index, text)
                                    }
                                }
                            }
                        }
                    }
                }
                OutlinedButton {
                    objectName: "attendanceSettingsAddShift"
                    visible: root.form.canAddShift
                    text: "Thêm ca"
                    icon.source: AppIcons.source("add")
                    enabled: !root.form.locked
                    onClicked: root.form.addShift()
                }

                SectionTitle { text: "Khu vực văn phòng" }
                PlainLabel {
                    visible: root.form.officeCount === 0
                    text: "Chưa có khu vực đã khai báo."
                    color: AppTheme.onSurfaceVariant
                }
                ListView {
                    id: officeList
                    objectName: "attendanceSettingsOffices"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(0, root.form.officeCount * 276 - 8)
                    interactive: false
                    spacing: 8
                    model: root.form.offices
                    delegate: OfficeAreaCard { form: root.form }
                }
                OutlinedButton {
                    objectName: "attendanceSettingsAddOffice"
                    visible: root.form.canAddOffice
                    text: "Thêm khu vực"
                    icon.source: AppIcons.source("location")
                    enabled: !root.form.locked
                    onClicked: root.form.addOffice()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 24
            color: AppTheme.surfaceContainerLow
            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                PlainLabel {
                    objectName: "attendanceSettingsMessage"
                    Layout.fillWidth: true
                    text: root.form.messageLine
                    color: AppTheme.onSurface
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                OutlinedButton {
                    objectName: "attendanceSettingsReload"
                    visible: root.form.showReload
                    enabled: root.form.reloadEnabled
                    text: "Tải cấu hình mới"
                    onClicked: root.form.reload()
                }
                FilledButton {
                    objectName: "attendanceSettingsSave"
                    text: root.form.saveText
                    enabled: root.form.saveEnabled
                    onClicked: root.form.submit()
                }
            }
        }
    }

    DatePickerPopup {
        id: dayOffPicker
        objectName: "attendanceSettingsDayOffPicker"
        title: "Chọn ngày nghỉ của chi nhánh"
        confirm: true
        from: "0001-01-01"
        to: "9999-12-31"
        anchors.centerIn: Overlay.overlay
        onPicked: day => root.form.addDayOff(day)
    }
}
