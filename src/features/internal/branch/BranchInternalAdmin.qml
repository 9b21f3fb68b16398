import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// The administrator's choice among the branch rooms, and the chosen room with a way back.
Item {
    id: picker
    objectName: "branchInternalAdmin"
    required property ContainerHandle container
    property bool active: false
    property Component actions
    readonly property alias state: adminState

    BranchAdminState {
        id: adminState
        container: picker.container
        active: picker.active
    }

    Loader {
        id: roomLoader
        anchors.fill: parent
        // Every choice passes through the list (no key), so another branch gets a room of its own.
        active: picker.active && adminState.roomKey !== ""
        sourceComponent: BranchInternalRoom {
            container: picker.container
            active: true
            actions: picker.actions
            adminScope: adminState.roomScope
            branchName: adminState.roomName
            canChangeBranch: true
            onChangeBranch: adminState.clearSelection()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: picker.active && !roomLoader.active

        InternalAppBar {
            Layout.fillWidth: true
            title: "Chọn chi nhánh Nội bộ"
            actions: picker.actions
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            EmptyPanel {
                objectName: "branchAdminLocked"
                anchors.fill: parent
                visible: !adminState.allowed
                icon: "lock"
                message: "Tài khoản chưa được cấp quyền chọn chi nhánh."
            }
            EmptyPanel {
                objectName: "branchAdminOffline"
                anchors.fill: parent
                visible: adminState.allowed && !adminState.online
                icon: "cloud_off"
                message: "Kết nối Internet để chọn chi nhánh."
            }
            ErrorPanel {
                objectName: "branchAdminError"
                anchors.fill: parent
                visible: adminState.allowed && adminState.online && adminState.failure !== undefined
                error: adminState.failure
                retry: function () { adminState.retry() }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: adminState.allowed && adminState.online && adminState.loading
                running: visible
            }
            EmptyPanel {
                objectName: "branchAdminEmpty"
                anchors.fill: parent
                visible: adminState.allowed && adminState.online && adminState.empty
                icon: "apartment"
                message: "Chưa có chi nhánh đang hoạt động."
            }
            ListView {
                objectName: "branchAdminList"
                anchors.fill: parent
                clip: true
                visible: adminState.allowed && adminState.online && count > 0
                model: adminState.branches
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: branchRow
                    required property int index
                    required property var branchId
                    required property string name
                    objectName: "branchAdminRow:" + branchId
                    width: ListView.view ? ListView.view.width : 0
                    Accessible.name: name
                    contentItem: RowLayout {
                        spacing: 16
                        AppIcon { iconName: "apartment"; size: 22; color: AppTheme.primary }
                        PlainLabel { Layout.fillWidth: true; text: branchRow.name; elide: Text.ElideRight; color: AppTheme.onSurface }
                        AppIcon { iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
                    }
                    onClicked: adminState.select(index)
                }
            }
        }
    }
}
