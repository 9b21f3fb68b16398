import QtQuick
import QtQuick.Controls

// The management pages' loading view.
Item {
    objectName: "managementLoading"
    implicitHeight: 96
    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
        Accessible.name: "Đang tải dữ liệu quản lý"
    }
}
