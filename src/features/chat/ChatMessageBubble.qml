import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// One row of the timeline: the day separator when it starts a day, then the bubble with its
// attachments, text, footer and retry or recovery button.
Item {
    id: row
    required property int index
    required property string messageId
    required property string direction
    required property string text
    required property string footer
    required property string dayLabel
    required property bool canRetry
    required property string recoveryLabel
    required property string providerLabel
    required property var attachments
    required property bool local
    property var container: null
    // Makes the photo of an image attachment (given the attachment as `attachment`); none: the
    // session's own photo.
    property Component imageBuilder: null
    property real maxBubbleWidth: width * 0.78

    signal retryRequested(string messageId)
    signal recoverRequested(string messageId)
    signal attachmentOpened(string messageId, int index)

    // What the read-receipt geometry reads.
    readonly property string receiptId: direction === "internal" || local ? "" : messageId
    readonly property Item receiptItem: bubble

    readonly property bool outbound: direction === "outbound"
    readonly property bool note: direction === "internal"
    readonly property color textColor: outbound ? AppTheme.onPrimary : note ? AppTheme.onTertiaryContainer : AppTheme.onSurface

    objectName: "bubble:" + messageId
    width: ListView.view ? ListView.view.width : 300
    implicitHeight: column.implicitHeight + 8
    height: implicitHeight

    ColumnLayout {
        id: column
        width: parent.width
        y: 4
        spacing: 0
        PlainLabel {
            visible: row.dayLabel !== ""
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.bottomMargin: 6
            text: row.dayLabel
            color: AppTheme.onSurfaceVariant
            font.pixelSize: 12
            font.weight: FontWeights.medium
        }
        Rectangle {
            id: bubble
            objectName: "bubbleBox"
            Layout.alignment: row.outbound ? Qt.AlignRight : row.note ? Qt.AlignHCenter : Qt.AlignLeft
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            implicitWidth: Math.min(row.maxBubbleWidth, Math.max(content.implicitWidth, 60) + 26)
            implicitHeight: content.implicitHeight + 20
            radius: 16
            color: row.outbound ? AppTheme.primary : row.note ? AppTheme.tertiaryContainer : AppTheme.surface
            border.width: row.outbound ? 0 : 1
            border.color: AppTheme.outlineVariant

            ColumnLayout {
                id: content
                x: 13
                y: 10
                width: bubble.width - 26
                spacing: 0
                RowLayout {
                    visible: row.note
                    spacing: 4
                    AppIcon { iconName: "lock"; size: 14; color: row.textColor }
                    PlainLabel { text: "Ghi chú nội bộ"; color: row.textColor; font.pixelSize: 11; font.weight: FontWeights.extraBold }
                }
                Repeater {
                    // The few attachments of one message, not the list's data.
                    model: row.attachments
                    delegate: Item {
                        required property var modelData
                        Layout.bottomMargin: 8
                        implicitWidth: modelData.image ? 240 : Math.min(260, card.implicitWidth)
                        implicitHeight: modelData.image ? 160 : card.implicitHeight
                        Loader {
                            anchors.fill: parent
                            active: modelData.image && row.imageBuilder !== null
                            sourceComponent: row.imageBuilder
                            onLoaded: item.attachment = modelData
                            Accessible.role: Accessible.Graphic
                            Accessible.name: "Mở ảnh toàn màn hình"
                        }
                        ChatPhotoImage {
                            objectName: "photo:" + row.messageId + ":" + modelData.index
                            visible: modelData.image && row.imageBuilder === null
                            anchors.fill: parent
                            container: modelData.image && row.imageBuilder === null ? row.container : null
                            path: modelData.path
                            staged: modelData.staged
                            thumbnail: true
                            textColor: row.textColor
                            Accessible.role: Accessible.Graphic
                            Accessible.name: "Mở ảnh toàn màn hình"
                        }
                        Rectangle {
                            id: card
                            visible: !modelData.image
                            anchors.fill: parent
                            implicitWidth: cardRow.implicitWidth + 20
                            implicitHeight: cardRow.implicitHeight + 20
                            radius: 10
                            color: row.outbound ? Qt.rgba(1, 1, 1, 0.12) : Qt.darker(AppTheme.surface, AppTheme.dark ? 0.85 : 1.04)
                            RowLayout {
                                id: cardRow
                                x: 10; y: 10
                                width: parent.width - 20
                                spacing: 8
                                AppIcon {
                                    visible: modelData.kind === "voice" || modelData.kind === "video"
                                    iconName: modelData.kind === "voice" ? "mic" : "play"
                                    size: 22
                                    color: row.textColor
                                }
                                Rectangle {
                                    // Documents get a small badge of their kind.
                                    visible: modelData.kind !== "voice" && modelData.kind !== "video"
                                    implicitWidth: 30
                                    implicitHeight: 22
                                    radius: 4
                                    color: "transparent"
                                    border.color: row.textColor
                                    PlainLabel {
                                        anchors.centerIn: parent
                                        text: modelData.kind === "pdf" ? "PDF" : modelData.kind === "image" ? "ẢNH" : "TỆP"
                                        color: row.textColor
                                        font.pixelSize: 9
                                        font.bold: true
                                    }
                                }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: modelData.title
                                    color: row.textColor
                                    font.bold: true
                                    elide: Text.ElideRight
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                        MouseArea {
                            objectName: "attachment:" + row.messageId + ":" + modelData.index
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.image ? "Mở ảnh toàn màn hình" : modelData.title
                            onClicked: row.attachmentOpened(row.messageId, modelData.index)
                        }
                    }
                }
                PlainLabel {
                    visible: row.providerLabel !== ""
                    Layout.bottomMargin: 4
                    text: row.providerLabel
                    color: row.textColor
                    opacity: 0.75
                    font.pixelSize: 11
                    font.weight: FontWeights.demiBold
                }
                PlainLabel {
                    objectName: "bubbleText"
                    visible: row.text !== ""
                    Layout.fillWidth: true
                    Layout.maximumWidth: row.maxBubbleWidth - 26
                    text: row.text
                    color: row.textColor
                    wrapMode: Text.Wrap
                    lineHeight: 1.35
                }
                PlainLabel {
                    objectName: "bubbleFooter"
                    visible: row.footer !== ""
                    Layout.topMargin: 4
                    text: row.footer
                    color: row.textColor
                    opacity: 0.74
                    font.pixelSize: 10
                }
                // The buttons are made only for the few messages that offer them: a long chat
                // would otherwise hold two hidden controls a row.
                Loader {
                    active: row.canRetry
                    visible: active
                    Layout.topMargin: 6
                    sourceComponent: AbstractButton {
                        objectName: "retry:" + row.messageId
                        Accessible.name: "Gửi lại"
                        contentItem: RowLayout {
                            spacing: 4
                            AppIcon { iconName: "refresh"; size: 15; color: row.outbound ? row.textColor : AppTheme.error }
                            PlainLabel { text: "Gửi lại"; font.pixelSize: 11; font.weight: FontWeights.extraBold; color: row.outbound ? row.textColor : AppTheme.error }
                        }
                        onClicked: row.retryRequested(row.messageId)
                    }
                }
                Loader {
                    active: row.recoveryLabel !== ""
                    visible: active
                    sourceComponent: Button {
                        objectName: "recover:" + row.messageId
                        flat: true
                        text: row.recoveryLabel
                        Accessible.name: text
                        Material.foreground: row.textColor
                        onClicked: row.recoverRequested(row.messageId)
                    }
                }
            }
        }
    }
}
