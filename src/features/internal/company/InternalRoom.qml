import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// The company room: the bar with its search, the room's header and pinned line, the timeline
// drawn from the newest end, and the composer.
FocusScope {
    id: room
    objectName: "internalRoom"
    required property ContainerHandle container
    property bool active: false
    property Component actions
    property var target: null
    readonly property alias state: roomState
    signal targetHandled(var target)

    InternalRoomState {
        id: roomState
        container: room.container
        active: room.active
        target: room.target
        onTargetHandled: (handled) => room.targetHandled(handled)
        onScrollToLatestRequested: list.scrollToLatest()
        onFocusComposer: composer.focusText()
        onComposerReplaced: (text, cursor) => composer.replaceText(text, cursor)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        InternalAppBar {
            Layout.fillWidth: true
            title: "Nội bộ"
            actions: room.actions
            titleItem: roomState.searchOpen ? searchField : null
            InternalIconButton {
                objectName: "internalSearchToggle"
                enabled: roomState.online && roomState.pagePresent
                Accessible.name: roomState.searchOpen ? "Đóng tìm kiếm" : "Tìm tin nhắn"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                                iconName: roomState.searchOpen ? "close" : "search"
                iconColor: AppTheme.appBarForeground
                onClicked: roomState.toggleSearch()
            }
        }
        Component {
            id: searchField
            TextField {
                objectName: "internalSearch"
                placeholderText: "Tìm tin nhắn Nội bộ"
                Accessible.name: placeholderText
                background: null
                Component.onCompleted: forceActiveFocus()
                onTextChanged: roomState.searchChanged(text)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 12
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            visible: !roomState.searchOpen
            PlainLabel {
                Layout.fillWidth: true
                text: "Phòng chung"
                font.pixelSize: 16
                font.weight: FontWeights.bold
                color: AppTheme.onSurface
            }
            Button {
                font.capitalization: Font.MixedCase
                objectName: "internalOpenTasks"
                flat: true
                enabled: roomState.online && roomState.pagePresent
                text: "Công việc của tôi"
                Accessible.name: text
                icon.source: AppIcons.source("task_alt")
                onClicked: roomState.openTasks()
            }
        }
        PlainLabel {
            objectName: "internalOffline"
            Layout.fillWidth: true
            Layout.margins: 8
            visible: !roomState.online && roomState.timelineEmpty
            horizontalAlignment: Text.AlignHCenter
            text: "Kết nối mạng để tải phòng Nội bộ."
            color: AppTheme.onSurfaceVariant
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: roomState.searchOpen && roomState.loading
            indeterminate: true
        }
        Rectangle {
            objectName: "internalPinned"
            Layout.fillWidth: true
            visible: roomState.pinnedText !== ""
            implicitHeight: 36
            color: AppTheme.surfaceContainerLow
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 8
                AppIcon { iconName: "push_pin"; size: 16; color: AppTheme.primary }
                PlainLabel {
                    Layout.fillWidth: true
                    text: roomState.pinnedText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppTheme.onSurface
                }
            }
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "internalRetrySync"
            Layout.alignment: Qt.AlignHCenter
            visible: roomState.failureText !== "" && !roomState.timelineEmpty
            enabled: roomState.online
            flat: true
            text: "Chưa đồng bộ được · Thử lại"
            Accessible.name: text
            icon.source: AppIcons.source("cloud_off")
            onClicked: roomState.load()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ChatList {
                id: list
                objectName: "internalTimeline"
                anchors.fill: parent
                visible: !roomState.timelineEmpty
                model: roomState.messages
                // The distance from the newest end, which read marks are judged by.
                readonly property real offset: Math.max(0, originY + contentHeight - contentY - height)
                onOffsetChanged: roomState.scrolled(offset)
                onSettled: roomState.scrolled(offset)
                footer: Item {
                    width: ListView.view ? ListView.view.width : 0
                    height: roomState.hasMore ? 52 : 0
                    Button {
                        font.capitalization: Font.MixedCase
                        objectName: "internalLoadOlder"
                        anchors.centerIn: parent
                        visible: roomState.hasMore
                        enabled: roomState.online && !roomState.loading
                        flat: true
                        text: roomState.loading ? "Đang tải…" : "Tải thêm tin nhắn"
                        Accessible.name: text
                        onClicked: roomState.loadOlder()
                    }
                }
                delegate: InternalRoomMessage {
                    container: room.container
                    onActionRequested: (id) => roomState.messageAction(id)
                    onFileOpened: (id, index) => roomState.openFile(id, index)
                    onPhotosOpened: (photos, index) => roomState.openPhotos(photos, index)
                    onTasksOpened: roomState.openTasks()
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: roomState.timelineEmpty && roomState.loading
                running: visible
            }
            EmptyPanel {
                objectName: "internalEmpty"
                anchors.fill: parent
                visible: roomState.timelineEmpty && !roomState.loading && roomState.failureText === ""
                icon: "forum"
                message: roomState.emptyText
            }
            ErrorPanel {
                objectName: "internalError"
                anchors.fill: parent
                visible: roomState.timelineEmpty && !roomState.loading && roomState.failureText !== ""
                error: roomState.failure
                retry: function () { roomState.load() }
            }
        }

        InternalComposerBar {
            id: composer
            Layout.fillWidth: true
            visible: !roomState.searchOpen && roomState.canPost
            roomState: roomState
        }
    }
}
