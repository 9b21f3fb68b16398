import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The stored session could not be read (locked or unreadable storage): nothing was deleted, and
// "Thử lại" restores it again.
Page {
    id: page
    objectName: "sessionRecoveryScreen"

    property ContainerHandle container
    signal retry()

    background: Rectangle { color: AppTheme.pageBackground }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 16
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            iconName: "lock_clock"
            size: 44
            color: AppTheme.onSurfaceVariant
        }
        PlainLabel {
            objectName: "recoveryMessage"
            Layout.fillWidth: true
            text: "Chưa thể mở phiên bảo mật. Dữ liệu đăng nhập vẫn được giữ. Hãy mở khóa thiết bị và thử lại."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
        }
        FilledButton {
            objectName: "recoveryRetryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Thử lại"
            onClicked: page.retry()
        }
    }
}
