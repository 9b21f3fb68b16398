import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// The personal Zalo threads assigned to the user, or one thread's messages: read only.
Page {
    id: page
    objectName: threadId === "" ? "personalZaloList" : "personalZaloThread"
    required property ContainerHandle container
    required property string principal
    property string threadId: ""

    background: Rectangle { color: AppTheme.pageBackground }

    PersonalZaloScreenState {
        id: zalo
        container: page.container
        principal: page.principal
        threadId: page.threadId
    }

    header: AppBar {
        title: zalo.title
        titleObjectName: "personalZaloTitle"
        backObjectName: "personalZaloBack"
        IconButton {
            objectName: "personalZaloSync"
            visible: zalo.allowed
            enabled: !zalo.loading
            Accessible.name: "Đồng bộ"
            ToolTip.visible: hovered
            ToolTip.text: "Đồng bộ"
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            onClicked: zalo.sync()
        }
    }

    EmptyPanel {
        objectName: "personalZaloLocked"
        anchors.fill: parent
        visible: !zalo.allowed
        icon: "lock"
        message: "Zalo cá nhân chưa khả dụng cho tài khoản này."
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: zalo.allowed && !zalo.loaded && !zalo.failed
        running: visible
    }

    // Made only for a failure: nothing of it stays around otherwise.
    Loader {
        anchors.fill: parent
        active: zalo.allowed && !zalo.loaded && zalo.failed
        sourceComponent: ErrorPanel {
            error: ({ message: zalo.errorText, status: zalo.errorStatus })
            retry: () => zalo.sync()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: zalo.allowed && zalo.loaded
        spacing: 0

        Label {
            objectName: "personalZaloCaption"
            Layout.fillWidth: true
            Layout.margins: 12
            text: zalo.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: AppTheme.onSurfaceVariant
        }
        Label {
            objectName: "personalZaloNotice"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: zalo.failed
            text: "Chưa đồng bộ lại được. Đang hiển thị dữ liệu đã tải."
            wrapMode: Text.WordWrap
            color: AppTheme.error
        }
        EmptyPanel {
            objectName: "personalZaloEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: zalo.empty
            icon: "chat_bubble"
            message: zalo.emptyText
        }
        ListView {
            id: list
            objectName: "personalZaloRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !zalo.empty
            clip: true
            reuseItems: true
            spacing: 6
            model: zalo.items
            verticalLayoutDirection: page.threadId === "" ? ListView.TopToBottom : ListView.BottomToTop
            // Pulled past the top (the bottom for a thread), the page loads again.
            onDragEnded: if (page.threadId === "" ? contentY < originY - 64 : contentY > originY + contentHeight - height + 64) zalo.sync()
            delegate: page.threadId === "" ? threadRow : messageRow
            footer: Item {
                width: list.width
                height: zalo.hasMore ? 52 : 0
                Button {
                    Accessible.name: text
                    objectName: "personalZaloMore"
                    anchors.centerIn: parent
                    visible: zalo.hasMore
                    enabled: !zalo.loading
                    text: "Tải thêm"
                    onClicked: zalo.loadMore()
                }
            }
        }
    }

    Component {
        id: threadRow
        ItemDelegate {
            id: row
            required property int index
            required property string key
            required property string title
            required property string subtitle
            required property string timeLabel
            objectName: "personalZaloThreadRow"
            width: ListView.view.width
            height: 72
            Accessible.name: title
            onClicked: zalo.openThread(key)
            contentItem: RowLayout {
                spacing: 12
                RemoteAvatar {
                    name: row.title
                    radius: 22
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        color: AppTheme.onSurfaceVariant
                    }
                }
                Label {
                    text: row.timeLabel
                    textFormat: Text.PlainText
                    color: AppTheme.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
        }
    }

    Component {
        id: messageRow
        Column {
            id: message
            required property string key
            required property string title
            required property string timeLabel
            required property string dayLabel
            objectName: "personalZaloMessageRow"
            width: ListView.view.width
            spacing: 4
            Label {
                objectName: "personalZaloDay"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: message.dayLabel !== ""
                text: message.dayLabel
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
            Rectangle {
                x: 12
                // The text's own width, wrapped past three quarters of the row.
                width: Math.min(message.width * 0.75, Math.max(body.implicitWidth, time.implicitWidth) + 24)
                height: bubble.implicitHeight + 16
                radius: 12
                color: AppTheme.cardColor
                Column {
                    id: bubble
                    x: 12
                    y: 8
                    width: parent.width - 24
                    Label {
                        id: body
                        width: parent.width
                        text: message.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurface
                    }
                    Label {
                        id: time
                        visible: message.timeLabel !== ""
                        text: message.timeLabel
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
