import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management
import Vudar.Account

// Who receives the new conversations of a Fanpage, opened from the inbox's toolbar.
Page {
    id: page
    objectName: "assignmentSettingsScreen"

    required property ContainerHandle container
    readonly property alias state: settings
    readonly property bool showSettings: settings.allowed && !settings.loading && settings.loadError === undefined
                                         && settings.selectedPage !== ""

    AssignmentSettingsState {
        id: settings
        container: page.container
    }

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        title: "Phân phối hội thoại"
        titleObjectName: "settingsTitle"
        backObjectName: "settingsBack"
        titleWeight: FontWeights.bold
        ToolButton {
            objectName: "pageStaffButton"
            visible: page.showSettings && settings.pageStaffShown
            enabled: settings.pageStaffEnabled
            text: "Quyền Fanpage"
            icon.source: AppIcons.source("admin")
            display: AbstractButton.TextBesideIcon
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: settings.openPageStaff()
        }
    }

    background: Rectangle { color: AppTheme.pageBackground }

    EmptyPanel {
        objectName: "settingsLocked"
        anchors.fill: parent
        visible: !settings.allowed
        icon: "lock"
        message: "Chưa có quyền quản lý phân phối."
    }

    BusyIndicator {
        objectName: "settingsLoading"
        anchors.centerIn: parent
        visible: settings.allowed && settings.loading
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: settings.allowed && !settings.loading && settings.loadError !== undefined
        sourceComponent: ErrorPanel {
            objectName: "settingsError"
            error: settings.loadError
            retry: () => settings.reload()
        }
    }

    ListView {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        visible: settings.allowed && !settings.loading && settings.loadError === undefined
        model: page.showSettings ? settings.staff : null
        // No row is current: the list stays where the reader left it, with its header in view.
        currentIndex: -1
        reuseItems: true
        clip: true
        spacing: 8
        boundsBehavior: Flickable.DragOverBounds
        // Pulling down past the top reloads.
        onDragEnded: if (contentY < originY - 72) settings.reload()
        ScrollBar.vertical: ScrollBar {}

        header: ColumnLayout {
            x: 16
            width: list.width - 32
            spacing: 12
            // The settings fill the header in once they arrive; the top stays in view.
            onImplicitHeightChanged: if (!list.moving) Qt.callLater(list.positionViewAtBeginning)

            Item { Layout.preferredHeight: 4 }

            Loader {
                Layout.fillWidth: true
                active: settings.director
                visible: active
                sourceComponent: ManagementBranchSelector { container: page.container; insets: 6 }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: "Fanpage"
                    font.pixelSize: 13
                    color: AppTheme.onSurfaceVariant
                }
                PlainComboBox {
                    id: picker
                    objectName: "pagePicker"
                    Layout.fillWidth: true
                    model: settings.pages
                    textRole: "label"
                    valueRole: "pageId"
                    currentIndex: settings.selectedPageIndex
                    enabled: !settings.saving && settings.hasPages
                    displayText: currentIndex < 0 ? "" : currentText
                    Accessible.name: "Fanpage"
                    onActivated: index => settings.choosePage(valueAt(index))
                    delegate: ItemDelegate {
                        required property int index
                        required property string label
                        width: picker.width
                        contentItem: Label {
                            text: parent.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: AppTheme.onSurface
                        }
                    }
                    contentItem: Label {
                        leftPadding: 12
                        rightPadding: picker.indicator.width + 8
                        verticalAlignment: Text.AlignVCenter
                        text: picker.displayText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: AppTheme.onSurface
                    }
                }
            }

            PlainLabel {
                objectName: "noPageText"
                visible: settings.selectedPage === ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: settings.hasPages ? "Chọn Fanpage để cấu hình phân phối." : "Chưa có Fanpage trong phạm vi này."
                color: AppTheme.onSurfaceVariant
            }

            AccountCard {
                objectName: "changedElsewhere"
                visible: page.showSettings && settings.changedElsewhere
                AccountRow {
                    iconName: "refresh"
                    iconColor: AppTheme.primary
                    title: "Cấu hình đã đổi ở thiết bị khác."
                    subtitle: "Kéo xuống để tải lại trước khi lưu nếu cần đối chiếu."
                }
            }

            AccountCard {
                visible: page.showSettings
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "Tự động phân phối"
                            font.pixelSize: 15
                            font.weight: FontWeights.bold
                            color: AppTheme.onSurface
                        }
                        PlainLabel {
                            objectName: "activeSubtitle"
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: settings.active ? "Hội thoại mới được chia cho danh sách bên dưới."
                                                  : "Hội thoại mới sẽ ở hàng chờ chưa phân công."
                            font.pixelSize: 13
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                    Switch {
                        objectName: "activeSwitch"
                        checked: settings.active
                        enabled: !settings.saving
                        Accessible.name: "Tự động phân phối"
                        onToggled: settings.setActive(checked)
                    }
                }
            }

            AccountCard {
                visible: page.showSettings
                Label {
                    text: "Chế độ chia"
                    font.pixelSize: 15
                    font.weight: FontWeights.demiBold
                    color: AppTheme.onSurface
                }
                PlainComboBox {
                    objectName: "modePicker"
                    Layout.fillWidth: true
                    model: settings.modeLabels
                    currentIndex: settings.modeIndex
                    enabled: !settings.saving
                    Accessible.name: "Chế độ chia"
                    onActivated: index => settings.chooseMode(index)
                }
            }

            RowLayout {
                visible: page.showSettings
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "Nhân viên nhận tin"
                    font.pixelSize: 16
                    font.weight: FontWeights.demiBold
                    color: AppTheme.onSurface
                }
                PlainLabel {
                    objectName: "selectionCount"
                    text: settings.selectedCount + "/" + settings.staffCount + " đã chọn"
                    color: AppTheme.onSurfaceVariant
                }
            }

            PlainLabel {
                objectName: "staffSummary"
                visible: page.showSettings
                text: settings.staffSummary
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
            }

            RowLayout {
                visible: page.showSettings && settings.hasSelectableStaff
                spacing: 8
                Button {
                    objectName: "selectAll"
                    text: "Chọn tất cả"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    enabled: !settings.saving && !settings.allSelected
                    onClicked: settings.selectAll()
                }
                Button {
                    objectName: "clearSelection"
                    text: "Bỏ chọn"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    enabled: !settings.saving && settings.selectedCount > 0
                    onClicked: settings.clearSelection()
                }
            }

            AccountCard {
                objectName: "noStaff"
                visible: page.showSettings && settings.staffCount === 0
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Chưa có nhân viên đủ điều kiện nhận hội thoại."
                    color: AppTheme.onSurfaceVariant
                }
            }
        }

        delegate: AgentTile {
            x: 16
            width: ListView.view.width - 32
            busy: settings.saving
            onToggled: checked => settings.setSelected(userId, checked)
        }

        footer: ColumnLayout {
            x: 16
            width: list.width - 32
            visible: page.showSettings
            spacing: 4

            Item { Layout.preferredHeight: 8 }

            AccountRow {
                id: historyHeading
                objectName: "historyHeading"
                property bool expanded: false
                iconName: "history"
                title: "Lịch sử phân công gần đây"
                titleBold: true
                tappable: true
                trailing: Component {
                    AppIcon {
                        iconName: "expand_more"
                        size: 20
                        rotation: historyHeading.expanded ? 180 : 0
                        color: AppTheme.onSurfaceVariant
                    }
                }
                onClicked: expanded = !expanded
            }

            Label {
                objectName: "noHistory"
                visible: historyHeading.expanded && historyList.count === 0
                Layout.leftMargin: 8
                text: "Chưa có lịch sử phân công."
                color: AppTheme.onSurfaceVariant
            }

            ListView {
                id: historyList
                objectName: "historyList"
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                visible: historyHeading.expanded
                interactive: false
                model: settings.history
                delegate: RowLayout {
                    required property string title
                    required property string employee
                    required property string time
                    width: ListView.view.width
                    AccountRow {
                        Layout.fillWidth: true
                        title: parent.title
                        subtitle: parent.employee
                    }
                    PlainLabel {
                        text: parent.time
                        font.pixelSize: 12
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }

            Item { Layout.preferredHeight: 16 }
        }
    }

    footer: Pane {
        visible: page.showSettings
        padding: 12
        background: Rectangle { color: AppTheme.surface }
        FilledButton {
            objectName: "saveSettings"
            anchors.right: parent.right
            text: settings.saving ? "Đang lưu..." : "Lưu cấu hình"
            icon.source: settings.saving ? "" : AppIcons.source("save")
            enabled: !settings.saving
            onClicked: settings.save()
            BusyIndicator {
                visible: settings.saving
                running: visible
                width: 20
                height: 20
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
