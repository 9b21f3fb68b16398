import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// An employee of the report: tapping it shows the figures and the conversations that need attention.
Pane {
    id: card
    required property StaffAnalyticsState staff
    required property int index
    required property string initial
    required property string name
    required property string presence
    required property color presenceColor
    required property string rank
    required property string replies
    required property bool expanded

    objectName: "staffEmployee:" + index
    padding: 0
    background: Rectangle {
        color: AppTheme.cardColor
        radius: AppTheme.cardRadius
        border.width: AppTheme.cardBorderWidth
        border.color: AppTheme.cardBorder
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        ItemDelegate {
            objectName: "staffEmployeeToggle"
            Layout.fillWidth: true
            Accessible.name: card.name
            onClicked: card.staff?.toggle(card.index)
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    width: 40
                    height: 40
                    radius: 20
                    color: AppTheme.primaryContainer
                    PlainLabel {
                        anchors.centerIn: parent
                        text: card.initial
                        font.bold: true
                        color: AppTheme.onPrimaryContainer
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.name
                        font.bold: true
                        elide: Text.ElideRight
                        color: AppTheme.onSurface
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Rectangle { width: 8; height: 8; radius: 4; color: card.presenceColor }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: card.presence
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                }
                ColumnLayout {
                    spacing: 0
                    PlainLabel { Layout.alignment: Qt.AlignRight; text: card.rank; color: AppTheme.onSurfaceVariant }
                    PlainLabel { Layout.alignment: Qt.AlignRight; text: card.replies; font.pixelSize: 20; font.bold: true; color: AppTheme.onSurface }
                }
                AppIcon { iconName: "expand_more"; size: 20; color: AppTheme.onSurfaceVariant; rotation: card.expanded ? 180 : 0 }
            }
        }

        Loader {
            Layout.fillWidth: true
            active: card.expanded
            visible: active
            sourceComponent: ColumnLayout {
                spacing: 6
                ListView {
                    objectName: "staffEmployeeFigures"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    implicitHeight: contentHeight
                    interactive: false
                    model: card.staff?.figures ?? null
                    delegate: RowLayout {
                        required property string label
                        required property string value
                        width: ListView.view?.width ?? 0
                        height: 26
                        PlainLabel { Layout.fillWidth: true; text: parent.label; elide: Text.ElideRight; color: AppTheme.onSurfaceVariant }
                        PlainLabel { text: parent.value; font.bold: true; color: AppTheme.onSurface }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    visible: (card.staff?.attention.count ?? 0) > 0
                    height: 1
                    color: AppTheme.outlineVariant
                }
                Label {
                    Layout.leftMargin: 16
                    visible: (card.staff?.attention.count ?? 0) > 0
                    text: "Hội thoại cần chú ý"
                    font.bold: true
                    color: AppTheme.onSurface
                }
                ListView {
                    objectName: "staffAttention"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    implicitHeight: contentHeight
                    interactive: false
                    model: card.staff?.attention ?? null
                    delegate: ItemDelegate {
                        id: row
                        required property string title
                        required property string subtitle
                        required property bool overSla
                        required property string conversationId
                        required property bool opening
                        objectName: "staffAttention:" + conversationId
                        width: ListView.view?.width ?? 0
                        Accessible.name: title
                        onClicked: card.staff?.openConversation(conversationId)
                        contentItem: RowLayout {
                            spacing: 12
                            AppIcon {
                                iconName: row.overSla ? "schedule" : "chat_bubble"
                                size: 22
                                color: row.overSla ? "#D32F2F" : "#F57C00"
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel { Layout.fillWidth: true; text: row.title; elide: Text.ElideRight; maximumLineCount: 1; color: AppTheme.onSurface }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: row.subtitle
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: AppTheme.onSurfaceVariant
                                }
                            }
                            BusyIndicator { visible: row.opening; running: visible; implicitWidth: 24; implicitHeight: 24; Accessible.name: "Đang mở hội thoại" }
                            AppIcon { visible: !row.opening; iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
                        }
                    }
                }
            }
        }
    }
}
