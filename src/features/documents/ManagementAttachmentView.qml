import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Documents

// One protected management file full screen: a picture to zoom, a PDF page by page, an Office
// document's text or plain text, or one side of an identity card. Nothing of it is saved; it goes
// when the page closes or stops being allowed.
Page {
    id: page
    objectName: "managementAttachmentView"

    // Pushed without one, the page takes the container of the view it stands in.
    property ContainerHandle container: null
    required property var session
    property var ownerId: 0
    // { id, name, mimeType, size, path }
    property var attachment: ({})
    property bool attendanceEvidence: false
    // A record document's scope index, or -1.
    property int documentScope: -1
    // The library form: { id, mimeType, name, sha256, size, versionId }.
    property var libraryRecord: ({})
    property bool templateArchive: false
    // The identity-card form: a ManagementOfficerIdentity, its side's index (or -1) and whether
    // the card is a worker's.
    property var identity
    property int identitySide: -1
    property bool worker: false
    readonly property alias pageState: viewer

    AttachmentViewState {
        id: viewer
        container: page.container ?? viewer.nearestContainer(page.parent)
        session: page.session
        ownerId: page.ownerId
        attachment: page.attachment
        attendanceEvidence: page.attendanceEvidence
        documentScope: page.documentScope
        libraryRecord: page.libraryRecord
        templateArchive: page.templateArchive
        identity: page.identity
        identitySide: page.identitySide
        worker: page.worker
    }

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        title: viewer.title
        titleObjectName: "attachmentViewTitle"
        backObjectName: "attachmentViewBack"
    }

    EmptyPanel {
        objectName: "attachmentViewLocked"
        anchors.fill: parent
        visible: viewer.body === AttachmentViewState.Locked
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi. Hãy mở lại tệp."
    }
    EmptyPanel {
        objectName: "attachmentViewOffline"
        anchors.fill: parent
        visible: viewer.body === AttachmentViewState.Offline
        icon: "cloud_off"
        message: viewer.offlineText
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: viewer.body === AttachmentViewState.Pending
        running: visible
    }
    ErrorPanel {
        objectName: "attachmentViewError"
        anchors.fill: parent
        visible: viewer.body === AttachmentViewState.Failed
        error: viewer.error
        retry: () => viewer.retry()
    }
    ColumnLayout {
        anchors.centerIn: parent
        visible: viewer.body === AttachmentViewState.Loading
        spacing: 12
        BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
        PlainLabel { objectName: "attachmentViewLoading"; text: "Đang tải tệp"; color: AppTheme.onSurfaceVariant }
    }
    Flickable {
        anchors.fill: parent
        visible: viewer.body === AttachmentViewState.Text
        contentHeight: textColumn.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: textColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            PlainLabel {
                objectName: "attachmentViewPreviewHeading"
                visible: viewer.office
                text: "Xem trước văn bản"
                // The large label style.
                font.pixelSize: 14
                font.weight: FontWeights.medium
                color: AppTheme.onSurface
            }
            TextEdit {
                objectName: "attachmentViewText"
                Layout.fillWidth: true
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: viewer.text
                color: AppTheme.onSurface
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: viewer.body === AttachmentViewState.Image
        spacing: 0
        ProgressBar {
            objectName: "attachmentViewPageProgress"
            Layout.fillWidth: true
            visible: viewer.pdf && viewer.rendering
            indeterminate: true
            Accessible.name: "Đang tải trang"
        }
        // Each page starts unzoomed.
        Loader {
            id: zoomLoader
            Layout.fillWidth: true
            Layout.fillHeight: true
            property int page: viewer.pageIndex
            onPageChanged: { active = false; active = true }
            sourceComponent: Flickable {
                id: zoom
                // Not Item.scale: the picture grows inside the page, the page keeps its size.
                property real zoomFactor: 1
                contentWidth: width * zoomFactor
                contentHeight: height * zoomFactor
                interactive: zoomFactor > 1
                clip: true
                WheelHandler {
                    acceptedModifiers: Qt.ControlModifier
                    onWheel: event => zoom.zoomFactor = Math.max(1, Math.min(5, zoom.zoomFactor * (event.angleDelta.y > 0 ? 1.25 : 0.8)))
                }
                PinchHandler {
                    target: null
                    onActiveScaleChanged: zoom.zoomFactor = Math.max(1, Math.min(5, activeScale))
                }
                TapHandler {
                    onDoubleTapped: zoom.zoomFactor = zoom.zoomFactor > 1 ? 1 : 2
                }
                AttachmentImage {
                    objectName: "attachmentViewImage"
                    width: zoom.contentWidth
                    height: zoom.contentHeight
                    source: viewer
                }
            }
        }
        RowLayout {
            visible: viewer.pdf
            Layout.fillWidth: true
            Layout.margins: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "attachmentViewPreviousPage"
                enabled: viewer.pageIndex >= 1 && !viewer.rendering
                flat: true
                text: "Trang trước"
                icon.source: AppIcons.source("chevron_left")
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: viewer.previousPage()
            }
            PlainLabel {
                objectName: "attachmentViewPage"
                text: "Trang " + (viewer.pageIndex + 1) + "/" + viewer.pageCount
                color: AppTheme.onSurface
            }
            Button {
                objectName: "attachmentViewNextPage"
                enabled: viewer.pageIndex < viewer.pageCount - 1 && !viewer.rendering
                flat: true
                text: "Trang sau"
                icon.source: AppIcons.source("chevron_right")
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: viewer.nextPage()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
