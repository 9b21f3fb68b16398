import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// The conversation's reply templates; choosing one puts its text, filled for this conversation,
// into the reply.
AppDialog {
    id: dialog
    objectName: "branchTemplateDialog"
    required property BranchCrmDetailState detail

    title: "Mẫu trả lời"
    rejectText: "Đóng"
    Component.onCompleted: detail.loadTemplates("")

    Connections {
        target: dialog.detail
        function onTemplateInserted() { dialog.close(true) }
    }

    TextField {
        objectName: "branchTemplateSearch"
        Layout.fillWidth: true
        Layout.preferredWidth: 360
        placeholderText: "Tìm mẫu trả lời"
        Accessible.name: "Tìm mẫu trả lời"
        onAccepted: dialog.detail.loadTemplates(text)
    }
    Label {
        visible: dialog.detail.templatesStatus === "error"
        text: "Chưa tải được mẫu trả lời."
        color: AppTheme.error
    }
    ListView {
        objectName: "branchTemplates"
        Layout.fillWidth: true
        Layout.preferredHeight: 260
        clip: true
        reuseItems: true
        model: dialog.detail.templates
        delegate: ItemDelegate {
            id: entry
            required property int index
            required property string title
            required property string body
            objectName: "branchTemplate_" + index
            width: ListView.view.width
            Accessible.name: title
            onClicked: dialog.detail.useTemplate(index)
            contentItem: ColumnLayout {
                spacing: 2
                Label { text: entry.title; textFormat: Text.PlainText; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                Label {
                    Layout.fillWidth: true
                    text: entry.body
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
            }
        }
    }
}
