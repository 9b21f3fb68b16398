import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// One section of a worker record.
Page {
    id: page
    objectName: "workerSectionPage"
    required property ContainerHandle container
    required property var session
    required property var workerId
    required property string section
    required property bool detail
    readonly property alias sectionState: view

    ManagementWorkerSectionState {
        id: view
        container: page.container
        session: page.session
        workerId: page.workerId
        section: page.section
        detail: page.detail
    }

    component Card: Rectangle {
        id: card
        property string iconName: ""
        property string title: ""
        property string subtitle: ""
        Layout.fillWidth: true
        implicitHeight: cardRow.implicitHeight + 24
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder
        RowLayout {
            id: cardRow
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 12
            AppIcon {
                visible: card.iconName !== ""
                iconName: card.iconName !== "" ? card.iconName : "info"
                size: 22
                color: AppTheme.primary
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: card.title
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurface
                    font.weight: FontWeights.medium
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: card.subtitle
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                    font.pixelSize: 13
                }
            }
        }
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: view.title
        titleObjectName: "workerSectionTitle"
    }

    WorkerSessionChanged {
        anchors.fill: parent
        visible: view.body === ManagementWorkerSectionState.SessionChanged
    }
    EmptyPanel {
        objectName: "workerSectionOffline"
        anchors.fill: parent
        visible: view.body === ManagementWorkerSectionState.Offline
        icon: "cloud_off"
        message: "Kết nối mạng để kiểm tra lại quyền xem chấm công lao động."
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: view.body !== ManagementWorkerSectionState.SessionChanged
                 && view.body !== ManagementWorkerSectionState.Hidden
                 && view.body !== ManagementWorkerSectionState.Offline

        RowLayout {
            objectName: "workerSectionMonth"
            visible: view.attendance
            // Centred over the cards' column.
            Layout.leftMargin: 16 + Math.max(0, (Math.min(page.width - 32, 720) - implicitWidth) / 2)
            Layout.topMargin: 8
            spacing: 8
            IconButton {
                objectName: "workerSectionPreviousMonth"
                enabled: view.previousMonthEnabled
                icon.source: AppIcons.source("chevron_left")
                Accessible.name: "Tháng trước"
                ToolTip.visible: hovered
                ToolTip.text: "Tháng trước"
                onClicked: view.previousMonth()
            }
            PlainLabel {
                objectName: "workerSectionMonthText"
                text: view.monthText
                color: AppTheme.onSurface
                font.weight: FontWeights.medium
            }
            IconButton {
                objectName: "workerSectionNextMonth"
                enabled: view.nextMonthEnabled
                icon.source: AppIcons.source("chevron_right")
                Accessible.name: "Tháng sau"
                ToolTip.visible: hovered
                ToolTip.text: "Tháng sau"
                onClicked: view.nextMonth()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ManagementLoading {
                anchors.fill: parent
                visible: view.body === ManagementWorkerSectionState.Loading
            }
            WorkerLoadError {
                anchors.fill: parent
                visible: view.body === ManagementWorkerSectionState.Failed
                locked: view.locked
                error: view.error
                retry: () => view.reload()
            }

            Flickable {
                id: flick
                objectName: "workerSectionContent"
                anchors.fill: parent
                visible: view.body === ManagementWorkerSectionState.Content
                contentHeight: column.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    x: 16
                    y: 16
                    width: Math.min(flick.width - 32, 720)
                    spacing: 8

                    FilledButton {
                        objectName: "workerSectionRequest"
                        visible: view.requestShown
                        Layout.alignment: Qt.AlignRight
                        icon.source: AppIcons.source("add")
                        text: "Gửi yêu cầu thay đổi"
                        Accessible.name: text
                        onClicked: view.requestChange()
                    }
                    Repeater {
                        model: view.tiles
                        delegate: Card {
                            required property var modelData
                            iconName: modelData.icon
                            title: modelData.title
                            subtitle: modelData.subtitle
                        }
                    }
                    Card {
                        objectName: "workerSectionRestricted"
                        visible: view.restricted
                        iconName: "lock"
                        title: "Một số thông tin được bảo vệ theo quyền ERP."
                    }
                    EmptyPanel {
                        objectName: "workerSectionEmpty"
                        visible: view.rows.length === 0
                        Layout.fillWidth: true
                        Layout.preferredHeight: 220
                        icon: "folder_copy"
                        message: "Chưa có dữ liệu trong mục này."
                    }
                    Repeater {
                        model: view.rows
                        delegate: Card {
                            required property var modelData
                            title: modelData.title
                            subtitle: modelData.subtitle
                        }
                    }
                    PlainLabel {
                        visible: view.policies.length > 0
                        Layout.topMargin: 8
                        text: "Lịch sử chính sách thu nhập"
                        color: AppTheme.onSurface
                        font.weight: FontWeights.medium
                    }
                    Repeater {
                        model: view.policies
                        delegate: Card {
                            required property var modelData
                            iconName: "request_quote"
                            title: modelData.title
                            subtitle: modelData.subtitle
                        }
                    }
                    PlainButton {
                        objectName: "workerSectionMore"
                        visible: view.moreText !== ""
                        enabled: !view.loadingMore
                        flat: true
                        Layout.alignment: Qt.AlignHCenter
                        text: view.moreText
                        Accessible.name: text
                        onClicked: view.loadMore()
                    }
                }
            }
        }
    }
}
