import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// Who may manage KPI configuration on the user's behalf, granted or revoked one manager at a time.
Item {
    id: root
    required property KpiDelegationState delegation
    property bool expanded: true
    implicitHeight: delegation.shown ? pane.implicitHeight : 0

    DashboardCard {
        id: pane
        width: parent.width
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppIcon { iconName: "admin"; size: 20; color: AppTheme.primary }
            Label { Layout.fillWidth: true; text: "Ủy quyền quản lý KPI"; font.bold: true; font.pixelSize: 15; color: AppTheme.onSurface }
            IconButton {
                objectName: "kpiDelegationToggle"
                icon.source: AppIcons.source("expand_more")
                icon.color: AppTheme.onSurfaceVariant
                rotation: root.expanded ? 180 : 0
                Accessible.name: "Ủy quyền quản lý KPI"
                onClicked: root.expanded = !root.expanded
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: root.expanded
            spacing: 4
            ProgressBar {
                Layout.fillWidth: true
                Accessible.name: "Đang tải"
                visible: root.delegation.load === KpiDelegationState.Loading
                indeterminate: true
            }
            ErrorPanel {
                Layout.fillWidth: true
                Layout.preferredHeight: 200
                visible: root.delegation.load === KpiDelegationState.Failed
                error: root.delegation.error
                retry: () => root.delegation.reload()
            }
            Label {
                objectName: "kpiDelegationEmpty"
                visible: root.delegation.load === KpiDelegationState.Ready && root.delegation.managers.count === 0
                text: "Chưa có quản lý đủ điều kiện ủy quyền."
                color: AppTheme.onSurfaceVariant
            }
            ListView {
                objectName: "kpiDelegationRows"
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                visible: root.delegation.load === KpiDelegationState.Ready
                interactive: false
                reuseItems: true
                model: root.delegation.managers
                delegate: ItemDelegate {
                    id: manager
                    required property int index
                    required property string title
                    required property string subtitle
                    required property string actionText
                    required property bool actionEnabled
                    width: ListView.view?.width ?? 0
                    height: 60
                    Accessible.name: title
                    contentItem: RowLayout {
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel { Layout.fillWidth: true; text: manager.title; elide: Text.ElideRight; font.bold: true; color: AppTheme.onSurface }
                            PlainLabel { Layout.fillWidth: true; text: manager.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                        }
                        Button {
                            flat: true
                            text: manager.actionText
                            enabled: manager.actionEnabled
                            Accessible.name: text + " " + manager.title
                            onClicked: root.delegation.change(manager.index)
                        }
                    }
                }
            }
        }
    }
}
