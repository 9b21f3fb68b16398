import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// One office area of the settings form: its switch, position line, radius and accuracy, and the
// map, edit and device-position buttons.
Rectangle {
    id: card
    required property AttendanceSettingsFormState form
    // The form goes before its cards when the page closes.
    readonly property bool locked: !form || form.locked
    readonly property bool formLocating: form !== null && form.locating
    required property int index
    required property string title
    required property bool areaEnabled
    required property bool canSwitch
    required property string stateLine
    required property string positionLine
    required property string radiusText
    required property string accuracy
    required property string accuracyHint
    required property bool hasMenu
    required property bool archiveMenu
    required property bool clearEnabled
    required property string disableText
    required property bool disableEnabled
    required property bool canViewMap
    required property bool locating

    objectName: "officeAreaCard"
    width: ListView.view?.width ?? 0
    // One height for every card, so that the list knows its length without making every card.
    height: 268
    radius: 12
    color: AppTheme.cardColor
    border.color: AppTheme.cardBorder

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 4

        RowLayout {
            PlainLabel {
                Layout.fillWidth: true
                text: card.title
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
            }
            IconButton {
                objectName: "officeAreaMenu"
                visible: card.hasMenu
                icon.source: AppIcons.source("more_vert")
                enabled: !card.locked
                Accessible.name: "Thao tác khu vực"
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: menu.open()
                Menu {
                    id: menu
                    MenuItem {
                        objectName: "officeAreaClear"
                        visible: card.archiveMenu
                        height: visible ? implicitHeight : 0
                        text: "Xóa vị trí"
                        enabled: card.clearEnabled
                        onTriggered: card.form.officeAction(card.index, "clear")
                    }
                    MenuItem {
                        objectName: "officeAreaArchive"
                        visible: card.archiveMenu
                        height: visible ? implicitHeight : 0
                        text: "Xóa khu vực"
                        onTriggered: card.form.officeAction(card.index, "archive")
                    }
                    MenuItem {
                        objectName: "officeAreaDisable"
                        visible: !card.archiveMenu
                        height: visible ? implicitHeight : 0
                        text: card.disableText
                        enabled: card.disableEnabled
                        onTriggered: card.form.officeAction(card.index, "disable")
                    }
                }
            }
        }
        Switch {
            objectName: "officeAreaSwitch"
            visible: card.canSwitch
            text: "Dùng khu vực này để chấm công"
            checked: card.areaEnabled
            enabled: !card.locked && card.positionLine !== "Chưa có vị trí văn phòng"
            Accessible.name: text
            onToggled: card.form.setOfficeEnabled(card.index, checked)
        }
        PlainLabel {
            visible: !card.canSwitch
            text: card.stateLine
            color: AppTheme.onSurfaceVariant
        }
        PlainLabel {
            objectName: "officeAreaPosition"
            text: card.positionLine
            color: AppTheme.onSurfaceVariant
        }
        RowLayout {
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel { text: "Bán kính (m)"; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
                TextField {
                    objectName: "officeAreaRadius"
                    Layout.fillWidth: true
                    text: card.radiusText
                    enabled: !card.locked
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.name: "Bán kính (m)"
                    onTextEdited: card.form.setOfficeRadius(card.index, text)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel { text: "Sai số tối đa (m)"; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
                TextField {
                    objectName: "officeAreaAccuracy"
                    Layout.fillWidth: true
                    text: card.accuracy
                    placeholderText: card.accuracyHint
                    enabled: !card.locked
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.name: "Sai số tối đa (m)"
                    onTextEdited: card.form.setOfficeAccuracy(card.index, text)
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            OutlinedButton {
                objectName: "officeAreaViewMap"
                text: "Xem bản đồ"
                icon.source: AppIcons.source("open_in_new")
                enabled: !card.locked && card.canViewMap
                onClicked: card.form.viewOfficeMap(card.index)
            }
            OutlinedButton {
                objectName: "officeAreaEdit"
                text: "Chỉnh sửa"
                icon.source: AppIcons.source("location")
                enabled: !card.locked && !card.formLocating
                onClicked: card.form.editOffice(card.index)
            }
            OutlinedButton {
                objectName: "officeAreaLocate"
                text: card.locating ? "Đang lấy vị trí…" : "Dùng vị trí hiện tại"
                icon.source: AppIcons.source("sensors")
                enabled: !card.locked && !card.formLocating
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: card.form.fillOfficeLocation(card.index)
            }
        }
    }
}
