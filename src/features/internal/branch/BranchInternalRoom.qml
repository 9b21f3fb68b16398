import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// A branch's internal room: the bar with its actions, the status line, the timeline drawn from
// the newest end with the load-older row above it, and the composer while the room is writable.
FocusScope {
    id: room
    objectName: "branchInternalRoom"
    required property ContainerHandle container
    property bool active: false
    property Component actions
    // From the administrator's branch picker; unset for a staff member.
    property var adminScope: undefined
    property string branchName: ""
    property bool canChangeBranch: false
    readonly property alias state: roomState
    signal changeBranch()

    BranchRoomState {
        id: roomState
        container: room.container
        active: room.active
        adminScope: room.adminScope
        onComposerReplaced: (text) => { if (composerLoader.item) composerLoader.item.replaceText(text) }
        onChangeBranchRequested: room.changeBranch()
    }

    Item {
        anchors.fill: parent
        visible: room.active

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            InternalAppBar {
                Layout.fillWidth: true
                title: room.branchName !== "" ? room.branchName : "Nội bộ chi nhánh"
                actions: room.actions
                InternalIconButton {
                    objectName: "branchChangeBranch"
                    visible: room.canChangeBranch
                    iconName: "apartment"
                    iconColor: AppTheme.appBarForeground
                    Accessible.name: "Đổi chi nhánh Nội bộ"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: roomState.changeBranch()
                }
                InternalIconButton {
                    objectName: "branchRefresh"
                    visible: roomState.hasScope && roomState.online
                    iconName: "refresh"
                    iconColor: AppTheme.appBarForeground
                    Accessible.name: "Làm mới Nội bộ"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: roomState.refresh()
                }
                InternalIconButton {
                    objectName: "branchOpenTasks"
                    visible: roomState.hasScope && roomState.online && roomState.tasksOn
                    enabled: roomState.pageLoaded
                    iconName: "task_alt"
                    iconColor: AppTheme.appBarForeground
                    Accessible.name: "Công việc của tôi"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: roomState.openTasks()
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                EmptyPanel {
                    objectName: "branchNoAccess"
                    anchors.fill: parent
                    visible: !roomState.hasScope
                    icon: "lock"
                    message: "Tài khoản chưa được cấp quyền xem Nội bộ chi nhánh."
                }
                EmptyPanel {
                    objectName: "branchOffline"
                    anchors.fill: parent
                    visible: roomState.hasScope && !roomState.online
                    icon: "cloud_off"
                    message: "Kết nối Internet để xem Nội bộ chi nhánh."
                }
                ErrorPanel {
                    objectName: "branchError"
                    anchors.fill: parent
                    visible: roomState.hasScope && roomState.online && roomState.pageFailed
                    error: roomState.failure
                    retry: function () { roomState.refresh() }
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: roomState.hasScope && roomState.online && !roomState.pageFailed && !roomState.pagePresent
                    running: visible
                }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    visible: roomState.hasScope && roomState.online && !roomState.pageFailed && roomState.pagePresent

                    ProgressBar {
                        objectName: "branchOpeningMedia"
                        Layout.fillWidth: true
                        visible: roomState.openingMedia
                        indeterminate: true
                        Accessible.name: "Đang mở tệp Nội bộ"
                    }
                    PlainLabel {
                        objectName: "branchStatus"
                        Layout.fillWidth: true
                        Layout.margins: 8
                        visible: roomState.status !== ""
                        text: roomState.status
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: AppTheme.error
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ChatList {
                            id: list
                            objectName: "branchTimeline"
                            anchors.fill: parent
                            visible: !roomState.timelineEmpty
                            model: roomState.messages
                            footer: Item {
                                width: ListView.view ? ListView.view.width : 0
                                height: roomState.hasMore ? 52 : 0
                                Button {
                                    objectName: "branchLoadOlder"
                                    anchors.centerIn: parent
                                    visible: roomState.hasMore
                                    enabled: !roomState.loadingOlder
                                    flat: true
                                    font.capitalization: Font.MixedCase
                                    icon.source: AppIcons.source("history")
                                    text: roomState.loadingOlder ? "Đang tải tin cũ…" : "Tải tin cũ hơn"
                                    Accessible.name: text
                                    onClicked: roomState.loadOlder()
                                }
                            }
                            delegate: BranchRoomMessage {
                                cardsEnabled: !roomState.openingCard
                                filesEnabled: !roomState.openingMedia
                                markEnabled: !roomState.marking
                                replyEnabled: !roomState.sending
                                onMarkReadRequested: (id) => roomState.markRead(id)
                                onReplyRequested: (id) => roomState.reply(id)
                                onTaskRequested: (id) => roomState.createTask(id)
                                onCardOpened: (id, taskId) => roomState.openCard(id, taskId)
                                onFileOpened: (id, index) => roomState.openMedia(id, index)
                            }
                        }
                        EmptyPanel {
                            objectName: "branchEmpty"
                            anchors.fill: parent
                            visible: roomState.timelineEmpty
                            icon: "chat_bubble"
                            message: "Phòng Nội bộ chi nhánh chưa có tin nhắn."
                        }
                    }
                    Loader {
                        id: composerLoader
                        Layout.fillWidth: true
                        active: roomState.writable
                        visible: active
                        sourceComponent: BranchComposerBar {
                            roomState: room.state
                            Component.onCompleted: replaceText(room.state.composerText)
                        }
                    }
                }
            }
        }
    }
}
