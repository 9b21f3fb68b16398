import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The webcam's picture, and the photo or the video it closes with.
Item {
    id: sheet
    objectName: "cameraSheet"
    required property ContainerHandle container
    // "photo" or "video".
    property string mode: "photo"
    // Where the photo or video is written; the system's temporary folder when empty.
    property string folder: ""
    implicitHeight: 460

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        PlainLabel {
            text: sheet.mode === "photo" ? "Chụp ảnh" : "Quay video"
            color: AppTheme.onSurface
            font.pixelSize: 18
            font.bold: true
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "black"
            radius: 8
            clip: true
            CameraView {
                id: camera
                objectName: "cameraView"
                anchors.fill: parent
                container: sheet.container
                mode: sheet.mode
                folder: sheet.folder
                onCaptured: (path) => Route.pop(path)
            }
            PlainLabel {
                anchors.centerIn: parent
                visible: !camera.showing || camera.failed
                color: "white"
                text: !camera.available ? "Không tìm thấy camera trên máy này."
                    : camera.failed ? "Chưa mở được camera hoặc thư viện. Hãy kiểm tra quyền rồi thử lại."
                    : "Đang mở camera…"
            }
            Rectangle {
                anchors { top: parent.top; right: parent.right; margins: 12 }
                visible: camera.recording
                width: 12
                height: 12
                radius: 6
                color: "#e53935"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cameraCancel"
                text: "Hủy"
                flat: true
                Accessible.name: text
                contentItem: PlainLabel {
                    text: "Hủy"
                    color: AppTheme.primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: Route.pop()
            }
            FilledButton {
                objectName: "cameraAction"
                enabled: camera.showing && !camera.busy
                text: sheet.mode === "photo" ? "Chụp" : camera.recording ? "Dừng quay" : "Bắt đầu quay"
                onClicked: {
                    if (sheet.mode === "photo")
                        camera.shoot()
                    else if (camera.recording)
                        camera.stopRecording()
                    else
                        camera.startRecording()
                }
            }
        }
    }
}
