import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// The voice sheet's content, shown in a bottom sheet by captureVoiceClip. It closes its route
// with the accepted clip; everything else is VoiceCaptureSheetState's.
Item {
    id: sheet
    objectName: "voiceCaptureSheet"

    // What captureVoiceClip hands over: the session and what the sheet records with.
    required property var request
    readonly property alias voice: voice

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 8 + 24

    VoiceCaptureSheetState {
        id: voice
        request: sheet.request
        onCloseRequested: Route.pop(voice.result())
    }

    ColumnLayout {
        id: content
        x: 24
        y: 8
        width: sheet.width - 48
        spacing: 12

        PlainLabel {
            objectName: "voiceTitle"
            text: "Ghi âm"
            font.pixelSize: 22
            color: AppTheme.onSurface
        }

        ColumnLayout {
            objectName: "voiceRecordingLine"
            visible: voice.capture === VoiceCaptureSheetState.Recording
            spacing: 2
            RowLayout {
                spacing: 8
                AppIcon {
                    iconName: "mic"
                    color: AppTheme.error
                }
                PlainLabel {
                    objectName: "voiceElapsed"
                    text: voice.recordingText
                    font.pixelSize: 16
                    color: AppTheme.onSurface
                }
            }
            PlainLabel {
                text: "Tối đa 2 phút"
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
        }

        RowLayout {
            objectName: "voiceClipLine"
            visible: voice.hasClip
            spacing: 8
            AppIcon {
                iconName: "graphic_eq"
                color: AppTheme.primary
            }
            PlainLabel {
                objectName: "voiceClipText"
                Layout.fillWidth: true
                text: voice.clipText
                font.pixelSize: 16
                color: AppTheme.onSurface
            }
            IconButton {
                id: previewButton
                objectName: "voicePreviewButton"
                readonly property string label: voice.previewing ? "Dừng nghe" : "Nghe lại"
                icon.source: AppIcons.source(voice.previewing ? "stop" : "play")
                icon.color: AppTheme.primary
                enabled: voice.clipActionsEnabled
                onClicked: voice.togglePreview()
                ToolTip.visible: hovered
                ToolTip.text: label
                Accessible.name: label
            }
        }

        ProgressBar {
            objectName: "voiceProgress"
            Layout.fillWidth: true
            visible: voice.capture === VoiceCaptureSheetState.Starting
                     || voice.capture === VoiceCaptureSheetState.Finishing
            indeterminate: true
        }

        PlainLabel {
            objectName: "voiceError"
            Layout.fillWidth: true
            visible: voice.errorText !== ""
            text: voice.errorText
            wrapMode: Text.Wrap
            color: AppTheme.error
        }

        FilledButton {
            objectName: "voiceRecordButton"
            Layout.fillWidth: true
            visible: !voice.hasClip
            readonly property bool recording: voice.capture === VoiceCaptureSheetState.Recording
            text: recording ? "Dừng ghi" : "Bắt đầu ghi"
            icon.source: AppIcons.source(recording ? "stop" : "mic")
            enabled: voice.recordEnabled
            onClicked: voice.toggleRecording()
        }

        FilledButton {
            objectName: "voiceUseButton"
            Layout.fillWidth: true
            visible: voice.hasClip
            text: "Dùng bản ghi"
            icon.source: AppIcons.source("check")
            enabled: voice.clipActionsEnabled
            onClicked: voice.useClip()
        }

        Button {
            objectName: "voiceDiscardButton"
            Layout.fillWidth: true
            visible: voice.hasClip
            text: "Bỏ bản ghi"
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.primary
            enabled: voice.clipActionsEnabled
            onClicked: voice.discardClip()
            Accessible.name: text
        }
    }
}
