import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.App

// The outermost view: settles the backend profile, then shows the application.
Item {
    id: host
    objectName: "backendProfileHost"

    property int storageTimeoutMs: 8000
    readonly property alias hostState: hostState

    BackendProfileHostState {
        id: hostState
        storageTimeoutMs: host.storageTimeoutMs
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: hostState.status === BackendProfileHostState.Ready ? applicationView : bareFrame
    }

    Component {
        id: applicationView
        ZoviriVudarApp { container: hostState.containerHandle }
    }

    Component {
        id: bareFrame
        AppFrame {
            homePage: hostState.status === BackendProfileHostState.Failed ? failedPage : restoringPage
        }
    }

    Component {
        id: restoringPage
        Page {
            objectName: "restoringPage"
            BusyIndicator {
                objectName: "restoringIndicator"
                anchors.centerIn: parent
                running: true
            }
        }
    }

    Component {
        id: failedPage
        Page {
            objectName: "failedPage"
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 560)
                spacing: 16
                PlainLabel {
                    objectName: "failedMessage"
                    Layout.fillWidth: true
                    text: "Chưa thể mở dữ liệu đăng nhập bảo mật. Hãy mở khóa thiết bị rồi thử lại."
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                FilledButton {
                    objectName: "retryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Thử lại"
                    onClicked: hostState.retryRestore()
                }
            }
        }
    }
}
