import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The employee's opt-in to sharing the workplace area of verified check-ins; nothing at all when
// the ERP does not offer it.
Item {
    id: controls
    objectName: "locationSharingControls"
    required property ContainerHandle container
    property bool canShare: false

    LocationSharingState { id: sharing; container: controls.container; canShare: controls.canShare }

    visible: sharing.shown
    implicitHeight: sharing.shown ? card.implicitHeight : 0

    Rectangle {
        id: card
        anchors.fill: parent
        implicitHeight: column.implicitHeight + 24
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder
        ColumnLayout {
            id: column
            x: 16
            y: 12
            width: card.width - 32
            spacing: 6
            RowLayout {
                visible: sharing.showSwitch
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        text: "Chia sẻ khu vực làm việc"
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: "Tùy chọn · Trong ca tại văn phòng · Tối đa 10 phút"
                        color: AppTheme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
                Switch {
                    objectName: "locationSharingSwitch"
                    enabled: !sharing.busy
                    checked: sharing.enabled
                    Accessible.name: "Chia sẻ khu vực làm việc"
                    // The switch shows what the server holds, never the tap.
                    onToggled: {
                        const wanted = checked
                        checked = Qt.binding(() => sharing.enabled)
                        sharing.toggle(wanted)
                    }
                }
            }
            RowLayout {
                visible: sharing.message !== ""
                Layout.fillWidth: true
                PlainLabel {
                    objectName: "locationSharingMessage"
                    Layout.fillWidth: true
                    text: sharing.message
                    color: AppTheme.error
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "locationSharingRetry"
                    enabled: !sharing.busy
                    flat: true
                    text: "Thử lại"
                    icon.source: AppIcons.source("refresh")
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: sharing.retry()
                }
            }
            ItemDelegate {
                id: mapRow
                objectName: "locationSharingMap"
                visible: sharing.showMap
                Layout.fillWidth: true
                leftPadding: 0
                rightPadding: 0
                Accessible.name: "Bản đồ chấm công"
                onClicked: sharing.openMap()
                contentItem: RowLayout {
                    spacing: 12
                    AppIcon { iconName: "location"; size: 22; color: AppTheme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            text: "Bản đồ chấm công"
                            font.weight: FontWeights.medium
                            color: AppTheme.onSurface
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: "Khu vực làm việc gần nhất theo quyền của bạn"
                            color: AppTheme.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                    }
                    AppIcon { iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
                }
            }
            ProgressBar {
                visible: sharing.busy
                indeterminate: true
                Layout.fillWidth: true
            }
        }
    }
}
