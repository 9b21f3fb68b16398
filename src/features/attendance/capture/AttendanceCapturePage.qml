import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The check-in capture: consent, the front camera, the photo checked on the device and a fresh
// location, sent in one request. Closes with the ERP's reply; back waits while it is being sent.
Page {
    id: page
    objectName: "attendanceCapturePage"

    required property ContainerHandle container
    required property AttendanceScreenState screen

    function leave() {
        if (capture.canLeave)
            Route.pop()
    }

    Keys.onEscapePressed: event => { event.accepted = true; page.leave() }
    // While a submission runs, the window's own Escape and Back meet this one and neither acts.
    Shortcut {
        sequences: ["Esc", StandardKey.Back]
        enabled: !capture.canLeave
    }

    NativeAttendanceCaptureScreen {
        id: capture
        objectName: "attendanceCapture"
        container: page.container
        screen: page.screen
        onFinished: reply => Route.pop(reply)
    }

    header: AppBar {
        title: capture.title
        titleObjectName: "attendanceCaptureTitle"
        backObjectName: "attendanceCaptureBack"
        backEnabled: capture.canLeave
        backHandler: () => page.leave()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Label {
                objectName: "attendanceCaptureOffline"
                visible: !capture.online
                Layout.fillWidth: true
                text: "Đang ngoại tuyến. Kết nối lại để tiếp tục chấm công."
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }

            PlainLabel {
                objectName: "attendanceCaptureMessage"
                visible: capture.online && capture.message !== ""
                Layout.fillWidth: true
                text: capture.message
                wrapMode: Text.Wrap
                color: AppTheme.error
            }

            ColumnLayout {
                objectName: "attendanceCaptureConsent"
                visible: capture.showConsent
                Layout.fillWidth: true
                spacing: 12
                Label {
                    text: "Ảnh chấm công và vị trí"
                    font.pixelSize: 18
                    font.weight: FontWeights.medium
                    color: AppTheme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: capture.consentText
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
                FilledButton {
                    objectName: "attendanceCaptureOpen"
                    text: capture.openLabel
                    icon.source: AppIcons.source("camera")
                    onClicked: capture.openCamera()
                }
            }

            Item {
                visible: capture.online && capture.showCamera
                Layout.fillWidth: true
                implicitHeight: preview.height + 8 + hint.implicitHeight
                Rectangle {
                    id: preview
                    objectName: "attendanceCapturePreview"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(340, parent.width)
                    height: 440
                    radius: 16
                    color: AppTheme.surfaceVariant
                    AttendanceCameraPreview {
                        anchors.fill: parent
                        radius: parent.radius
                        Component.onCompleted: capture.setPreview(this)
                    }
                }
                Label {
                    id: hint
                    anchors.top: preview.bottom
                    anchors.topMargin: 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Nhìn thẳng và giữ mặt ở giữa khung hình"
                    color: AppTheme.onSurfaceVariant
                }
            }

            ColumnLayout {
                visible: capture.online && capture.busy
                Layout.fillWidth: true
                spacing: 8
                ProgressBar { Layout.fillWidth: true; indeterminate: true }
                PlainLabel {
                    objectName: "attendanceCaptureProgress"
                    Layout.fillWidth: true
                    text: capture.progressText
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
            }

            Button {
                objectName: "attendanceCaptureSettings"
                visible: capture.online && capture.showSettingsButton
                flat: true
                text: "Mở cài đặt quyền"
                onClicked: capture.openSettings()
            }
            OutlinedButton {
                objectName: "attendanceCaptureRetrySubmission"
                visible: capture.online && capture.showRetrySubmission
                text: "Thử lại cùng lượt chấm công"
                icon.source: AppIcons.source("refresh")
                onClicked: capture.retry()
            }
            OutlinedButton {
                objectName: "attendanceCaptureRetryGps"
                visible: capture.online && capture.showRetryGps
                text: "Thử lại GPS với ảnh vừa chụp"
                icon.source: AppIcons.source("location")
                onClicked: capture.retry()
            }
        }
    }

    footer: ToolBar {
        visible: capture.showCapture
        Material.background: AppTheme.surface
        FilledButton {
            objectName: "attendanceCaptureShoot"
            anchors.centerIn: parent
            text: "Chụp ảnh"
            icon.source: AppIcons.source("camera")
            onClicked: capture.capture()
        }
    }
}
