import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The workplace areas where people of the viewer's branches were last verified at check-in.
Page {
    id: page
    objectName: "teamMapPage"

    required property ContainerHandle container
    required property var session
    readonly property alias pageState: map

    TeamMapState {
        id: map
        container: page.container
        session: page.session
    }

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        title: "Bản đồ chấm công"
        backObjectName: "teamMapBack"
        ToolButton {
            objectName: "teamMapRefresh"
            visible: map.body !== TeamMapState.Locked
            enabled: !map.loading
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Làm mới bản đồ"
            ToolTip.visible: hovered
            ToolTip.text: "Làm mới bản đồ"
            onClicked: map.refresh()
        }
    }

    EmptyPanel {
        objectName: "teamMapLocked"
        anchors.fill: parent
        visible: map.body === TeamMapState.Locked
        icon: "lock"
        message: "Phiên đăng nhập đã thay đổi. Hãy mở lại Chấm công."
    }
    EmptyPanel {
        objectName: "teamMapDenied"
        anchors.fill: parent
        visible: map.body === TeamMapState.Denied
        icon: "lock"
        message: "Tài khoản chưa có quyền xem bản đồ chấm công."
    }
    ErrorPanel {
        objectName: "teamMapError"
        anchors.fill: parent
        visible: map.body === TeamMapState.Failed
        error: map.error
        retry: () => map.refresh()
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: map.body === TeamMapState.Loading
        running: visible
    }
    EmptyPanel {
        objectName: "teamMapUnavailable"
        anchors.fill: parent
        visible: map.body === TeamMapState.Unavailable
        icon: "location"
        message: "ERP chưa bật chia sẻ khu vực làm việc."
    }

    // The header grows as the report arrives: a list resting at its top stays there.
    TopRestingList {
        id: list
        objectName: "teamMapList"
        anchors.fill: parent
        visible: map.body === TeamMapState.Map
        model: map.people
        reuseItems: true
        spacing: 8
        bottomMargin: 16
        onDragEnded: {
            if (contentY < originY - 72)
                map.refresh()
        }

        header: ColumnLayout {
            width: list.width
            spacing: 8
            Item { implicitHeight: 4 }
            PlainLabel {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.fillWidth: true
                text: "Khu vực làm việc gần nhất"
                font.pixelSize: 18
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
            }
            PlainLabel {
                objectName: "teamMapUpdated"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.fillWidth: true
                text: map.updatedLine
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.fillWidth: true
                text: "Mỗi điểm là tâm khu vực văn phòng. Chỉ hiển thị lượt đã xác minh và được chia sẻ trong tối đa 10 phút."
                color: AppTheme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            ProgressBar {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: map.loading
                indeterminate: true
            }
            PlainComboBox {
                id: branchChoice
                objectName: "teamMapBranch"
                visible: map.showBranchChoice
                Layout.leftMargin: 16
                Layout.preferredWidth: 320
                model: map.branchNames
                currentIndex: map.branchIndex
                Accessible.name: "Chi nhánh"
                delegate: ItemDelegate {
                    required property int index
                    required property string modelData
                    width: branchChoice.width
                    Accessible.name: modelData
                    contentItem: PlainLabel { text: parent.modelData; elide: Text.ElideRight; maximumLineCount: 1 }
                }
                onActivated: index => map.selectBranch(index)
            }
            PlainLabel {
                objectName: "teamMapEmpty"
                visible: map.empty
                Layout.margins: 16
                Layout.fillWidth: true
                text: "Chưa có khu vực làm việc được chia sẻ còn hiệu lực."
                color: AppTheme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "teamMapDiagram"
                visible: !map.empty
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: 220
                radius: 12
                color: AppTheme.cardColor
                border.color: AppTheme.cardBorder
                clip: true
                onWidthChanged: map.diagramWidth = width

                WorkplaceMapGrid {
                    anchors.fill: parent
                    color: AppTheme.outline
                }
                PlainLabel {
                    x: 12
                    y: 10
                    text: "Sơ đồ vị trí văn phòng"
                    color: AppTheme.onSurfaceVariant
                }
                // At most one button per person shown, so the diagram stays small.
                Repeater {
                    model: map.areas
                    delegate: RoundButton {
                        id: area
                        required property int index
                        required property int number
                        required property real areaX
                        required property real areaY
                        required property bool selected
                        required property string tip
                        objectName: "teamMapArea_" + number
                        x: areaX
                        y: areaY
                        width: 46
                        height: 46
                        Material.background: selected ? AppTheme.primary : AppTheme.primaryContainer
                        Accessible.name: tip
                        PlainToolTip { visible: parent.hovered; text: parent.tip }
                        contentItem: PlainLabel {
                            text: area.number
                            font.weight: FontWeights.bold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: area.selected ? AppTheme.onPrimary : AppTheme.onPrimaryContainer
                        }
                        onClicked: map.tapArea(index)
                    }
                }
            }
            Flow {
                objectName: "teamMapChips"
                visible: map.showChips
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                Button {
                    objectName: "teamMapAllAreas"
                    text: "Tất cả cơ sở"
                    checkable: true
                    checked: map.selectedArea === 0
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: map.chooseArea(-1)
                }
                Repeater {
                    model: map.showChips ? map.areas : null
                    delegate: Button {
                        required property int index
                        required property int number
                        objectName: "teamMapChip_" + number
                        text: "Khu vực " + number
                        checkable: true
                        checked: map.selectedArea === number
                        font.capitalization: Font.MixedCase
                        Accessible.name: text
                        onClicked: map.chooseArea(index)
                    }
                }
            }
        }

        delegate: ItemDelegate {
            id: card
            required property int index
            required property string name
            required property string subtitle
            required property bool opens
            x: 16
            width: (ListView.view?.width ?? 0) - 32
            enabled: opens
            Accessible.name: name
            onClicked: map.openPerson(index)
            background: Rectangle {
                radius: 12
                color: AppTheme.cardColor
                border.color: AppTheme.cardBorder
            }
            contentItem: RowLayout {
                spacing: 12
                RemoteAvatar {
                    name: card.name
                    radius: 17
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.name
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.subtitle
                        color: AppTheme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
                AppIcon { visible: card.opens; iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
            }
        }

        footer: Item {
            width: list.width
            height: more.visible ? more.implicitHeight + 16 : 0
            Button {
                id: more
                objectName: "teamMapMore"
                anchors.centerIn: parent
                visible: map.canLoadMore
                enabled: !map.loading
                flat: true
                text: "Tải thêm nhân viên"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: map.loadMore()
            }
        }
    }
}
