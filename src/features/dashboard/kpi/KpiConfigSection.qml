import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// A configuration list: the month's targets, the reward rules, or the reconciliation records.
ColumnLayout {
    id: root
    required property KpiConfigSectionState section
    readonly property KpiConfigSectionState s: section
    spacing: 8

    EmptyPanel {
        objectName: "kpiSectionLocked"
        Layout.fillWidth: true
        Layout.preferredHeight: 180
        visible: !root.s.allowed
        icon: "lock"
        message: "Tài khoản chưa có quyền mở phần này."
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: root.s.allowed
        spacing: 8

        OutlinedButton {
            objectName: "kpiSectionMonth"
            visible: root.s.kind === 0
            text: root.s.monthLabel
            icon.source: AppIcons.source("calendar")
            Accessible.name: text
            onClicked: monthPicker.openOn(root.s.pickerInitial)
        }
        DatePickerPopup {
            id: monthPicker
            from: root.s.pickerFirst
            to: root.s.pickerLast
            onPicked: day => root.s.pickMonth(day)
        }
        ColumnLayout {
            visible: root.s.kind === 2
            Layout.fillWidth: true
            spacing: 2
            Label { text: "Trạng thái đối soát"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
            PlainComboBox {
                objectName: "kpiSectionStatus"
                Layout.fillWidth: true
                model: root.s.statusLabels
                currentIndex: root.s.statusIndex
                Accessible.name: "Trạng thái đối soát"
                onActivated: index => root.s.chooseStatus(index)
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            Accessible.name: "Đang tải"
            visible: root.s.load === KpiConfigSectionState.Loading
            indeterminate: true
        }
        ErrorPanel {
            objectName: "kpiSectionError"
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            visible: root.s.load === KpiConfigSectionState.Failed
            error: root.s.error
            retry: () => root.s.refresh()
        }
        FilledButton {
            objectName: "kpiSectionAdd"
            visible: root.s.load === KpiConfigSectionState.Ready && root.s.addLabel !== ""
            text: root.s.addLabel
            icon.source: AppIcons.source("add")
            Accessible.name: text
            onClicked: root.s.open(-1)
        }
        Label {
            objectName: "kpiSectionEmpty"
            visible: root.s.load === KpiConfigSectionState.Ready && root.s.rows.count === 0
            text: "Chưa có dữ liệu phù hợp."
            color: AppTheme.onSurfaceVariant
        }
        ListView {
            objectName: "kpiSectionRows"
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            visible: root.s.load === KpiConfigSectionState.Ready
            interactive: false
            reuseItems: true
            model: root.s.rows
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string title
                required property string subtitle
                width: ListView.view?.width ?? 0
                height: 60
                Accessible.name: title
                onClicked: root.s.open(index)
                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel { Layout.fillWidth: true; text: row.title; elide: Text.ElideRight; font.bold: true; color: AppTheme.onSurface }
                        PlainLabel { Layout.fillWidth: true; text: row.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    }
                    AppIcon { iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
                }
            }
        }
        Button {
            objectName: "kpiSectionMore"
            flat: true
            visible: root.s.moreShown
            enabled: !root.s.loadingMore
            text: root.s.loadingMore ? "Đang tải…" : "Tải thêm"
            Accessible.name: text
            onClicked: root.s.loadMore()
        }
    }
}
