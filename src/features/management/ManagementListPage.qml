import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The records of one management module, 20 a page.
Page {
    id: page
    objectName: "managementListPage"
    required property ContainerHandle container
    required property var session
    required property int module
    readonly property alias listState: records

    ManagementListState {
        id: records
        container: page.container
        session: page.session
        module: page.module
        onReleaseFocus: page.forceActiveFocus()
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        visible: !records.sessionChanged
        title: records.title
        titleObjectName: "managementListTitle"
        IconButton {
            objectName: "managementListRefresh"
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới"
            onClicked: records.reload()
        }
    }

    Loader {
        anchors.fill: parent
        z: 2
        active: records.sessionChanged
        sourceComponent: ManagementSessionChanged {}
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !records.sessionChanged
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            ManagementSearchField {
                objectName: "managementListSearch"
                Layout.fillWidth: true
                hint: records.searchHint
                limit: 120
                onSearchEdited: text => records.setSearchText(text)
            }
            IconButton {
                objectName: "managementOfficerFilters"
                visible: records.officers
                icon.source: AppIcons.source(records.filtersActive ? "filter_alt" : "filter")
                icon.color: AppTheme.onSecondaryContainer
                Accessible.name: "Bộ lọc nhân sự"
                ToolTip.visible: hovered
                ToolTip.text: "Bộ lọc nhân sự"
                background: Rectangle { radius: 24; color: AppTheme.secondaryContainer }
                onClicked: records.openFilters()
            }
        }

        // The officers' header: the count, create and the list menu.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            visible: records.officers && records.headerText !== ""
            PlainLabel {
                objectName: "managementListCount"
                Layout.fillWidth: true
                text: records.headerText
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
                elide: Text.ElideRight
            }
            FilledButton {
                objectName: "managementListCreate"
                visible: records.createShown
                enabled: records.createEnabled
                text: records.createText
                icon.source: AppIcons.source("add")
                onClicked: records.create()
            }
            IconButton {
                objectName: "managementListMenu"
                visible: records.scheduleMenuShown
                icon.source: AppIcons.source("more_vert")
                Accessible.name: "Thao tác danh sách"
                ToolTip.visible: hovered
                ToolTip.text: "Thao tác danh sách"
                onClicked: listMenu.open()
                Menu {
                    id: listMenu
                    MenuItem {
                        objectName: "managementListSelect"
                        text: "Chọn nhân viên cùng chi nhánh"
                        onTriggered: records.startSelection()
                    }
                }
            }
        }

        FilledButton {
            objectName: "managementListCreateOther"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 16
            visible: !records.officers && records.createShown
            enabled: records.createEnabled
            text: records.createText
            icon.source: AppIcons.source("add")
            onClicked: records.create()
        }

        Button {
            objectName: "managementCustomerArchive"
            Layout.leftMargin: 8
            visible: records.customerArchiveShown
            flat: true
            font.capitalization: Font.MixedCase
            icon.source: AppIcons.source("archive")
            text: "Khách hàng đã ngừng sử dụng"
            Accessible.name: text
            onClicked: records.openCustomerArchive()
        }
        Button {
            objectName: "managementOfficerArchive"
            Layout.leftMargin: 8
            visible: records.officerArchiveShown
            flat: true
            font.capitalization: Font.MixedCase
            icon.source: AppIcons.source("archive")
            text: "Hồ sơ đã lưu trữ"
            Accessible.name: text
            onClicked: records.openOfficerArchive()
        }

        // Choosing officers for one schedule.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: records.selecting && records.body !== ManagementListState.Loading
            PlainLabel {
                objectName: "managementSelectionCount"
                Layout.fillWidth: true
                text: records.selectionText
                color: AppTheme.onSurface
            }
            Button {
                objectName: "managementSelectionCancel"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Hủy chọn"
                Accessible.name: text
                onClicked: records.clearSelection()
            }
            FilledButton {
                objectName: "managementSelectionReview"
                enabled: records.reviewEnabled
                text: "Kiểm tra lịch"
                onClicked: records.reviewSelection()
            }
        }

        ChipScroller {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            visible: records.chipsShown
            view: chips
            ListView {
                id: chips
                objectName: "managementStatusChips"
                anchors.fill: parent
                orientation: ListView.Horizontal
                leftMargin: 16
                rightMargin: 16
                spacing: 8
                reuseItems: true
                model: records.chips
                delegate: PlainItemDelegate {
                    id: chip
                    required property string value
                    required property string label
                    required property bool chosen
                    objectName: "managementStatusChip_" + value
                    height: 36
                    padding: 0
                    leftPadding: 14
                    rightPadding: 14
                    checkable: true
                    checked: chosen
                    Accessible.name: label
                    onClicked: records.chooseStatus(value)
                    contentItem: PlainLabel {
                        text: chip.label
                        verticalAlignment: Text.AlignVCenter
                        color: chip.chosen ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
                    }
                    background: Rectangle {
                        radius: 8
                        color: chip.chosen ? AppTheme.secondaryContainer : "transparent"
                        border.color: chip.chosen ? AppTheme.secondaryContainer : AppTheme.outline
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ManagementLoading {
                anchors.fill: parent
                visible: records.body === ManagementListState.Loading
            }
            ManagementError {
                anchors.fill: parent
                visible: records.body === ManagementListState.Failed
                error: records.error
                offline: records.offline
                retry: () => records.reload()
            }
            EmptyPanel {
                objectName: "managementListEmpty"
                anchors.fill: parent
                visible: records.body === ManagementListState.Empty
                icon: records.moduleIcon
                message: records.emptyMessage
            }

            ColumnLayout {
                anchors.fill: parent
                visible: records.body === ManagementListState.Rows
                spacing: 0

                ListView {
                    id: rows
                    objectName: "managementRecords"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: records.rows
                    reuseItems: true
                    spacing: 6
                    bottomMargin: 12
                    boundsBehavior: Flickable.DragOverBounds
                    onDragEnded: if (contentY < originY - 72) records.reload()
                    // A new answer starts at the top.
                    property int answer: records.answerSerial
                    onAnswerChanged: positionViewAtBeginning()

                    delegate: PlainItemDelegate {
                        id: rowItem
                        required property int index
                        required property var recordId
                        required property string title
                        required property string line
                        required property string avatarUrl
                        required property bool selected
                        required property bool checkEnabled
                        objectName: "managementRecord_" + index
                        x: 16
                        width: rows.width - 32
                        padding: 12
                        Accessible.name: title
                        onClicked: records.openRow(index)
                        background: Rectangle {
                            radius: 12
                            color: AppTheme.cardColor
                            border.color: AppTheme.cardBorder
                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: AppTheme.onSurface
                                opacity: rowItem.down ? 0.08 : rowItem.hovered ? 0.04 : 0
                            }
                        }
                        contentItem: RowLayout {
                            spacing: 12
                            // Made only while choosing: a check box in every row would double what a page costs.
                            Loader {
                                active: records.selecting
                                visible: active
                                sourceComponent: CheckBox {
                                    objectName: "managementRecordCheck_" + rowItem.index
                                    checked: rowItem.selected
                                    enabled: rowItem.checkEnabled
                                    Accessible.name: "Chọn " + rowItem.title
                                    onClicked: {
                                        checked = Qt.binding(() => rowItem.selected)
                                        records.toggleRow(rowItem.index)
                                    }
                                }
                            }
                            RemoteAvatar {
                                visible: !records.selecting && records.officers
                                avatarUrl: rowItem.avatarUrl
                                name: rowItem.title
                                radius: 17
                            }
                            AppIcon {
                                visible: !records.selecting && !records.officers
                                iconName: records.moduleIcon
                                size: 28
                                color: AppTheme.primary
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: rowItem.title
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    font.weight: FontWeights.medium
                                    color: AppTheme.onSurface
                                }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    visible: rowItem.line !== ""
                                    text: rowItem.line
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    color: AppTheme.onSurfaceVariant
                                }
                            }
                            AppIcon {
                                visible: !records.selecting
                                iconName: "chevron_right"
                                size: 22
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                    }
                }

                RowLayout {
                    objectName: "managementPager"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 8
                    visible: records.pagerShown
                    IconButton {
                        objectName: "managementPagePrevious"
                        enabled: records.previousEnabled
                        icon.source: AppIcons.source("chevron_left")
                        Accessible.name: "Trang trước"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang trước"
                        onClicked: records.previousPage()
                    }
                    PlainLabel {
                        objectName: "managementPageText"
                        text: records.pageText
                        color: AppTheme.onSurface
                    }
                    IconButton {
                        objectName: "managementPageNext"
                        enabled: records.nextEnabled
                        icon.source: AppIcons.source("chevron_right")
                        Accessible.name: "Trang sau"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang sau"
                        onClicked: records.nextPage()
                    }
                }
            }
        }
    }
}
