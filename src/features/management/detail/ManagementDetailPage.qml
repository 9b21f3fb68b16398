import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Documents
import Vudar.Management

// One record of a management module: header, related screens, actions and fields.
Page {
    id: page
    objectName: "managementDetailPage"
    required property ContainerHandle container
    required property var session
    required property int module
    required property var recordId
    required property var statusOptions
    required property int initialSection
    required property var changeCallback
    readonly property alias detailState: detail

    ManagementDetailState {
        id: detail
        container: page.container
        session: page.session
        module: page.module
        recordId: page.recordId
        statusOptions: page.statusOptions
        initialSection: page.initialSection
        changeCallback: page.changeCallback
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: Column {
        visible: detail.body !== ManagementDetailState.SessionChanged
        AppBar {
            width: parent.width
            title: detail.title
            titleObjectName: "managementDetailTitle"
            IconButton {
                objectName: "managementDetailRefresh"
                visible: detail.support
                enabled: detail.refreshEnabled
                icon.source: AppIcons.source("refresh")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Làm mới yêu cầu"
                ToolTip.visible: hovered
                ToolTip.text: "Làm mới yêu cầu"
                onClicked: detail.reload()
            }
        }
        TabBar {
            id: tabs
            objectName: "managementDetailTabs"
            visible: detail.officer
            width: parent.width
            currentIndex: detail.section
            Repeater {
                model: detail.officerTabs
                delegate: PlainTabButton {
                    required property int index
                    required property string modelData
                    objectName: "managementDetailTab_" + index
                    text: modelData
                    Accessible.name: modelData
                    width: implicitWidth
                    onClicked: detail.selectSection(index)
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        z: 2
        active: detail.body === ManagementDetailState.SessionChanged
        sourceComponent: ManagementSessionChanged {}
    }
    EmptyPanel {
        objectName: "managementDetailOffline"
        anchors.fill: parent
        visible: detail.body === ManagementDetailState.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem chi tiết hồ sơ."
    }
    ManagementLoading {
        anchors.fill: parent
        visible: detail.body === ManagementDetailState.Loading
    }
    ManagementError {
        objectName: "managementDetailError"
        anchors.fill: parent
        visible: detail.body === ManagementDetailState.Failed || detail.body === ManagementDetailState.Blocked
        error: detail.error
        offline: detail.offline
        retry: () => detail.reload()
    }

    component MessageCard: Rectangle {
        id: card
        required property int index
        required property var row
        property bool thread: true
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 24
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder
        ColumnLayout {
            id: cardColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: card.row.sender
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
            }
            PlainLabel {
                visible: text !== ""
                text: card.row.time
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel {
                visible: text !== ""
                text: card.row.read
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel {
                visible: text !== ""
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: card.row.body
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
            }
            PlainItemDelegate {
                objectName: "managementMessageAttachment_" + card.index
                visible: card.thread && card.row.attachment === true
                Layout.fillWidth: true
                enabled: card.row.attachmentOpens === true
                hoverEnabled: enabled
                Accessible.name: card.row.attachmentName || ""
                onClicked: detail.openAttachment(card.index)
                background: Item {}
                contentItem: RowLayout {
                    spacing: 8
                    AppIcon { iconName: card.row.attachmentIcon || "attach_file"; size: 20; color: AppTheme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        PlainLabel {
                            Layout.fillWidth: true
                            text: card.row.attachmentName || ""
                            color: AppTheme.onSurface
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: card.row.attachmentHint || ""
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }

    // The record above, the thread's messages as the list's own rows (made only as they come into
    // view, so a long thread costs what is on screen and a poll adds one row), the notes below.
    ListView {
        id: flick
        objectName: "managementDetailRecord"
        anchors.fill: parent
        visible: detail.body === ManagementDetailState.Record
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        property string key: detail.bodyKey
        onKeyChanged: positionViewAtBeginning()
        spacing: 8
        model: detail.messageRows
        header: Item {
            width: flick.width
            implicitHeight: column.implicitHeight + 24
            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: Math.min(flick.width - 32, 760)
                spacing: 12

                // The header.
                Rectangle {
                    objectName: "managementRecordHeader"
                    Layout.fillWidth: true
                    implicitHeight: headerRow.implicitHeight + 32
                    radius: 22
                    border.width: 1
                    border.color: AppTheme.outlineVariant
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: 0
                            color: Qt.tint(AppTheme.surfaceVariant, Qt.rgba(detail.accent.r, detail.accent.g, detail.accent.b,
                                                                             AppTheme.dark ? 0.2 : 0.1))
                        }
                        GradientStop { position: 1; color: AppTheme.surface }
                    }
                    RowLayout {
                        id: headerRow
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 14
                        Item {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 48
                            implicitHeight: 48
                            Loader {
                                anchors.centerIn: parent
                                active: detail.logoShown
                                sourceComponent: logoComponent
                                property string key: detail.logoKey
                                onKeyChanged: if (active) { active = false; active = Qt.binding(() => detail.logoShown) }
                            }
                            RemoteAvatar {
                                anchors.centerIn: parent
                                visible: !detail.logoShown && detail.officer
                                avatarUrl: detail.avatarUrl
                                name: detail.recordTitle
                                radius: 20
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: !detail.logoShown && !detail.officer
                                radius: 14
                                color: Qt.rgba(detail.accent.r, detail.accent.g, detail.accent.b, 0.14)
                                AppIcon {
                                    anchors.centerIn: parent
                                    iconName: detail.moduleIcon
                                    size: 26
                                    color: Qt.tint(detail.accent, Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g,
                                                                          AppTheme.onSurface.b, 0.35))
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            PlainLabel {
                                objectName: "managementDetailRecordTitle"
                                Layout.fillWidth: true
                                text: detail.recordTitle
                                font.pixelSize: 24
                                color: AppTheme.onSurface
                                wrapMode: Text.Wrap
                            }
                            PlainLabel {
                                visible: detail.subtitle !== ""
                                Layout.fillWidth: true
                                text: detail.subtitle
                                color: AppTheme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                            Rectangle {
                                objectName: "managementDetailStatus"
                                visible: detail.statusText !== ""
                                implicitWidth: statusLabel.implicitWidth + 16
                                implicitHeight: statusLabel.implicitHeight + 6
                                radius: 12
                                color: AppTheme.secondaryContainer
                                PlainLabel {
                                    id: statusLabel
                                    anchors.centerIn: parent
                                    text: detail.statusText
                                    font.pixelSize: 12
                                    color: AppTheme.onSecondaryContainer
                                }
                            }
                        }
                        IconButton {
                            id: menuButton
                            objectName: "managementDetailMenu"
                            Layout.alignment: Qt.AlignTop
                            visible: detail.deleteShown
                            enabled: !detail.busy
                            icon.source: AppIcons.source("more_vert")
                            Accessible.name: detail.menuTip
                            ToolTip.visible: hovered
                            ToolTip.text: detail.menuTip
                            onClicked: menu.open()
                            Menu {
                                id: menu
                                y: menuButton.height
                                PlainMenuItem {
                                    objectName: "managementDetailDelete"
                                    text: detail.deleteLabel
                                    onTriggered: detail.openMenuEntry("delete")
                                }
                            }
                        }
                    }
                }

                // The officer's offboarding, above everything of the profile.
                ManagementOfficerTile {
                    objectName: "officerOffboard"
                    visible: detail.offboard !== undefined && detail.offboard !== null
                    Layout.topMargin: 12
                    tile: visible ? detail.offboard : ({ key: "", icon: "", title: "", subtitle: "", menu: [], menuTip: "" })
                }

                OutlinedButton {
                    objectName: "managementDetailVendor"
                    visible: detail.vendorShown
                    enabled: !detail.busy
                    icon.source: AppIcons.source("verified")
                    text: "Duyệt Vendor"
                    onClicked: detail.approveVendor()
                }

                Loader {
                    Layout.fillWidth: true
                    active: detail.identityCard !== undefined && detail.identityCard !== null
                    visible: active
                    sourceComponent: ManagementOfficerIdentityCard {
                        card: detail.identityCard
                        onViewSide: side => detail.viewIdentitySide(side)
                        onEditIdentity: detail.editIdentity()
                        onReplaceSide: side => detail.replaceIdentitySide(side)
                    }
                }
                Repeater {
                    model: detail.officerTiles
                    delegate: ManagementOfficerTile {
                        required property var modelData
                        tile: modelData
                        busy: detail.busy
                        onChosen: key => detail.openOfficerTile(key)
                    }
                }
                Rectangle {
                    objectName: "officerAccountCard"
                    visible: detail.accountTiles.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    implicitHeight: accountColumn.implicitHeight + 8
                    radius: 12
                    color: AppTheme.cardColor
                    border.color: AppTheme.cardBorder
                    ColumnLayout {
                        id: accountColumn
                        x: 4
                        y: 4
                        width: parent.width - 8
                        spacing: 0
                        Repeater {
                            model: detail.accountTiles
                            delegate: ManagementOfficerTile {
                                required property var modelData
                                tile: modelData
                                framed: false
                                busy: detail.busy
                                onChosen: key => detail.openOfficerTile(key)
                            }
                        }
                    }
                }

                component LinkTile: PlainItemDelegate {
                    id: tile
                    property string iconName
                    Layout.fillWidth: true
                    padding: 14
                    Accessible.name: text
                    background: Rectangle {
                        radius: 12
                        color: tile.hovered ? AppTheme.surfaceVariant : AppTheme.cardColor
                        border.color: AppTheme.cardBorder
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        AppIcon { iconName: tile.iconName; size: 22; color: AppTheme.primary }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: tile.text
                            color: AppTheme.onSurface
                            wrapMode: Text.Wrap
                        }
                        AppIcon { iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant; visible: tile.hoverEnabled }
                    }
                }

                LinkTile {
                    objectName: "managementDetailDocuments"
                    visible: detail.documentsLabel !== ""
                    iconName: "folder_copy"
                    text: detail.documentsLabel
                    onClicked: detail.openDocuments()
                }
                LinkTile {
                    objectName: "managementDetailNoDocuments"
                    visible: detail.noDocumentsShown
                    hoverEnabled: false
                    iconName: "folder_copy"
                    text: "Chưa có tài liệu được cấp quyền xem."
                }
                LinkTile {
                    objectName: "managementDetailSites"
                    visible: detail.sitesShown
                    iconName: "location"
                    text: "Địa điểm khách hàng"
                    onClicked: detail.openSites()
                }
                LinkTile {
                    objectName: "managementDetailNeeds"
                    visible: detail.needsShown
                    iconName: "assignment_ind"
                    text: "Nhu cầu tuyển dụng"
                    onClicked: detail.openNeeds()
                }
                PlainLabel {
                    objectName: "managementDetailRequester"
                    visible: detail.requesterShown
                    text: "Yêu cầu của bạn"
                    color: AppTheme.primary
                }

                Flow {
                    objectName: "managementDetailActions"
                    visible: detail.actions.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    spacing: 8
                    Repeater {
                        model: detail.actions
                        delegate: Loader {
                            required property var modelData
                            sourceComponent: modelData.filled ? filledAction : outlinedAction
                            property var action: modelData
                        }
                    }
                }

                LinkTile {
                    objectName: "managementDetailNoFields"
                    visible: detail.noFieldsShown
                    hoverEnabled: false
                    iconName: "info"
                    text: "Chưa cập nhật thông tin hồ sơ."
                }

                Rectangle {
                    objectName: "managementRecordFields"
                    visible: detail.fields.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    implicitHeight: fieldColumn.implicitHeight + 8
                    radius: 12
                    color: AppTheme.cardColor
                    border.color: AppTheme.cardBorder
                    ColumnLayout {
                        id: fieldColumn
                        y: 4
                        width: parent.width
                        spacing: 0
                        Repeater {
                            model: detail.fields
                            delegate: ColumnLayout {
                                required property int index
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 0
                                Rectangle {
                                    visible: index > 0
                                    Layout.fillWidth: true
                                    implicitHeight: 1
                                    color: AppTheme.outlineVariant
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.margins: 12
                                    spacing: 2
                                    PlainLabel { text: modelData.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                                    TextEdit {
                                        Layout.fillWidth: true
                                        text: modelData.value
                                        textFormat: TextEdit.PlainText
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.Wrap
                                        color: AppTheme.onSurface
                                        font.pixelSize: 14
                                    }
                                }
                            }
                        }
                    }
                }
                ColumnLayout {
                    objectName: "managementSupportThread"
                    visible: detail.messageRows.count > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    spacing: 8
                    PlainLabel { text: "Trao đổi"; font.pixelSize: 16; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                    PlainButton {
                        objectName: "managementSupportMarkRead"
                        visible: detail.markReadShown
                        enabled: !detail.busy
                        flat: true
                        icon.source: AppIcons.source("done_all")
                        text: "Đánh dấu đã đọc"
                        Accessible.name: text
                        onClicked: detail.markRead()
                    }
                }
            }
        }
        delegate: MessageCard {
            x: 16
            width: Math.min(flick.width - 32, 760)
        }
        footer: Item {
            width: flick.width
            implicitHeight: notesColumn.visible ? notesColumn.implicitHeight + 40 : 16
            ColumnLayout {
                id: notesColumn
                objectName: "managementSupportNotes"
                x: 16
                y: 24
                width: Math.min(flick.width - 32, 760)
                visible: detail.notesShown
                spacing: 8
                PlainLabel { text: "Ghi chú nội bộ"; font.pixelSize: 16; font.weight: FontWeights.medium; color: AppTheme.onSurface }
                OutlinedButton {
                    objectName: "managementSupportAddNote"
                    visible: detail.addNoteShown
                    enabled: !detail.busy
                    icon.source: AppIcons.source("add")
                    text: "Thêm ghi chú nội bộ"
                    onClicked: detail.addNote()
                }
                Repeater {
                    model: detail.noteRows
                    delegate: MessageCard { thread: false }
                }
            }
        }
    }

    Component {
        id: logoComponent
        ManagementRecordLogo {
            container: page.container
            session: page.session
            recordId: page.recordId
            logoPath: detail.logoPath
            legalEntity: detail.legalEntity
        }
    }
    Component {
        id: outlinedAction
        OutlinedButton {
            objectName: "managementAction_" + parent.action.key
            enabled: !detail.busy
            icon.source: parent.action.icon !== "" ? AppIcons.source(parent.action.icon) : ""
            text: parent.action.label
            onClicked: detail.runAction(parent.action.key)
        }
    }
    Component {
        id: filledAction
        FilledButton {
            objectName: "managementAction_" + parent.action.key
            enabled: !detail.busy
            icon.source: AppIcons.source(parent.action.icon)
            text: parent.action.label
            onClicked: detail.runAction(parent.action.key)
        }
    }
}
