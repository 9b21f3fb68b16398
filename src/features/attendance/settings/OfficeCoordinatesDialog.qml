import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The position of one office area: typed or pasted, nudged on the diagram, found on the map.
AppDialog {
    id: root
    objectName: "officeCoordinatesDialog"
    required property OfficeCoordinatesDialogState dialog

    title: "Vị trí văn phòng"
    rejectText: "Hủy"

    PlainLabel {
        Layout.fillWidth: true
        Layout.preferredWidth: 480
        text: "Ghim vị trí trên Google Maps rồi dán cặp vĩ độ, kinh độ. Kiểm tra điểm ghim trước khi xác nhận."
        color: AppTheme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    PlainLabel { text: "Vĩ độ, kinh độ"; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
    TextField {
        id: field
        objectName: "officeCoordinatesField"
        Layout.fillWidth: true
        placeholderText: "21.123456, 106.123456"
        text: root.dialog.text
        enabled: !root.dialog.opening
        Accessible.name: "Vĩ độ, kinh độ"
        onTextEdited: root.dialog.text = text
        // The diagram renews the text; typing does not come back through here.
        Connections {
            target: root.dialog
            function onTextVersionChanged() { field.text = root.dialog.text }
        }
    }
    PlainLabel {
        objectName: "officeCoordinatesError"
        visible: root.dialog.errorText !== ""
        text: root.dialog.errorText
        color: AppTheme.error
        font.pixelSize: 12
    }
    PlainLabel {
        visible: root.dialog.hasPoint
        text: "Sơ đồ tọa độ · Chạm hoặc kéo để chỉnh ghim"
        color: AppTheme.onSurfaceVariant
        font.pixelSize: 12
    }
    Rectangle {
        id: panel
        objectName: "officeCoordinatesDiagram"
        visible: root.dialog.hasPoint
        Layout.fillWidth: true
        Layout.preferredHeight: 140
        radius: 12
        clip: true
        color: AppTheme.surfaceVariant
        OfficePointCanvas {
            id: canvas
            anchors.fill: parent
            radiusMetres: root.dialog.radiusMetres
            color: AppTheme.primary
        }
        MouseArea {
            id: pointer
            anchors.fill: parent
            enabled: !root.dialog.opening
            property point pressedAt
            property bool dragging: false
            onPressed: mouse => { pressedAt = Qt.point(mouse.x, mouse.y); dragging = false }
            onPositionChanged: mouse => {
                dragging = true
                canvas.pinOffset = Qt.point(mouse.x - pressedAt.x, mouse.y - pressedAt.y)
            }
            onReleased: mouse => {
                const offset = dragging ? canvas.pinOffset
                                        : Qt.point(mouse.x - width / 2, mouse.y - height / 2)
                canvas.pinOffset = Qt.point(0, 0)
                root.dialog.setPin(offset.x, offset.y)
            }
            onCanceled: canvas.pinOffset = Qt.point(0, 0)
        }
    }
    RowLayout {
        Layout.fillWidth: true
        OutlinedButton {
            objectName: "officeCoordinatesOpenMap"
            text: "Mở Google Maps"
            icon.source: AppIcons.source("open_in_new")
            enabled: !root.dialog.opening
            onClicked: root.dialog.openMap()
        }
        Item { Layout.fillWidth: true }
        FilledButton {
            objectName: "officeCoordinatesConfirm"
            text: "Xác nhận vị trí"
            enabled: root.dialog.hasPoint && !root.dialog.opening
            onClicked: {
                const point = root.dialog.confirmation()
                if (point !== undefined && point !== null)
                    root.close(point)
            }
        }
    }
}
