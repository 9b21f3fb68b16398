import QtQuick
import Vudar.Widgets

// One inbox row. Every fact comes from the list model's roles; the row only lays them out.
Rectangle {
    id: tile
    objectName: "conversationTile_" + conversationId

    required property int index
    required property string conversationId
    required property string customerName
    required property var avatarUrl
    required property string timeText
    required property string previewText
    required property bool unread
    required property string unreadText
    required property string unreadAccessible
    required property string stageLabel
    required property color stageColor
    required property bool highPriority
    required property bool slaOverdue
    required property bool unanswered
    required property string ownerText
    required property string ownerAccessible
    required property bool thumbnailShown
    required property bool thumbnailVideo
    required property url thumbnailUrl

    property bool selected: false
    // Room at the end for the list's scroll bar, so that it never covers the time or the count.
    property real trailingInset: 0
    signal activated()

    // Grows when the badges wrap to a second line.
    height: body.y + ownerRow.y + ownerRow.height + 8
    color: selected ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.14)
                    : unread ? Qt.tint(AppTheme.surface, Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.06))
                             : AppTheme.surface

    Accessible.role: Accessible.Button
    Accessible.name: customerName + ", " + previewText
    Accessible.onPressAction: tile.activated()
    activeFocusOnTab: true
    Keys.onReturnPressed: tile.activated()
    Keys.onEnterPressed: tile.activated()

    TapHandler { onTapped: tile.activated() }

    RemoteAvatar {
        id: avatar
        x: 16
        y: 12
        radius: 22
        avatarUrl: tile.avatarUrl
        name: tile.customerName
    }

    Item {
        id: body
        x: avatar.x + avatar.width + 10
        y: 10
        width: tile.width - x - 16 - tile.trailingInset

        PlainLabel {
            id: time
            anchors.right: parent.right
            y: 1
            text: tile.timeText
            font.pixelSize: 11
            color: AppTheme.onSurfaceVariant
        }
        PlainLabel {
            id: name
            width: time.x - 8
            text: tile.customerName
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            font.weight: tile.unread ? FontWeights.extraBold : FontWeights.demiBold
            color: AppTheme.onSurface
        }

        Item {
            id: line2
            y: 26
            width: parent.width
            height: 20

            // The preview picture, the unread count and the flags below are made only for the
            // rows that show them: most rows of a long list show none of them.
            Loader {
                id: thumb
                active: tile.thumbnailShown
                visible: active
                width: active ? 24 : 0
                height: 24
                // Centred on the line, clear of the badges below.
                y: -2
                sourceComponent: Rectangle {
                    objectName: "thumbnail"
                    radius: 6
                    clip: true
                    color: AppTheme.surfaceVariant
                    AppIcon {
                        anchors.centerIn: parent
                        size: 15
                        visible: picture.status !== Image.Ready
                        iconName: tile.thumbnailVideo ? "play_circle" : "image"
                        color: AppTheme.onSurfaceVariant
                    }
                    Image {
                        id: picture
                        anchors.fill: parent
                        source: tile.thumbnailUrl
                        visible: status === Image.Ready
                        sourceSize.width: 24
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        Accessible.ignored: true
                    }
                }
            }
            PlainLabel {
                x: thumb.width + (thumb.visible ? 6 : 0)
                width: badge.x - x - 6
                anchors.verticalCenter: parent.verticalCenter
                text: tile.previewText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: tile.unread ? AppTheme.onSurface : AppTheme.onSurfaceVariant
            }
            Loader {
                id: badge
                active: tile.unread
                visible: active
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    width: Math.max(20, count.implicitWidth + 10)
                    height: 20
                    radius: 10
                    color: AppTheme.primary
                    Accessible.name: tile.unreadAccessible
                    PlainLabel {
                        id: count
                        anchors.centerIn: parent
                        text: tile.unreadText
                        font.pixelSize: 11
                        font.bold: true
                        color: AppTheme.onPrimary
                    }
                }
            }
        }

        Flow {
            id: badges
            objectName: "tileBadges"
            y: 51
            width: parent.width
            spacing: 4
            MiniBadge { label: tile.stageLabel; badgeColor: tile.stageColor }
            Loader { active: tile.highPriority; visible: active; sourceComponent: MiniBadge { label: "Ưu tiên"; badgeColor: "#D9272E" } }
            Loader { active: tile.slaOverdue; visible: active; sourceComponent: MiniBadge { label: "Quá SLA nội bộ"; badgeColor: "#B42318" } }
            Loader { active: tile.unanswered; visible: active; sourceComponent: MiniBadge { label: "Chưa trả lời"; badgeColor: "#B54708" } }
        }

        Row {
            id: ownerRow
            y: badges.y + badges.height + 4
            width: parent.width
            spacing: 4
            Accessible.name: tile.ownerAccessible
            Accessible.role: Accessible.StaticText
            AppIcon { size: 13; iconName: "person"; color: AppTheme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            PlainLabel {
                width: parent.width - 17
                text: tile.ownerText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                color: AppTheme.onSurfaceVariant
                Accessible.ignored: true
            }
        }
    }

    Rectangle {
        x: 16 + 44 + 10
        width: tile.width - x
        height: 1
        anchors.bottom: parent.bottom
        color: AppTheme.outlineVariant
    }
}
