import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Account

// Whether the server sees the user online, and the choice between receiving conversations and
// being busy; paused and disabled are only shown.
AccountCard {
    id: card
    objectName: "presenceCard"
    required property AccountScreenState account

    readonly property int presence: account.presenceState

    component AvailabilityChip: AbstractButton {
        id: chip
        property string wire
        readonly property bool selected: card.account.availability === wire
        objectName: "availability_" + wire
        enabled: !card.account.updatingAvailability
        implicitHeight: 32
        implicitWidth: chipText.implicitWidth + (selected ? 44 : 26)
        Accessible.role: Accessible.RadioButton
        Accessible.name: text
        Accessible.checked: selected
        onClicked: if (!selected) card.account.chooseAvailability(wire)
        background: Rectangle {
            radius: 8
            opacity: chip.enabled ? 1 : 0.5
            color: chip.selected ? AppTheme.secondaryContainer : "transparent"
            border.width: chip.selected ? 0 : 1
            border.color: chip.visualFocus ? AppTheme.primary : AppTheme.outline
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 6
                AppIcon {
                    visible: chip.selected
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "check"
                    size: 18
                    color: AppTheme.onSecondaryContainer
                }
                PlainLabel {
                    id: chipText
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.text
                    font.pixelSize: 13
                    color: chip.selected ? AppTheme.onSecondaryContainer : AppTheme.onSurfaceVariant
                }
            }
        }
    }

    Component {
        id: reload
        IconButton {
            objectName: "presenceReload"
            enabled: !card.account.updatingAvailability
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.onSurfaceVariant
            Accessible.name: "Tải lại trạng thái nhận việc"
            ToolTip.visible: hovered
            ToolTip.text: "Tải lại trạng thái nhận việc"
            onClicked: card.account.refreshPresence()
        }
    }

    AccountRow {
        objectName: "presenceRow"
        iconName: card.presence === AccountScreenState.Loading ? "sensors"
                : card.presence === AccountScreenState.Failed ? "sensors_off"
                : card.presence === AccountScreenState.None ? "sensors_off"
                : card.account.online ? "wifi" : "wifi_off"
        iconColor: card.presence === AccountScreenState.Known && card.account.online ? AppTheme.primary : AppTheme.onSurfaceVariant
        title: card.presence === AccountScreenState.Loading ? "Trạng thái nhận việc"
             : card.presence === AccountScreenState.Failed ? "Chưa tải được trạng thái nhận việc"
             : card.presence === AccountScreenState.None ? "Chưa có trạng thái nhận việc"
             : card.account.online ? "Online" : "Offline"
        subtitle: card.presence === AccountScreenState.Loading ? "Đang lấy trạng thái từ hệ thống."
                : card.presence === AccountScreenState.None ? "Hệ thống chưa cung cấp thông tin cho phiên này."
                : card.presence === AccountScreenState.Known ? "Trạng thái kết nối" : ""
        trailing: card.presence === AccountScreenState.Failed || card.presence === AccountScreenState.Known ? reload : null
    }

    RowLayout {
        objectName: "availabilityChips"
        visible: card.presence === AccountScreenState.Known && card.account.availabilityChoosable
        Layout.leftMargin: 8
        spacing: 8
        AvailabilityChip { wire: "available"; text: "Sẵn sàng nhận tin" }
        AvailabilityChip { wire: "busy"; text: "Đang bận" }
    }

    PlainLabel {
        objectName: "availabilityText"
        visible: card.presence === AccountScreenState.Known && !card.account.availabilityChoosable
        Layout.leftMargin: 8
        text: card.account.availabilityText
        color: AppTheme.onSurfaceVariant
    }
}
