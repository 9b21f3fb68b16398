import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Vudar

// The recruitment leads: search, phone chips, the list with its paging, and a lead's detail.
Item {
    id: screen
    objectName: "vudarScreen"

    required property ContainerHandle container
    // Appended to the app bar's actions, before the refresh button.
    property Component actions: null
    // "all", "has_phone" or "no_phone", taken once.
    property string phoneFilter: "all"
    property bool createdToday: false
    // Shown above the search field; with it the title reads "Inbox".
    property Component header: null
    // Whether the host shows this screen; null counts as yes.
    property var isSelected: null
    property LeadBranchSourceHandle branchSource: null
    // Placed first among the app bar's actions.
    property Component leadingAction: null

    readonly property alias screenState: leads

    VudarScreenState {
        id: leads
        container: screen.container
        branchSource: screen.branchSource
        initialPhoneFilter: screen.phoneFilter
        createdToday: screen.createdToday
        hasHeader: screen.header !== null
        active: screen.visible && (typeof screen.isSelected !== "function" || screen.isSelected() !== false)
    }

    Rectangle { anchors.fill: parent; color: AppTheme.pageBackground }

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
                    objectName: "vudarTitle"
                    Layout.fillWidth: true
                    text: leads.title
                    font.weight: FontWeights.extraBold
                    font.pixelSize: 20
                    elide: Text.ElideRight
                    color: AppTheme.appBarForeground
                }
                Loader { sourceComponent: screen.leadingAction; active: screen.leadingAction !== null }
                Loader { sourceComponent: screen.actions; active: screen.actions !== null }
                IconButton {
                    objectName: "vudarRefresh"
                    icon.source: AppIcons.source("refresh")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Làm mới"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: leads.reload()
                }
            }
        }

        SnapshotBanner {
            objectName: "vudarSnapshotBanner"
            Layout.fillWidth: true
            visible: leads.fromSnapshot
            savedAt: leads.snapshotAt
        }

        Loader { Layout.fillWidth: true; sourceComponent: screen.header; active: screen.header !== null }

        TextField {
            objectName: "vudarSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            leftPadding: 36
            placeholderText: "Tìm tên hoặc số điện thoại..."
            Accessible.name: placeholderText
            onTextChanged: leads.setSearch(text)
            AppIcon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                iconName: "search"
                color: AppTheme.onSurfaceVariant
            }
        }

        ListView {
            objectName: "vudarPhoneFilters"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            orientation: ListView.Horizontal
            spacing: 6
            leftMargin: 12
            rightMargin: 12
            clip: true
            interactive: false
            model: leads.phoneChips
            delegate: AbstractButton {
                id: chip
                required property var modelData
                readonly property bool selected: leads.phoneFilter === modelData.key
                objectName: "phoneFilter_" + modelData.key
                // Centred in the view: the parent is the content item, whose height is not the row's.
                y: ListView.view ? (ListView.view.height - height) / 2 : 0
                implicitHeight: 32
                implicitWidth: chipText.implicitWidth + 24
                text: modelData.label
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.name: text
                background: Rectangle {
                    radius: 8
                    color: chip.selected ? AppTheme.secondaryContainer : "transparent"
                    border.width: chip.selected ? 0 : 1
                    border.color: AppTheme.outline
                }
                contentItem: Text {
                    id: chipText
                    textFormat: Text.PlainText
                    text: chip.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 13
                    color: chip.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
                }
                onClicked: leads.chooseFilter(modelData.key)
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.outlineVariant }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                running: leads.status === "loading"
                visible: running
            }
            EmptyPanel {
                objectName: "vudarForbidden"
                anchors.fill: parent
                visible: leads.status === "forbidden"
                icon: "lock"
                message: "Tài khoản này chưa được cấp quyền xem Lead."
            }
            ErrorPanel {
                objectName: "vudarError"
                anchors.fill: parent
                visible: leads.status === "error" || leads.status === "unverified"
                error: leads.error
                retry: () => leads.reload()
            }
            EmptyPanel {
                objectName: "vudarEmpty"
                anchors.fill: parent
                visible: leads.status === "empty"
                icon: "groups"
                message: leads.emptyText
            }

            ListView {
                id: list
                objectName: "leadList"
                anchors.fill: parent
                visible: leads.status === "data"
                clip: true
                reuseItems: true
                cacheBuffer: 400
                boundsBehavior: Flickable.DragOverBounds
                model: leads.model
                ScrollBar.vertical: ScrollBar {}

                // Each query, principal and branch keeps its own scroll position.
                ListScrollMemory {
                    view: list
                    key: leads.scrollKey
                    remember: (key, row, offset) => leads.rememberScroll(key, row, offset)
                    recall: key => leads.scrollFor(key)
                }
                onDragEnded: if (contentY < originY - 72) leads.reload()

                delegate: Column {
                    id: row
                    required property int index
                    required property string leadId
                    required property string name
                    required property string avatarUrl
                    required property string stageLabel
                    required property var stageColor
                    required property string phoneText
                    required property bool hasPhone
                    required property string source
                    required property string timeText
                    width: ListView.view.width
                    Rectangle {
                        visible: row.index > 0
                        x: 14
                        width: parent.width - 28
                        height: 1
                        color: AppTheme.outlineVariant
                    }
                    LeadTile {
                        width: parent.width
                        leadId: row.leadId
                        name: row.name
                        avatarUrl: row.avatarUrl
                        stageLabel: row.stageLabel
                        stageColor: row.stageColor
                        phoneText: row.phoneText
                        hasPhone: row.hasPhone
                        source: row.source
                        timeText: row.timeText
                        contactShown: leads.contactShown
                        onClicked: leads.openLead(row.leadId, this)
                        onContactRequested: (action) => leads.contact(row.leadId, action)
                    }
                }

                footer: Item {
                    width: ListView.view.width
                    height: leads.hasMore ? 64 : 0
                    visible: leads.hasMore
                    Button {
                        objectName: "vudarLoadMore"
                        anchors.centerIn: parent
                        enabled: !leads.loadingMore
                        flat: true
                        font.capitalization: Font.MixedCase
                        text: leads.loadingMore ? "Đang tải..." : "Tải thêm"
                        icon.source: leads.loadingMore ? "" : AppIcons.source("expand_more")
                        Accessible.name: text
                        onClicked: leads.loadMore()
                        BusyIndicator {
                            visible: leads.loadingMore
                            running: visible
                            width: 18; height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                        }
                    }
                }
            }
        }
    }
}
