import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Documents
import Vudar.Management

// "Cắt ảnh CCCD": the card photo zoomed, panned and framed by four corners.
Page {
    id: page
    objectName: "workerCccdCropPage"
    required property ContainerHandle container
    required property var bytes
    required property string side
    readonly property alias cropState: crop

    ManagementWorkerCccdCropState {
        id: crop
        container: page.container
        bytes: page.bytes
        side: page.side
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: crop.title
        titleObjectName: "workerCccdCropTitle"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        PlainLabel {
            objectName: "workerCccdCropMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: crop.message
            wrapMode: Text.Wrap
            color: crop.body === ManagementWorkerCccdCropState.Unreadable ? AppTheme.error : AppTheme.onSurfaceVariant
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                id: area
                objectName: "workerCccdCropArea"
                readonly property real widthLimit: Math.min(parent.width, 560)
                width: Math.min(widthLimit, parent.height * crop.aspect)
                height: width / crop.aspect
                anchors.centerIn: parent
                radius: 12
                clip: true
                color: AppTheme.cardColor
                border.color: AppTheme.cardBorder
                // After the layout settles: laying the frame out changes what the area's size reads.
                function relayout() { crop.layout(width, height) }
                onWidthChanged: Qt.callLater(relayout)
                onHeightChanged: Qt.callLater(relayout)
                Component.onCompleted: Qt.callLater(relayout)

                BusyIndicator {
                    anchors.centerIn: parent
                    visible: crop.body === ManagementWorkerCccdCropState.Decoding
                    running: visible
                }
                AppIcon {
                    objectName: "workerCccdCropBroken"
                    anchors.centerIn: parent
                    visible: crop.body === ManagementWorkerCccdCropState.Unreadable
                    iconName: "image"
                    size: 56
                    color: AppTheme.onSurfaceVariant
                }

                Item {
                    anchors.fill: parent
                    visible: crop.body === ManagementWorkerCccdCropState.Ready

                    AttachmentImage {
                        x: crop.shown.x
                        y: crop.shown.y
                        width: crop.shown.width
                        height: crop.shown.height
                        image: crop.image
                    }
                    // Zoom on the wheel, pan by dragging the picture.
                    MouseArea {
                        anchors.fill: parent
                        enabled: !crop.busy
                        property point last
                        onPressed: mouse => last = Qt.point(mouse.x, mouse.y)
                        onPositionChanged: mouse => {
                            crop.pan(mouse.x - last.x, mouse.y - last.y)
                            last = Qt.point(mouse.x, mouse.y)
                        }
                        onWheel: wheel => crop.zoomAt(wheel.angleDelta.y > 0 ? 1.1 : 1 / 1.1, wheel.x, wheel.y)
                    }
                    // Everything outside the frame dimmed.
                    Rectangle { x: 0; y: 0; width: parent.width; height: crop.frame.y; color: "#8a000000" }
                    Rectangle { x: 0; y: crop.frame.y + crop.frame.height; width: parent.width; height: parent.height - y; color: "#8a000000" }
                    Rectangle { x: 0; y: crop.frame.y; width: crop.frame.x; height: crop.frame.height; color: "#8a000000" }
                    Rectangle {
                        x: crop.frame.x + crop.frame.width
                        y: crop.frame.y
                        width: parent.width - x
                        height: crop.frame.height
                        color: "#8a000000"
                    }
                    Rectangle {
                        id: frameRect
                        objectName: "workerCccdCropFrame"
                        x: crop.frame.x
                        y: crop.frame.y
                        width: crop.frame.width
                        height: crop.frame.height
                        color: "transparent"
                        border.color: "#b3ffffff"
                        border.width: 1
                        Repeater {
                            model: 2
                            delegate: Rectangle {
                                required property int index
                                x: frameRect.width * (index + 1) / 3
                                width: 1
                                height: frameRect.height
                                color: "#b3ffffff"
                            }
                        }
                        Repeater {
                            model: 2
                            delegate: Rectangle {
                                required property int index
                                y: frameRect.height * (index + 1) / 3
                                height: 1
                                width: frameRect.width
                                color: "#b3ffffff"
                            }
                        }
                    }
                    Repeater {
                        model: 4
                        delegate: Item {
                            id: handle
                            required property int index
                            readonly property bool atRight: index === 1 || index === 3
                            readonly property bool atBottom: index >= 2
                            objectName: "workerCccdCropCorner_" + index
                            width: 44
                            height: 44
                            x: (atRight ? crop.frame.x + crop.frame.width : crop.frame.x) - 22
                            y: (atBottom ? crop.frame.y + crop.frame.height : crop.frame.y) - 22
                            Rectangle {
                                x: handle.atRight ? 22 - 14 : 22
                                y: handle.atBottom ? 22 - 1.5 : 20.5
                                width: 14
                                height: 3
                                color: "white"
                            }
                            Rectangle {
                                x: 20.5
                                y: handle.atBottom ? 22 - 14 : 22
                                width: 3
                                height: 14
                                color: "white"
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !crop.busy
                                cursorShape: Qt.SizeAllCursor
                                property point last
                                onPressed: mouse => last = mapToItem(area, mouse.x, mouse.y)
                                onPositionChanged: mouse => {
                                    const now = mapToItem(area, mouse.x, mouse.y)
                                    crop.dragCorner(handle.index, now.x - last.x, now.y - last.y)
                                    last = now
                                }
                            }
                        }
                    }
                }
            }
        }

        FilledButton {
            objectName: "workerCccdCropUse"
            Layout.alignment: Qt.AlignHCenter
            enabled: crop.actionEnabled
            text: crop.actionText
            Accessible.name: text
            onClicked: crop.apply()
        }
    }
}
