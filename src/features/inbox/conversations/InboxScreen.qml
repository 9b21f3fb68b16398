import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox
import Vudar.Chat

// The conversation inbox. At 1050 logical pixels and wider it is the three-pane workspace: the
// list (the same list page, so its scroll position and search survive), the chosen chat and the
// contact's summary.
Item {
    id: screen
    objectName: "inboxScreen"

    required property ContainerHandle container
    // Placed first among the app-bar actions, and above the search row.
    property Component actions: null
    property Component header: null
    // The host's callback telling whether it shows this screen now; null counts as shown.
    property var isVisible: null
    property InboxFeedHandle feed: null
    property string drilldown: ""
    property string screenKey: ""
    // The wide layout's detail view: a function given the selected conversation that answers a
    // Component; when there is none, or it answers none, the chat shows the conversation.
    property var detailComponent: null

    readonly property bool wide: width >= 1050
    readonly property alias screenState: inbox
    // The chat's composer of the workspace, which snack bars stay above.
    readonly property real snackBarInset: wide && detail.item && typeof detail.item.snackBarInset === "number"
                                          ? detail.item.snackBarInset : 0

    // A function is handed over as a value: a binding would call for its result instead.
    onIsVisibleChanged: inbox.isActive = screen.isVisible
    Component.onCompleted: inbox.isActive = screen.isVisible

    InboxScreenState {
        id: inbox
        container: screen.container
        feed: screen.feed
        drilldown: screen.drilldown
        screenKey: screen.screenKey
        wide: screen.wide
    }

    Rectangle { anchors.fill: parent; color: AppTheme.pageBackground }

    Item {
        id: listPage
        objectName: "inboxListPage"
        width: screen.wide ? 350 : screen.width
        height: screen.height

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 56
                color: AppTheme.appBarBackground
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 4
                    spacing: 2
                    PlainLabel {
                        objectName: "inboxTitle"
                        Layout.fillWidth: true
                        text: inbox.title
                        font.bold: true
                        font.pixelSize: 20
                        elide: Text.ElideRight
                        color: AppTheme.appBarForeground
                    }
                    Loader { sourceComponent: screen.actions; active: screen.actions !== null }
                    ToolButton {
                        objectName: "inboxPersonalZalo"
                        visible: inbox.personalZaloShown
                        text: "Zalo cá nhân"
                        font.capitalization: Font.MixedCase
                        Material.foreground: AppTheme.appBarForeground
                        Accessible.name: text
                        onClicked: inbox.openPersonalZalo()
                    }
                    IconButton {
                        objectName: "inboxSettings"
                        visible: inbox.settingsButtonShown
                        icon.source: AppIcons.source("settings")
                        icon.color: AppTheme.appBarForeground
                        Accessible.name: "Cài đặt phân phối hội thoại"
                        ToolTip.text: Accessible.name
                        ToolTip.visible: hovered
                        onClicked: inbox.openSettings()
                    }
                    IconButton {
                        objectName: "inboxSync"
                        icon.source: AppIcons.source("refresh")
                        icon.color: AppTheme.appBarForeground
                        Accessible.name: "Đồng bộ"
                        ToolTip.text: Accessible.name
                        ToolTip.visible: hovered
                        onClicked: inbox.reload()
                    }
                }
            }

            SnapshotBanner {
                objectName: "inboxSnapshotBanner"
                Layout.fillWidth: true
                visible: inbox.fromSnapshot
                savedAt: inbox.snapshotAt
            }

            Loader { Layout.fillWidth: true; sourceComponent: screen.header; active: screen.header !== null }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 8
                spacing: 8
                TextField {
                    id: search
                    objectName: "inboxSearch"
                    Layout.fillWidth: true
                    leftPadding: 36
                    placeholderText: "Tên, SĐT, nội dung hoặc ID…"
                    Accessible.name: placeholderText
                    onTextChanged: inbox.setSearch(text)
                    AppIcon {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        size: 18
                        iconName: "search"
                        color: AppTheme.onSurfaceVariant
                    }
                }
                RoundButton {
                    objectName: "inboxFilters"
                    icon.source: AppIcons.source("tune")
                    icon.color: AppTheme.onSecondaryContainer
                    Material.background: AppTheme.secondaryContainer
                    flat: false
                    Accessible.name: "Bộ lọc nâng cao"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: inbox.showFilters()
                    Rectangle {
                        visible: inbox.advancedFilterCount > 0
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 4
                        width: 18; height: 18; radius: 9
                        color: AppTheme.error
                        PlainLabel {
                            anchors.centerIn: parent
                            text: inbox.advancedFilterCount
                            font.pixelSize: 10
                            font.bold: true
                            color: AppTheme.onError
                        }
                    }
                }
            }

            ChipScroller {
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                view: chips
                ListView {
                    id: chips
                    objectName: "inboxQuickFilters"
                    anchors.fill: parent
                    orientation: ListView.Horizontal
                    spacing: 6
                    leftMargin: 12
                    rightMargin: 12
                    clip: true
                    model: inbox.chips
                    delegate: Chip {
                        required property var modelData
                        objectName: "quickFilter_" + modelData.key
                        // Centred in the view: the parent is the content item, whose height is not the row's.
                        y: ListView.view ? (ListView.view.height - height) / 2 : 0
                        selected: inbox.filter === modelData.key
                        text: modelData.label
                        onClicked: inbox.chooseFilter(modelData.key)
                    }
                }
            }

            RowLayout {
                objectName: "advancedFilterNotice"
                visible: inbox.advancedFilterCount > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                AppIcon { size: 16; iconName: "filter"; color: AppTheme.onSurfaceVariant }
                PlainLabel {
                    Layout.fillWidth: true
                    text: "Đang áp dụng " + inbox.advancedFilterCount + " điều kiện"
                    color: AppTheme.onSurfaceVariant
                }
                Button {
                    objectName: "clearAdvancedFilters"
                    font.capitalization: Font.MixedCase
                    flat: true
                    text: "Xóa lọc"
                    Accessible.name: "Xóa lọc"
                    onClicked: inbox.clearAdvancedFilters()
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator {
                    anchors.centerIn: parent
                    running: inbox.status === "loading"
                    visible: running
                }
                ErrorPanel {
                    objectName: "inboxError"
                    anchors.fill: parent
                    visible: inbox.status === "error"
                    error: inbox.error
                    retry: () => inbox.reload()
                }
                EmptyPanel {
                    objectName: "inboxEmpty"
                    anchors.fill: parent
                    visible: inbox.status === "empty"
                    icon: "forum"
                    message: inbox.emptyText
                }

                ListView {
                    id: list
                    objectName: "conversationList"
                    anchors.fill: parent
                    visible: inbox.status === "data"
                    clip: true
                    reuseItems: true
                    cacheBuffer: 400
                    boundsBehavior: Flickable.DragOverBounds
                    model: inbox.model
                    ScrollBar.vertical: ScrollBar { id: listBar }

                    // Each query keeps its own scroll position.
                    ListScrollMemory {
                        view: list
                        key: inbox.queryKey
                        remember: (key, row, offset) => inbox.rememberScroll(key, row, offset)
                        recall: key => inbox.scrollFor(key)
                    }

                    onDragEnded: if (contentY < originY - 72) inbox.reload()

                    delegate: ConversationTile {
                        width: ListView.view.width
                        selected: screen.wide && conversationId === inbox.selectedId
                        trailingInset: listBar.visible ? listBar.width : 0
                        onActivated: inbox.openConversation(conversationId, this)
                    }

                    footer: Item {
                        width: ListView.view.width
                        height: inbox.hasMore ? 64 : 0
                        visible: inbox.hasMore
                        OutlinedButton {
                            objectName: "inboxLoadMore"
                            anchors.centerIn: parent
                            enabled: !inbox.loadingMore
                            text: inbox.loadingMore ? "Đang tải..." : "Tải thêm"
                            icon.source: inbox.loadingMore ? "" : AppIcons.source("expand_more")
                            leftPadding: inbox.loadingMore ? 34 : 16
                            onClicked: inbox.loadMore()
                            BusyIndicator {
                                visible: inbox.loadingMore
                                running: visible
                                width: 18; height: 18
                                anchors.verticalCenter: parent.verticalCenter
                                x: 10
                            }
                        }
                    }
                }
            }
        }
    }

    // --- Wide layout ---
    Rectangle { visible: screen.wide; x: 350; width: 1; height: screen.height; color: AppTheme.outlineVariant }

    Item {
        id: detailPane
        objectName: "inboxDetailPane"
        visible: screen.wide
        x: 351
        width: Math.max(0, screen.width - 350 - 1 - 1 - 235)
        height: screen.height

        PlainLabel {
            anchors.centerIn: parent
            visible: inbox.selectedId === ""
            text: "Chọn một hội thoại"
            color: AppTheme.onSurfaceVariant
        }
        // A new view for each conversation, never the previous one's inbox.
        Loader {
            id: detail
            anchors.fill: parent
            property string key: screen.wide ? inbox.selectedId : ""
            onKeyChanged: {
                sourceComponent = null
                if (key === "")
                    return
                const own = typeof screen.detailComponent === "function" ? screen.detailComponent(inbox.selectedConversation) : null
                sourceComponent = own ? own : chatComponent
            }
        }
        Component {
            id: chatComponent
            ChatScreen {
                container: screen.container
                conversation: inbox.selectedConversation
            }
        }
    }

    Rectangle { visible: screen.wide; x: screen.width - 236; width: 1; height: screen.height; color: AppTheme.outlineVariant }

    Rectangle {
        objectName: "inboxSummaryPane"
        visible: screen.wide
        x: screen.width - 235
        width: 235
        height: screen.height
        color: AppTheme.surfaceContainerLow
        PlainLabel {
            anchors.centerIn: parent
            visible: inbox.selectedId === ""
            text: "Thông tin Lead"
            color: AppTheme.onSurfaceVariant
        }
        Loader {
            anchors.fill: parent
            active: inbox.selectedId !== ""
            sourceComponent: LeadSummary {
                conversation: inbox.selected
                onContactRequested: kind => inbox.openContact(kind)
            }
        }
    }
}
