import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Management

// What the needs list and a need's detail show in place of their record.
Item {
    id: root
    required property string prefix
    required property int body
    property var error
    property var retry: null

    EmptyPanel {
        objectName: root.prefix + "Locked"
        anchors.fill: parent
        visible: root.body === ManagementRecruitmentNeedsState.Locked
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    EmptyPanel {
        objectName: root.prefix + "Offline"
        anchors.fill: parent
        visible: root.body === ManagementRecruitmentNeedsState.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem nhu cầu tuyển dụng."
    }
    BusyIndicator {
        objectName: root.prefix + "Loading"
        anchors.centerIn: parent
        visible: root.body === ManagementRecruitmentNeedsState.Loading
        running: visible
    }
    ErrorPanel {
        objectName: root.prefix + "Error"
        anchors.fill: parent
        visible: root.body === ManagementRecruitmentNeedsState.Failed
        error: root.error
        retry: root.retry
    }
    EmptyPanel {
        objectName: root.prefix + "Unavailable"
        anchors.fill: parent
        visible: root.body === ManagementRecruitmentNeedsState.Unavailable
        icon: "lock"
        message: "Nhu cầu tuyển dụng chưa khả dụng."
    }
}
