import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A lead's detail body: identity, contact buttons, owner, stage, history and facts. The opener
// plugs in its own assignment button, stage control and footer.
Flickable {
    id: content
    required property QtObject detail
    property Component assignAction: null
    property Component stageControl: null
    property bool showStageLabel: false
    property Component footer: null

    signal openConversation()
    signal contactRequested(string action)

    contentHeight: column.implicitHeight + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 18
        width: content.width - 36
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            LeadDetailIdentity {
                Layout.fillWidth: true
                detail: content.detail
                onOpenConversation: content.openConversation()
            }
            LeadContactButton {
                objectName: "leadDetailCall"
                visible: content.detail.contactShown
                contactAction: "call"
                framed: false
                onClicked: content.contactRequested("call")
            }
            LeadContactButton {
                objectName: "leadDetailZalo"
                visible: content.detail.contactShown
                contactAction: "zalo"
                framed: false
                onClicked: content.contactRequested("zalo")
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.outlineVariant }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                Layout.preferredWidth: 5
                text: "Người phụ trách"
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel {
                objectName: "leadDetailOwner"
                Layout.fillWidth: true
                Layout.preferredWidth: 6
                horizontalAlignment: Text.AlignRight
                text: content.detail.ownerText
                elide: Text.ElideRight
                color: AppTheme.onSurface
            }
            Loader { sourceComponent: content.assignAction; active: content.assignAction !== null }
        }
        Label { text: "Giai đoạn xử lý"; color: AppTheme.onSurfaceVariant }
        PlainLabel {
            objectName: "leadDetailStage"
            visible: content.stageControl === null || content.showStageLabel
            text: content.detail.stageText
            color: AppTheme.onSurface
        }
        Loader { Layout.fillWidth: true; sourceComponent: content.stageControl; active: content.stageControl !== null }
        Loader { Layout.fillWidth: true; sourceComponent: content.footer; active: content.footer !== null }
        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.outlineVariant }
        Label {
            text: "Lịch sử hoạt động"
            font.pixelSize: 16
            font.weight: FontWeights.extraBold
            color: AppTheme.onSurface
        }
        Label {
            objectName: "leadDetailNoHistory"
            visible: historyList.count === 0
            text: "Chưa có hoạt động được ghi nhận."
            color: AppTheme.onSurfaceVariant
        }
        ListView {
            id: historyList
            objectName: "leadDetailHistory"
            Layout.fillWidth: true
            implicitHeight: contentHeight
            interactive: false
            model: content.detail.history
            delegate: RowLayout {
                required property string title
                required property string subtitle
                width: ListView.view.width
                spacing: 12
                AppIcon { iconName: "history"; size: 19; color: AppTheme.onSurfaceVariant }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PlainLabel {
                        Layout.fillWidth: true
                        text: parent.parent.title
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurface
                    }
                    PlainLabel {
                        visible: text !== ""
                        text: parent.parent.subtitle
                        font.pixelSize: 12
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
        }
        ListView {
            objectName: "leadDetailFacts"
            Layout.fillWidth: true
            implicitHeight: contentHeight
            interactive: false
            model: content.detail.facts
            delegate: PlainLabel {
                required property string title
                width: ListView.view.width
                text: title
                wrapMode: Text.Wrap
                color: AppTheme.onSurface
            }
        }
    }
}
