import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Chi tiết hợp đồng lao động": one contract, read while the list's context still holds.
Page {
    id: page
    objectName: "officerContractDetailPage"
    required property ContainerHandle container
    required property var session
    required property var key
    readonly property alias pageState: detail

    OfficerContractDetailState {
        id: detail
        container: page.container
        session: page.session
        key: page.key
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: "Chi tiết hợp đồng lao động" }

    EmptyPanel {
        objectName: "officerContractLocked"
        anchors.fill: parent
        visible: detail.body === OfficerContractDetailState.NotAllowed || detail.body === OfficerContractDetailState.Offline
        icon: detail.body === OfficerContractDetailState.Offline ? "cloud_off" : "lock"
        message: detail.body === OfficerContractDetailState.Offline ? "Kết nối Internet để xem hợp đồng."
                                                                     : "Phiên hoặc quyền đã thay đổi. Hãy mở lại hợp đồng."
    }
    ErrorPanel {
        objectName: "officerContractError"
        anchors.fill: parent
        visible: detail.body === OfficerContractDetailState.Failed
        error: detail.failure
        retry: () => detail.retry()
    }
    ManagementLoading {
        anchors.fill: parent
        visible: detail.body === OfficerContractDetailState.Loading
    }
    Flickable {
        anchors.fill: parent
        visible: detail.body === OfficerContractDetailState.Shown
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            PlainLabel {
                objectName: "officerContractTitle"
                Layout.fillWidth: true
                text: detail.contractTitle
                wrapMode: Text.Wrap
                font.pixelSize: 22
                color: AppTheme.onSurface
            }
            Repeater {
                model: detail.lines
                PlainLabel {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
            }
        }
    }
}
