import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard
import Vudar.Management

// A branch's reward rules, each opening the KPI rule editor; sized to its content.
ColumnLayout {
    id: root
    objectName: "branchRewardRulesSection"
    required property ContainerHandle container
    required property var session
    // 0: the section offers the branch choice.
    property int fixedBranch: 0
    readonly property alias sectionState: rules
    spacing: 12

    BranchRewardRulesSectionState {
        id: rules
        container: root.container
        session: root.session
        fixedBranch: root.fixedBranch
    }

    EmptyPanel {
        objectName: "branchRewardRulesLocked"
        Layout.fillWidth: true
        visible: rules.body === BranchRewardRulesSectionState.Locked || rules.body === BranchRewardRulesSectionState.Offline
        icon: rules.body === BranchRewardRulesSectionState.Offline ? "cloud_off" : "lock"
        message: rules.body === BranchRewardRulesSectionState.Offline ? "Kết nối Internet để xem và sửa chính sách thưởng."
                                                                      : "Phiên hoặc chi nhánh đã thay đổi. Vui lòng mở lại cấu hình."
    }
    ManagementLoading {
        Layout.fillWidth: true
        visible: rules.body === BranchRewardRulesSectionState.Loading
    }
    ErrorPanel {
        objectName: "branchRewardRulesError"
        Layout.fillWidth: true
        Layout.preferredHeight: 200
        visible: rules.body === BranchRewardRulesSectionState.Failed
        error: rules.error
        retry: () => rules.retry()
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: rules.body === BranchRewardRulesSectionState.Page
        spacing: 8

        KpiOptionField {
            objectName: "branchRewardRulesBranch"
            Layout.fillWidth: true
            visible: rules.branchShown
            field: rules.branchField
        }
        FilledButton {
            objectName: "branchRewardRulesAdd"
            text: "Thêm chính sách"
            icon.source: AppIcons.source("add")
            Accessible.name: text
            enabled: rules.addEnabled
            onClicked: rules.add()
        }
        PlainLabel {
            objectName: "branchRewardRulesEmpty"
            visible: rules.rows.length === 0
            text: "Chi nhánh chưa có chính sách thưởng riêng."
            color: AppTheme.onSurfaceVariant
        }
        Repeater {
            model: rules.rows
            delegate: ItemDelegate {
                id: row
                required property int index
                required property var modelData
                objectName: "branchRewardRule_" + index
                Layout.fillWidth: true
                height: 60
                Accessible.name: modelData.title
                onClicked: rules.edit(index)
                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel { Layout.fillWidth: true; text: row.modelData.title; elide: Text.ElideRight; font.bold: true; color: AppTheme.onSurface }
                        PlainLabel { Layout.fillWidth: true; text: row.modelData.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    }
                    AppIcon { iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
                }
            }
        }
    }
}
