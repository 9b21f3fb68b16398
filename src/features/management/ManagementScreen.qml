import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance
import Vudar.Management

// The management home: the modules the ERP grants this account as tiles two a row, a search over
// them, and the entries below.
FocusScope {
    id: screen
    objectName: "managementScreen"
    required property ContainerHandle container
    // Whose page it is: "principal|generation".
    property string sessionKey
    property bool active: false
    property Component actions
    readonly property alias homeState: home

    ManagementScreenState {
        id: home
        container: screen.container
        active: screen.active
    }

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
                anchors.rightMargin: 8
                spacing: 4
                PlainLabel {
                    objectName: "managementTitle"
                    Layout.fillWidth: true
                    text: "Quản lý"
                    elide: Text.ElideRight
                    font.pixelSize: 20
                    font.weight: FontWeights.medium
                    color: AppTheme.appBarForeground
                }
                IconButton {
                    objectName: "managementSearchToggle"
                    icon.source: AppIcons.source(home.searching ? "close" : "search")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: home.searching ? "Đóng tìm kiếm" : "Tìm chức năng"
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    onClicked: home.toggleSearch()
                }
                Loader { sourceComponent: screen.actions }
            }
        }

        ManagementBranchSelector {
            Layout.fillWidth: true
            container: screen.container
            session: home.session
            insets: 12
            visible: home.branchSelectorShown && implicitHeight > 0
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ManagementLoading {
                anchors.fill: parent
                visible: home.body === ManagementScreenState.Loading
            }
            ManagementError {
                anchors.fill: parent
                visible: home.body === ManagementScreenState.Failed
                error: home.error
                offline: home.offline
                retry: () => home.reload()
            }

            TopRestingList {
                id: list
                objectName: "managementCatalog"
                anchors.fill: parent
                visible: home.body === ManagementScreenState.Catalog
                model: home.tiles
                reuseItems: true
                spacing: 12
                topMargin: 12
                bottomMargin: 24
                boundsBehavior: Flickable.DragOverBounds
                onDragEnded: if (contentY < originY - 72) home.reload()

                header: ColumnLayout {
                    width: list.width
                    spacing: 12
                    ManagementSearchField {
                        objectName: "managementSearch"
                        visible: home.searching
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        hint: "Tìm chức năng"
                        autofocus: true
                        onSearchEdited: text => home.setQuery(text)
                    }
                    Rectangle {
                        objectName: "managementHeaderCard"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        implicitHeight: headerRow.implicitHeight + 32
                        radius: 16
                        color: AppTheme.cardColor
                        border.color: AppTheme.cardBorder
                        RowLayout {
                            id: headerRow
                            x: 16; y: 16
                            width: parent.width - 32
                            spacing: 16
                            AppIcon { iconName: "verified_user"; size: 32; color: AppTheme.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel { text: "DEZUR UVODE"; font.bold: true; font.pixelSize: 16; color: AppTheme.onSurface }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: "Các chức năng được hiển thị theo quyền tài khoản và chi nhánh."
                                    wrapMode: Text.Wrap
                                    color: AppTheme.onSurfaceVariant
                                }
                            }
                        }
                    }
                    Item { implicitHeight: 0 }
                }

                delegate: Item {
                    id: row
                    required property int index
                    required property int firstModule
                    required property string firstTitle
                    required property string firstSubtitle
                    required property string firstIcon
                    required property color firstAccent
                    required property bool hasSecond
                    required property int secondModule
                    required property string secondTitle
                    required property string secondSubtitle
                    required property string secondIcon
                    required property color secondAccent
                    required property var stamp
                    width: list.width
                    implicitHeight: 136
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 12
                        ManagementModuleTile {
                            objectName: "managementTile_" + row.firstModule
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.fillHeight: true
                            title: row.firstTitle
                            subtitle: row.firstSubtitle
                            iconName: row.firstIcon
                            accent: row.firstAccent
                            onClicked: home.openModule(row.firstModule, row.stamp)
                        }
                        ManagementModuleTile {
                            objectName: "managementTile_" + row.secondModule
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.fillHeight: true
                            opacity: row.hasSecond ? 1 : 0
                            enabled: row.hasSecond
                            title: row.secondTitle
                            subtitle: row.secondSubtitle
                            iconName: row.hasSecond ? row.secondIcon : ""
                            accent: row.hasSecond ? row.secondAccent : "transparent"
                            onClicked: home.openModule(row.secondModule, row.stamp)
                        }
                    }
                }

                footer: ColumnLayout {
                    width: list.width
                    spacing: 12
                    Item { implicitHeight: 0 }
                    EmptyPanel {
                        objectName: "managementEmpty"
                        Layout.fillWidth: true
                        visible: !home.modulesShown && !home.channelsShown && !home.auditShown
                                 && !settingsSlot.visible
                        icon: home.emptyIcon
                        message: home.emptyMessage
                    }
                    // The company configuration's slot.
                    Loader {
                        id: settingsSlot
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        active: home.configurationShown
                        visible: item !== null && item.implicitHeight > 0
                        sourceComponent: ManagementCompanyConfigurationEntry {
                            container: screen.container
                            session: home.session
                            organizationDepartments: home.configurationFlags.organizationDepartments
                            organizationWorkspaceDepartments: home.configurationFlags.organizationWorkspaceDepartments
                            organizationBranches: home.configurationFlags.organizationBranches
                            branchKpiTargets: home.configurationFlags.branchKpiTargets
                            branchRewardRules: home.configurationFlags.branchRewardRules
                        }
                    }
                    ManagementEntryCard {
                        objectName: "managementChannels"
                        visible: home.channelsShown
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        iconName: "link"
                        title: "Kết nối & tích hợp"
                        subtitle: "Trạng thái Zalo OA và Zalo cá nhân"
                        onClicked: home.openChannels()
                    }
                    ManagementEntryCard {
                        id: audit
                        objectName: "managementAudit"
                        visible: home.auditShown
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        iconName: "history"
                        title: "Nhật ký ERP"
                        subtitle: "Hoạt động quản trị"
                        onClicked: home.openAudit(home.revision)
                    }
                }
            }
        }
    }
}
