import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// One customer conversation: header, context, the Messenger band, the timeline and the composer.
Page {
    id: page
    objectName: "chatScreen"
    required property ContainerHandle container
    required property var conversation
    readonly property alias state: chat
    // The composer at the bottom, which snack bars stay above.
    readonly property real snackBarInset: composer.visible ? composer.height : 0

    background: Rectangle { color: AppTheme.pageBackground }

    ChatScreenState {
        id: chat
        container: page.container
        conversation: page.conversation
        timelineView: list
        onScrollToLatestRequested: list.scrollToLatest()
        onComposerReplaced: (text) => composer.replaceText(text)
    }

    header: ToolBar {
        // The app bar of every other page: the tool bar's own primary colour left the title
        // unreadable on it.
        Material.foreground: AppTheme.appBarForeground
        background: Rectangle {
            color: AppTheme.appBarBackground
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.outlineVariant }
        }
        RowLayout {
            anchors.fill: parent
            spacing: 8
            IconButton {
                objectName: "chatBack"
                // Only on a page of its own: embedded in the workspace there is nothing to go back to.
                visible: page.Route.routeId !== page.HostLink.homeRoute
                icon.source: AppIcons.source("arrow_back")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Quay lại"
                onClicked: Route.pop()
            }
            RemoteAvatar { avatarUrl: chat.avatarUrl; name: chat.title; radius: 18 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel {
                    objectName: "chatTitle"
                    Layout.fillWidth: true
                    text: chat.locked ? "Hội thoại" : chat.title
                    font.pixelSize: 16
                    font.weight: FontWeights.extraBold
                    elide: Text.ElideRight
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: !chat.locked
                    text: chat.subtitle
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    opacity: 0.8
                }
            }
            IconButton {
                objectName: "chatCall"
                visible: !chat.locked && chat.hasPhone
                icon.source: AppIcons.source("phone")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Gọi điện"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: chat.call()
            }
            ToolButton {
                objectName: "chatOptions"
                visible: !chat.locked
                text: "⋮"
                Accessible.name: "Tùy chọn hội thoại"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered && !optionsMenu.visible
                onClicked: optionsMenu.popup()
                Menu {
                    id: optionsMenu
                    // Wide enough for its longest entry.
                    width: 280
                    MenuItem {
                        objectName: "menuCustomer"
                        text: "Thông tin khách hàng"
                        Accessible.name: text
                        onTriggered: chat.runChatAction("customer")
                    }
                    MenuItem {
                        objectName: "menuLead360"
                        text: "Hồ sơ Lead 360°"
                        Accessible.name: text
                        onTriggered: chat.runChatAction("lead")
                    }
                    MenuItem {
                        objectName: "menuState"
                        text: "Trạng thái hội thoại"
                        Accessible.name: text + ": " + chat.stateLabel
                        onTriggered: chat.runChatAction("state")
                        contentItem: Column {
                            Label { text: "Trạng thái hội thoại"; color: AppTheme.onSurface }
                            PlainLabel { text: chat.stateLabel; font.pixelSize: 11; color: AppTheme.onSurfaceVariant }
                        }
                    }
                    MenuItem {
                        objectName: "menuPriority"
                        text: "Mức ưu tiên"
                        Accessible.name: text + ": " + chat.priorityLabel
                        onTriggered: chat.runChatAction("priority")
                        contentItem: Column {
                            Label { text: "Mức ưu tiên"; color: AppTheme.onSurface }
                            PlainLabel { text: chat.priorityLabel; font.pixelSize: 11; color: AppTheme.onSurfaceVariant }
                        }
                    }
                    MenuItem {
                        objectName: "menuConvert"
                        visible: chat.convertShown
                        height: visible ? implicitHeight : 0
                        text: "Tạo Lead"
                        Accessible.name: text
                        onTriggered: chat.runChatAction("convert")
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "menuSearch"
                        text: chat.searching ? "Đóng tìm kiếm" : "Tìm trong lịch sử đã tải"
                        Accessible.name: text
                        onTriggered: chat.searching = !chat.searching
                    }
                    MenuItem {
                        objectName: "menuSync"
                        text: "Đồng bộ"
                        Accessible.name: text
                        onTriggered: chat.sync()
                    }
                }
            }
        }
    }

    EmptyPanel {
        anchors.fill: parent
        visible: chat.locked
        icon: "lock"
        message: "Chưa xác minh được quyền xem hội thoại này."
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !chat.locked

        SnapshotBanner {
            Layout.fillWidth: true
            visible: chat.snapshot
            savedAt: chat.snapshotAt
        }
        RowLayout {
            objectName: "contextRow"
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            ConversationContextChip {
                objectName: "contextStage"
                Layout.fillWidth: true
                Layout.preferredWidth: 5
                label: "Giai đoạn Lead"
                value: chat.stageName.trim() !== "" ? chat.stageName.trim() : "Chưa có giai đoạn"
                iconName: "flag"
                emphasised: true
                tappable: chat.canChangeStage
                onTapped: chat.changeStage()
            }
            ConversationContextChip {
                objectName: "contextAssignee"
                Layout.fillWidth: true
                Layout.preferredWidth: 6
                label: "Người phụ trách"
                value: chat.assignmentLabel
                iconName: "person"
                tappable: chat.canAssign
                onTapped: chat.assignConversation()
            }
        }
        MessengerWindowNotice {
            Layout.fillWidth: true
            visible: chat.messengerState !== ""
            state_: chat.messengerState
            text: chat.messengerNotice
        }
        TextField {
            id: search
            objectName: "chatSearch"
            Layout.fillWidth: true
            Layout.margins: 8
            visible: chat.searching
            placeholderText: "Tìm trong các tin đã tải..."
            Accessible.name: placeholderText
            onVisibleChanged: if (visible) { text = ""; forceActiveFocus() }
            onTextChanged: chat.searchQuery = text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator { anchors.centerIn: parent; running: chat.pageStatus === "loading" && list.count === 0; visible: running }
            ErrorPanel {
                anchors.fill: parent
                visible: chat.pageStatus === "error"
                error: chat.pageError
                retry: () => chat.retryPage()
            }
            EmptyPanel {
                objectName: "timelineEmpty"
                anchors.fill: parent
                visible: chat.pageStatus === "ready" && chat.timelineEmpty
                icon: "inbox"
                message: "Chưa có tin nhắn."
            }
            ChatList {
                id: list
                objectName: "chatList"
                anchors.fill: parent
                visible: chat.pageStatus !== "error" && !chat.timelineEmpty
                model: chat.messages
                // The newest message keeps 12 px above the composer.
                header: Item { width: list.width; height: 12 }
                onSettled: chat.scheduleReadReceipt()
                delegate: ChatMessageBubble {
                    container: page.container
                    onRetryRequested: (id) => chat.retry(id)
                    onRecoverRequested: (id) => chat.recover(id)
                    onAttachmentOpened: (id, index) => chat.openAttachment(id, index)
                }
                footer: Item {
                    width: list.width
                    height: chat.hasMore || chat.searchEmpty ? column.implicitHeight + 12 : 0
                    Column {
                        id: column
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 0
                        Button {
                            objectName: "loadOlder"
                            font.capitalization: Font.MixedCase
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: chat.hasMore
                            flat: true
                            enabled: !chat.loadingOlder
                            text: "Tải tin nhắn cũ hơn"
                            Accessible.name: text
                            onClicked: chat.loadOlder()
                        }
                        EmptyPanel {
                            visible: chat.searchEmpty
                            width: list.width
                            icon: ""
                            message: "Không tìm thấy trong lịch sử đã tải."
                        }
                    }
                }
            }
        }

        PlainLabel {
            visible: !chat.canCompose
            Layout.margins: 12
            text: "Tài khoản này chưa có quyền gửi tin nhắn."
        }
        ChatComposer {
            id: composer
            Layout.fillWidth: true
            visible: chat.canCompose
            busy: chat.sending
            actionsOpen: actions.visible
            internalNote: chat.internalNote
            sendEnabled: chat.sendEnabled
            text: chat.composerText
            onEdited: (text) => chat.composerEdited(text)
            onSendRequested: chat.send()
            onAttachRequested: {
                const offer = chat.composerActions()
                actions.canAttach = offer.canAttach
                actions.canRecord = offer.canRecord
                actions.internalNote = offer.internalNote
                // Above the composer, where it opens from the mouse or the keyboard alike.
                actions.popup(composer, 8, -actions.implicitHeight - 4)
            }

            RowLayout {
                objectName: "pendingVoiceRow"
                visible: chat.voicePending
                Layout.fillWidth: true
                AppIcon { iconName: "graphic_eq"; size: 18; color: AppTheme.primary }
                PlainLabel { Layout.fillWidth: true; text: chat.voiceLabel }
                ToolButton {
                    objectName: "discardVoice"
                    text: "✕"
                    enabled: !chat.sending
                    Accessible.name: "Bỏ bản ghi"
                    ToolTip.text: Accessible.name
                    onClicked: chat.discardVoice()
                }
                Button {
                    objectName: "sendVoice"
                    font.capitalization: Font.MixedCase
                    flat: true
                    text: "Gửi ghi âm"
                    Accessible.name: text
                    enabled: !chat.sending && !chat.internalNote && chat.sendEnabled
                    onClicked: chat.sendVoice()
                }
            }
            ColumnLayout {
                objectName: "progressRow"
                visible: chat.progressShown
                Layout.fillWidth: true
                PlainLabel { objectName: "progressText"; text: chat.progressText; font.pixelSize: 12 }
                ProgressBar {
                    Layout.fillWidth: true
                    indeterminate: chat.progressFraction < 0
                    value: Math.max(0, chat.progressFraction)
                }
            }
        }
    }

    ChatComposerActions {
        id: actions
        onChosen: (action) => chat.runComposerAction(action)
    }
}
