import QtQuick
import QtQuick.Controls

Item {
    id: host
    property int storageTimeoutMs: 8000
    BusyIndicator { anchors.centerIn: parent; running: true }
}
