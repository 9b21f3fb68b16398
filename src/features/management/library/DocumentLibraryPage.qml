import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The document library: its list with search and pages, or one document with its versions.
Page {
    id: page
    objectName: "documentLibraryPage"

    required property ContainerHandle container
    required property var session
    property var documentId: 0
    readonly property alias pageState: library

    DocumentLibraryState {
        id: library
        container: page.container
        session: page.session
        documentId: page.documentId
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: library.title
        titleObjectName: "libraryTitle"
        backObjectName: "libraryBack"
        actions: [
            PlainButton {
                Accessible.name: text
                objectName: "libraryTemplates"
                visible: library.canOpenTemplates
                text: "Mẫu biểu"
                onClicked: library.openTemplates()
            },
            PlainToolButton {
                id: manageButton
                objectName: "libraryManage"
                visible: library.canManage
                icon.source: AppIcons.source("more_vert")
                Accessible.name: library.manageTooltip
                onClicked: manageMenu.open()
                PlainToolTip { visible: parent.hovered; text: library.manageTooltip }
                Menu {
                    id: manageMenu
                    Repeater {
                        model: library.manageActions
                        PlainMenuItem {
                            Accessible.name: text
                            required property var modelData
                            objectName: "libraryManage_" + modelData.mode
                            text: modelData.text
                            onTriggered: library.manage(modelData.mode)
                        }
                    }
                }
            },
            PlainToolButton {
                objectName: "libraryRefresh"
                visible: library.canRefresh
                icon.source: AppIcons.source("refresh")
                Accessible.name: "Làm mới tài liệu"
                onClicked: library.reload()
                PlainToolTip { visible: parent.hovered; text: "Làm mới tài liệu" }
            }
        ]
    }

    EmptyPanel {
        objectName: "libraryLocked"
        anchors.fill: parent
        visible: library.body === DocumentLibraryState.Body.Locked
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    EmptyPanel {
        objectName: "libraryOffline"
        anchors.fill: parent
        visible: library.body === DocumentLibraryState.Body.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem tài liệu."
    }
    EmptyPanel {
        objectName: "libraryNoAccess"
        anchors.fill: parent
        visible: library.body === DocumentLibraryState.Body.NoAccess
        icon: "lock"
        message: "Kho tài liệu chưa được cấp quyền."
    }
    ErrorPanel {
        objectName: "libraryError"
        anchors.fill: parent
        visible: library.body === DocumentLibraryState.Body.Failed
        error: library.error
        retry: () => library.reload()
    }
    BusyIndicator {
        objectName: "libraryLoading"
        anchors.centerIn: parent
        visible: library.body === DocumentLibraryState.Body.Loading
        running: visible
    }

    // The list.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        visible: library.body === DocumentLibraryState.Body.List
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: search
                objectName: "librarySearch"
                Layout.fillWidth: true
                placeholderText: "Tìm tài liệu"
                maximumLength: 160
                selectByMouse: true
                EnterKey.type: Qt.EnterKeySearch
                Accessible.name: "Tìm tài liệu"
                onAccepted: library.searchFor(text)
            }
            PlainToolButton {
                objectName: "librarySearchButton"
                icon.source: AppIcons.source("search")
                Accessible.name: "Tìm kiếm"
                onClicked: { search.focus = false; library.searchFor(search.text) }
                PlainToolTip { visible: parent.hovered; text: "Tìm kiếm" }
            }
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: library.listPart === DocumentLibraryState.Part.Loading
            running: visible
        }
        ErrorPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: library.listPart === DocumentLibraryState.Part.Failed
            error: library.listError
            retry: () => library.reload()
        }
        PlainLabel {
            objectName: "libraryEmpty"
            visible: library.listPart === DocumentLibraryState.Part.Ready && library.rows.length === 0
            text: "Không có tài liệu phù hợp."
            color: AppTheme.onSurfaceVariant
        }
        ListView {
            id: list
            objectName: "libraryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: library.listPart === DocumentLibraryState.Part.Ready
            model: library.rows
            delegate: PlainItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "libraryDocument_" + index
                width: list.width
                Accessible.name: modelData.title
                onClicked: library.open(index)
                contentItem: RowLayout {
                    spacing: 12
                    AppIcon { iconName: "library_books"; color: AppTheme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel { Layout.fillWidth: true; text: row.modelData.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: row.modelData.subtitle
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                    AppIcon { iconName: "chevron_right"; color: AppTheme.onSurfaceVariant }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            visible: library.listPart === DocumentLibraryState.Part.Ready && library.totalPages > 1
            PlainToolButton {
                objectName: "libraryPrevious"
                enabled: library.page > 1
                icon.source: AppIcons.source("chevron_left")
                Accessible.name: "Trang trước"
                onClicked: library.previousPage()
                PlainToolTip { visible: parent.hovered; text: "Trang trước" }
            }
            PlainLabel { objectName: "libraryPageText"; text: library.pageText; color: AppTheme.onSurface }
            PlainToolButton {
                objectName: "libraryNext"
                enabled: library.page < library.totalPages
                icon.source: AppIcons.source("chevron_right")
                Accessible.name: "Trang sau"
                onClicked: library.nextPage()
                PlainToolTip { visible: parent.hovered; text: "Trang sau" }
            }
        }
    }

    // The detail.
    Flickable {
        anchors.fill: parent
        visible: library.body === DocumentLibraryState.Body.Detail
        contentHeight: detail.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: detail
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: library.detailPart === DocumentLibraryState.Part.Loading
                running: visible
            }
            ErrorPanel {
                Layout.fillWidth: true
                Layout.preferredHeight: 240
                visible: library.detailPart === DocumentLibraryState.Part.Failed
                error: library.detailError
                retry: () => library.reload()
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: library.detailPart === DocumentLibraryState.Part.Ready
                spacing: 8
                PlainLabel {
                    objectName: "libraryDocumentTitle"
                    Layout.fillWidth: true
                    text: library.documentTitle
                    wrapMode: Text.Wrap
                    font.pixelSize: 22
                    color: AppTheme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: library.documentDescription
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
                Repeater {
                    model: library.fields
                    ColumnLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 0
                        PlainLabel { text: modelData.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                        PlainLabel { Layout.fillWidth: true; text: modelData.value; wrapMode: Text.Wrap; color: AppTheme.onSurface }
                    }
                }
                OutlinedButton {
                    Accessible.name: text
                    objectName: "libraryHistory"
                    text: library.historyVisible ? "Ẩn lịch sử phiên bản" : "Lịch sử phiên bản"
                    icon.source: AppIcons.source("history")
                    onClicked: library.toggleHistory()
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: library.historyVisible
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        visible: library.historyPart === DocumentLibraryState.Part.Loading
                        running: visible
                    }
                    ErrorPanel {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 200
                        visible: library.historyPart === DocumentLibraryState.Part.Failed
                        error: library.historyError
                        retry: () => library.reload()
                    }
                    PlainLabel {
                        visible: library.historyPart === DocumentLibraryState.Part.Ready && library.versions.length === 0
                        text: "Chưa có lịch sử phiên bản."
                        color: AppTheme.onSurfaceVariant
                    }
                    Repeater {
                        model: library.historyPart === DocumentLibraryState.Part.Ready ? library.versions : []
                        Pane {
                            id: version
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            background: Rectangle { radius: 12; color: AppTheme.cardColor; border.color: AppTheme.cardBorder }
                            RowLayout {
                                width: parent.width
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    PlainLabel { text: version.modelData.title; color: AppTheme.onSurface }
                                    PlainLabel {
                                        Layout.fillWidth: true
                                        text: version.modelData.subtitle
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        color: AppTheme.onSurfaceVariant
                                    }
                                }
                                PlainToolButton {
                                    objectName: "libraryRestore_" + version.index
                                    visible: version.modelData.restorable
                                    icon.source: AppIcons.source("undo")
                                    Accessible.name: version.modelData.restoreTooltip
                                    onClicked: library.manage(2, version.modelData.versionId)
                                    PlainToolTip { visible: parent.hovered; text: version.modelData.restoreTooltip }
                                }
                            }
                        }
                    }
                    RowLayout {
                        visible: library.historyPart === DocumentLibraryState.Part.Ready && (library.hasNewer || library.hasOlder)
                        PlainButton {
                            Accessible.name: text
                            objectName: "libraryNewer"
                            visible: library.hasNewer
                            text: "Phiên bản mới hơn"
                            onClicked: library.newerVersions()
                        }
                        PlainButton {
                            Accessible.name: text
                            objectName: "libraryOlder"
                            visible: library.hasOlder
                            text: "Phiên bản cũ hơn"
                            onClicked: library.olderVersions()
                        }
                    }
                }
            }
        }
    }
}
