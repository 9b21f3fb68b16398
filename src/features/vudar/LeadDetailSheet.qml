import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Vudar

// The lead detail sheet of the leads list: locked for good once it lost its session or rights.
Rectangle {
    id: root
    objectName: "leadDetailSheet"
    required property LeadDetailSheetState sheet

    implicitWidth: 560
    implicitHeight: frame.implicitHeight
    color: AppTheme.dark ? "#101215" : AppTheme.surface

    LeadDetailFrame {
        id: frame
        anchors.fill: parent
        onCloseRequested: root.sheet.close()

        EmptyPanel {
            objectName: "leadDetailLocked"
            anchors.fill: parent
            visible: root.sheet.lost
            icon: "lock"
            message: "Chưa xác minh được quyền xem Lead này."
        }
        LeadDetailContent {
            anchors.fill: parent
            visible: !root.sheet.lost
            detail: root.sheet
            showStageLabel: false
            onOpenConversation: root.sheet.openMessenger()
            onContactRequested: (action) => root.sheet.contact(action)
            assignAction: root.sheet.assignShown ? assignButton : null
            stageControl: stageField
            footer: root.sheet.conversionShown ? conversionButton : null
        }
    }

    Component {
        id: assignButton
        IconButton {
            objectName: "leadDetailAssign"
            enabled: !root.sheet.saving
            icon.source: AppIcons.source("manage_accounts")
            icon.color: AppTheme.onSurface
            Accessible.name: "Phân công Lead"
            ToolTip.text: Accessible.name
            ToolTip.visible: hovered
            onClicked: root.sheet.assign()
        }
    }
    Component {
        id: stageField
        ColumnLayout {
            spacing: 2
            // A new field after every attempt shows the lead's own stage again.
            Loader {
                Layout.fillWidth: true
                property int version: root.sheet.stageFieldVersion
                onVersionChanged: { active = false; active = true }
                sourceComponent: PlainComboBox {
                    objectName: "leadDetailStageField"
                    enabled: root.sheet.stageEnabled
                    model: root.sheet.stageLabels
                    currentIndex: root.sheet.stageIndex
                    displayText: currentIndex < 0 ? "Chưa rõ giai đoạn" : currentText
                    Accessible.name: "Giai đoạn xử lý"
                    onActivated: (index) => root.sheet.pickStage(index)
                }
            }
            Label {
                visible: root.sheet.saving
                text: "Đang lưu..."
                color: AppTheme.onSurfaceVariant
            }
        }
    }
    Component {
        id: conversionButton
        Button {
            objectName: "leadDetailConversion"
            flat: true
            enabled: !root.sheet.saving
            font.capitalization: Font.MixedCase
            icon.source: AppIcons.source("verified")
            text: "Thông tin chuyển đổi"
            Accessible.name: text
            onClicked: root.sheet.convert()
        }
    }
}
