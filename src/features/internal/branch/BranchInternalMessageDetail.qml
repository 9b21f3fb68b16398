import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// One branch message opened from a notification, shown only to the session that received it.
FocusScope {
    id: page
    objectName: "branchInternalMessageDetail"
    required property ContainerHandle container
    // The session the notification was received under.
    required property var session
    // { branchId, messageId }
    required property var target
    readonly property alias state: detail

    BranchMessageDetailState {
        id: detail
        container: page.container
        session: page.session
        target: page.target
    }

    Rectangle { anchors.fill: parent; color: AppTheme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        AppBar {
            Layout.fillWidth: true
            title: "Tin nhắn Nội bộ"
            backObjectName: "branchMessageBack"
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            EmptyPanel {
                objectName: "branchMessageUnavailable"
                anchors.fill: parent
                visible: detail.mode === "unavailable"
                icon: "lock"
                message: "Tin nhắn không còn khả dụng trong chi nhánh."
            }
            EmptyPanel {
                objectName: "branchMessageOffline"
                anchors.fill: parent
                visible: detail.mode === "offline"
                icon: "cloud_off"
                message: "Kết nối Internet để xem tin nhắn."
            }
            ErrorPanel {
                objectName: "branchMessageError"
                anchors.fill: parent
                visible: detail.mode === "failed"
                error: detail.failure
                retry: function () { detail.retry() }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: detail.mode === "loading"
                running: visible
            }
            ScrollView {
                anchors.fill: parent
                visible: detail.mode === "loaded"
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    Item { implicitHeight: 12 }
                    PlainLabel {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        visible: text !== ""
                        text: detail.author
                        font.pixelSize: 18
                        font.weight: FontWeights.bold
                        color: AppTheme.onSurface
                        wrapMode: Text.Wrap
                    }
                    PlainLabel {
                        Layout.leftMargin: 20
                        visible: text !== ""
                        text: detail.sentAt
                        color: AppTheme.onSurfaceVariant
                    }
                    Item { implicitHeight: 12 }
                    TextEdit {
                        objectName: "branchMessageBody"
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: detail.body
                        color: AppTheme.onSurface
                        font.pixelSize: 15
                    }
                }
            }
        }
    }
}
