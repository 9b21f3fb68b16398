import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// Reply templates: search, use, favourite, pin, edit and delete.
Item {
    id: root
    objectName: "quickReplySheet"
    required property QuickReplySheetState sheet

    implicitWidth: 560
    implicitHeight: 600

    EmptyPanel {
        objectName: "quickReplyLocked"
        anchors.fill: parent
        visible: root.sheet.locked
        icon: "lock"
        message: "Phiên đã thay đổi. Mở lại mẫu trả lời để tiếp tục."
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        visible: !root.sheet.locked
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Mẫu trả lời"
                font.pixelSize: 20
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }
            IconButton {
                objectName: "quickReplyAdd"
                visible: root.sheet.addShown
                enabled: root.sheet.addEnabled
                icon.source: AppIcons.source("add")
                icon.color: AppTheme.onSurface
                Accessible.name: "Thêm mẫu"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: root.sheet.edit("")
            }
        }
        TextField {
            objectName: "quickReplySearch"
            Layout.fillWidth: true
            leftPadding: 36
            focus: true
            text: root.sheet.initialQuery
            placeholderText: "Tìm theo từ khóa, tên hoặc nội dung..."
            Accessible.name: placeholderText
            onTextEdited: root.sheet.search(text)
            AppIcon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                iconName: "search"
                color: AppTheme.onSurfaceVariant
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                anchors.centerIn: parent
                running: root.sheet.loading
                visible: running
            }
            ErrorPanel {
                anchors.fill: parent
                visible: !root.sheet.loading && root.sheet.error !== undefined && root.sheet.error !== null
                error: root.sheet.error
                retry: () => root.sheet.reload()
            }
            EmptyPanel {
                objectName: "quickReplyEmpty"
                anchors.fill: parent
                visible: !root.sheet.loading && (root.sheet.error === undefined || root.sheet.error === null) && list.count === 0
                icon: "bolt"
                message: "Chưa có mẫu trả lời phù hợp."
            }
            ListView {
                id: list
                objectName: "quickReplyList"
                anchors.fill: parent
                visible: !root.sheet.loading && (root.sheet.error === undefined || root.sheet.error === null)
                clip: true
                model: root.sheet.model
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property string replyId
                    required property string title
                    required property string letter
                    required property string subtitle
                    required property bool favorite
                    required property bool pinned
                    required property bool canEdit
                    required property bool canDelete
                    objectName: "quickReply_" + replyId
                    width: ListView.view.width
                    Accessible.name: title
                    onClicked: root.sheet.use(replyId)
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            width: 36; height: 36; radius: 18
                            color: AppTheme.secondaryContainer
                            PlainLabel {
                                anchors.centerIn: parent
                                text: row.letter
                                font.bold: true
                                color: AppTheme.onSecondaryContainer
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: row.title
                                elide: Text.ElideRight
                                font.bold: true
                                color: AppTheme.onSurface
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: row.subtitle
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                        IconButton {
                            objectName: "quickReplyStar_" + row.replyId
                            visible: !root.sheet.scoped
                            icon.source: AppIcons.source(row.favorite ? "star" : "star_border")
                            icon.color: row.favorite ? "#FFB300" : AppTheme.onSurfaceVariant
                            Accessible.name: "Yêu thích"
                            ToolTip.text: Accessible.name
                            ToolTip.visible: hovered
                            onClicked: root.sheet.toggleFavorite(row.replyId)
                        }
                        IconButton {
                            objectName: "quickReplyMenu_" + row.replyId
                            visible: !root.sheet.scoped || row.canEdit || row.canDelete
                            icon.source: AppIcons.source("more_vert")
                            icon.color: AppTheme.onSurfaceVariant
                            Accessible.name: "Tùy chọn mẫu"
                            onClicked: menu.open()
                            Menu {
                                id: menu
                                MenuItem {
                                    text: row.pinned ? "Bỏ ghim" : "Ghim"
                                    visible: !root.sheet.scoped
                                    height: visible ? implicitHeight : 0
                                    Accessible.name: text
                                    onTriggered: root.sheet.togglePin(row.replyId)
                                }
                                MenuItem {
                                    text: "Sửa"
                                    visible: row.canEdit
                                    height: visible ? implicitHeight : 0
                                    Accessible.name: text
                                    onTriggered: root.sheet.edit(row.replyId)
                                }
                                MenuItem {
                                    text: "Xóa"
                                    visible: row.canDelete
                                    height: visible ? implicitHeight : 0
                                    Accessible.name: text
                                    onTriggered: root.sheet.remove(row.replyId)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
