import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat
import Vudar.Inbox
import Vudar.Vudar

// One record of the branch CRM: a conversation with its messages and reply composer, or a lead.
Page {
    id: page
    objectName: "branchCrmConversationDetail"
    required property ContainerHandle container
    required property var scope
    // The conversation's or the lead's id.
    required property string conversationId
    property string section: "inbox"
    property string expectedLeadId: ""
    // Pushed as a page it offers a way back; in the wide inbox it is the detail pane.
    property bool canGoBack: true
    readonly property alias detailState: detail

    background: Rectangle { color: section === "vudar" ? "transparent" : AppTheme.pageBackground }

    BranchCrmDetailState {
        id: detail
        container: page.container
        scope: page.scope
        section: page.section
        recordId: page.conversationId
        expectedLeadId: page.expectedLeadId
        onDraftChanged: if (composerLoader.item && composerLoader.item.text !== draft) composerLoader.item.replaceText(draft)
    }

    // In the lead detail sheet the sheet's frame carries the title.
    header: AppBar {
        visible: page.section !== "vudar"
        implicitHeight: visible ? 56 : 0
        title: page.section === "vudar" ? "Chi tiết Lead" : "Hội thoại"
        titleObjectName: "branchDetailHeading"
        backShown: page.canGoBack
    }

    EmptyPanel {
        objectName: "branchCrmClosed"
        anchors.fill: parent
        visible: detail.status === "closed"
        icon: "lock"
        message: "Quyền xem đã thay đổi. Hãy mở lại Inbox."
    }
    // Made only for a failure: nothing of it stays around otherwise.
    Loader {
        anchors.fill: parent
        active: detail.status === "error"
        sourceComponent: ErrorPanel {
            error: ({ message: detail.errorText, status: detail.errorStatus })
            retry: () => detail.retry()
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: detail.status === "loading"
        running: visible
    }

    // A lead: its detail body, which scrolls itself; a lead never has a composer.
    Loader {
        anchors.fill: parent
        active: detail.status === "ready" && detail.isLead
        sourceComponent: leadView
    }

    ColumnLayout {
        anchors.fill: parent
        visible: detail.status === "ready" && !detail.isLead
        spacing: 0

        TopRestingList {
            id: timeline
            objectName: "branchDetailMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            reuseItems: true
            spacing: 6
            model: detail.isLead ? null : detail.messages
            header: ColumnLayout {
                width: timeline.width
                spacing: 4
                Item { implicitHeight: 12 }
                Label {
                    objectName: "branchDetailTitle"
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.fillWidth: true
                    text: detail.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 22
                    color: AppTheme.onSurface
                }
                Label {
                    objectName: "branchDetailInformation"
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: detail.information.join("\n")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
                Item { implicitHeight: 12; visible: !detail.isLead }
                OutlinedButton {
                    objectName: "branchDetailOlder"
                    Layout.alignment: Qt.AlignHCenter
                    visible: !detail.isLead && detail.hasOlder
                    enabled: !detail.loading
                    text: "Xem tin nhắn cũ hơn"
                    onClicked: detail.loadOlder()
                }
                Label {
                    objectName: "branchDetailNoMessages"
                    Layout.alignment: Qt.AlignHCenter
                    visible: !detail.isLead && timeline.count === 0
                    text: "Chưa có tin nhắn."
                    color: AppTheme.onSurfaceVariant
                }
            }
            delegate: ChatMessageBubble {
                container: page.container
                imageBuilder: thumbnail
                onAttachmentOpened: (messageId, index) => detail.openAttachmentOf(messageId, index)
            }
        }

        Loader {
            id: composerLoader
            Layout.fillWidth: true
            active: detail.composerShown
            visible: active
            sourceComponent: ChatComposer {
                id: composer
                objectName: "branchComposer"
                busy: detail.sending
                actionsOpen: actions.visible
                sendEnabled: !detail.picking && (detail.replyFileName !== "" || detail.draft.trim() !== "")
                text: detail.draft
                onEdited: (value) => detail.draft = value
                onSendRequested: detail.sendReply()
                onAttachRequested: {
                    if (detail.picking || detail.sending)
                        return
                    const offer = detail.composerActions()
                    actions.canAttach = offer.canAttach
                    actions.quickReplyShown = offer.quickReplies
                    // Above the composer, where it opens from the mouse or the keyboard alike.
                    actions.popup(composer, 8, -actions.implicitHeight - 4)
                }
                Component.onCompleted: replaceText(detail.draft)
                Label {
                    objectName: "branchReplyError"
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.bottomMargin: 6
                    visible: detail.replyError !== ""
                    text: detail.replyError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppTheme.error
                }
                RowLayout {
                    visible: detail.replyFileName !== ""
                    Layout.leftMargin: 8
                    Label {
                        objectName: "branchReplyFile"
                        text: detail.replyFileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        Layout.maximumWidth: 260
                        color: AppTheme.onSurface
                    }
                    ToolButton {
                        objectName: "branchReplyFileRemove"
                        text: "×"
                        Accessible.name: "Bỏ tệp"
                        onClicked: detail.removeReplyFile()
                    }
                }
            }
        }
    }

    // The "+" menu of the branch composer: files and, where allowed, reply templates; no voice
    // notes and no internal notes.
    ChatComposerActions {
        id: actions
        voiceShown: false
        internalNoteShown: false
        onChosen: (action) => detail.runComposerAction(action)
    }

    // A photo of a message, read through the branch client as this screen's own copy.
    Component {
        id: thumbnail
        ChatPhotoImage {
            property var attachment: ({})
            objectName: "branchPhoto:" + (attachment.path ?? "")
            thumbnail: true
            path: attachment.path ?? ""
            bytesProvider: BranchPhotoSource {
                container: page.container
                scope: page.scope
                path: attachment.path ?? ""
                mimeType: attachment.mimeType ?? ""
                view: detail
            }
        }
    }

    Component {
        id: leadView
        LeadDetailContent {
            topMargin: 12
            detail: page.detailState.leadView
            showStageLabel: true
            onOpenConversation: page.detailState.openConversation()
            onContactRequested: (action) => page.detailState.contact(action === "call" ? "tel" : "zalo")
            assignAction: page.detailState.assignShown ? assignButton : null
            stageControl: page.detailState.stageShown ? stageButton : null
            footer: page.detailState.savingStage ? savingBar : page.detailState.conversionShown ? conversionButton : null
        }
    }
    Component {
        id: assignButton
        IconButton {
            objectName: "branchLeadAssign"
            enabled: !detail.savingStage && !detail.assigning
            icon.source: AppIcons.source("manage_accounts")
            icon.color: AppTheme.onSurface
            Accessible.name: "Phân công Lead"
            ToolTip.visible: hovered
            ToolTip.text: "Phân công Lead"
            onClicked: detail.chooseAssignment()
        }
    }
    Component {
        id: stageButton
        Item {
            implicitHeight: stageChange.implicitHeight
            Button {
                id: stageChange
                objectName: "branchLeadStageButton"
                enabled: !detail.savingStage && !detail.assigning
                font.capitalization: Font.MixedCase
                icon.source: AppIcons.source("swap")
                text: "Chuyển giai đoạn"
                Accessible.name: text
                onClicked: detail.chooseStage()
            }
        }
    }
    Component {
        id: savingBar
        ProgressBar {
            objectName: "branchLeadSaving"
            indeterminate: true
        }
    }
    Component {
        id: conversionButton
        Item {
            implicitHeight: conversion.implicitHeight
            Button {
                id: conversion
                objectName: "branchLeadConversion"
                flat: true
                font.capitalization: Font.MixedCase
                icon.source: AppIcons.source("verified")
                text: detail.conversionLabel
                Accessible.name: text
                onClicked: detail.openConversion()
            }
        }
    }
}
