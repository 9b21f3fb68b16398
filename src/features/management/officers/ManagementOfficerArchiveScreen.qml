import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Hồ sơ đã lưu trữ": archived officers, 20 a page, each restorable after a confirmation.
Page {
    id: page
    objectName: "managementOfficerArchiveScreen"
    required property ContainerHandle container
    required property var session
    readonly property alias pageState: archive

    OfficerArchiveState {
        id: archive
        container: page.container
        session: page.session
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Hồ sơ đã lưu trữ"
        IconButton {
            objectName: "officerArchiveRefresh"
            enabled: archive.refreshEnabled
            icon.source: AppIcons.source("refresh")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Tải lại"
            ToolTip.visible: hovered
            ToolTip.text: "Tải lại"
            onClicked: archive.refresh()
        }
    }

    PlainLabel {
        objectName: "officerArchiveMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        visible: archive.body === OfficerArchiveState.Closed || archive.body === OfficerArchiveState.Offline
                 || archive.body === OfficerArchiveState.Empty
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: archive.message
        color: AppTheme.onSurfaceVariant
    }
    ManagementLoading {
        anchors.fill: parent
        visible: archive.body === OfficerArchiveState.Loading
    }
    ColumnLayout {
        anchors.fill: parent
        visible: archive.body === OfficerArchiveState.List
        spacing: 0
        ListView {
            id: list
            objectName: "officerArchiveRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: archive.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                implicitHeight: rowContent.implicitHeight + 16
                RowLayout {
                    id: rowContent
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            elide: Text.ElideRight
                            color: AppTheme.onSurface
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: row.modelData.subtitle
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                    PlainButton {
                        objectName: "officerArchiveRestore_" + row.index
                        flat: true
                        enabled: !archive.restoring
                        text: "Khôi phục"
                        Accessible.name: text
                        onClicked: archive.restore(row.index, archive.pageSerial)
                    }
                }
            }
        }
        RowLayout {
            visible: archive.pagerShown
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 8
            spacing: 12
            PlainButton {
                objectName: "officerArchivePrevious"
                flat: true
                enabled: archive.previousEnabled
                text: "Trang trước"
                Accessible.name: text
                onClicked: archive.previousPage()
            }
            PlainLabel { objectName: "officerArchivePage"; text: archive.pageText; color: AppTheme.onSurface }
            PlainButton {
                objectName: "officerArchiveNext"
                flat: true
                enabled: archive.nextEnabled
                text: "Trang sau"
                Accessible.name: text
                onClicked: archive.nextPage()
            }
        }
    }
}
