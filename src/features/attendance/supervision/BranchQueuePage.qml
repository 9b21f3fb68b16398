import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The branch approval queue: one status at a time, page by page, with the decision dialog.
Page {
    id: page
    objectName: "branchQueuePage"

    required property ContainerHandle container
    required property var session
    required property int branchId
    required property var reviewBranch
    readonly property alias pageState: queue

    BranchQueueState {
        id: queue
        container: page.container
        session: page.session
        branchId: page.branchId
        reviewBranch: page.reviewBranch
    }

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        title: queue.title
        titleObjectName: "branchQueueTitle"
        backObjectName: "branchQueueBack"
    }

    EmptyPanel {
        objectName: "branchQueueClosed"
        anchors.fill: parent
        visible: queue.body === BranchQueueState.Closed
        icon: "lock"
        message: queue.closedText
    }
    EmptyPanel {
        objectName: "branchQueueOffline"
        anchors.fill: parent
        visible: queue.body === BranchQueueState.Offline
        icon: "cloud_off"
        message: "Đang ngoại tuyến. Kết nối mạng để tải lại yêu cầu chấm công."
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: queue.body === BranchQueueState.Loading
        running: visible
    }
    ErrorPanel {
        objectName: "branchQueueError"
        anchors.fill: parent
        visible: queue.body === BranchQueueState.Failed
        error: queue.error
        retry: () => queue.reload()
    }
    EmptyPanel {
        objectName: "branchQueueUnavailable"
        anchors.fill: parent
        visible: queue.body === BranchQueueState.Unavailable
        icon: "lock"
        message: "Danh sách chưa khả dụng. Hãy mở lại tab Chấm công."
    }

    // The filters above the requests arrive with them: a list resting at its top stays there.
    TopRestingList {
        id: list
        objectName: "branchQueueList"
        anchors.fill: parent
        visible: queue.body === BranchQueueState.List
        model: queue.requests
        reuseItems: true
        spacing: 8
        bottomMargin: 16
        onDragEnded: {
            if (contentY < originY - 72)
                queue.reload()
        }

        header: ColumnLayout {
            width: list.width
            spacing: 8
            Item { implicitHeight: 4 }
            PlainComboBox {
                objectName: "branchQueueStatus"
                Layout.leftMargin: 16
                Layout.preferredWidth: 260
                enabled: !queue.deciding
                model: queue.statusLabels
                currentIndex: queue.statusIndex
                Accessible.name: "Trạng thái yêu cầu"
                onActivated: index => queue.selectStatus(index)
            }
            PlainLabel {
                objectName: "branchQueueHint"
                visible: queue.showHint
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: "Yêu cầu được duyệt cấp đầu sẽ chuyển sang bước phê duyệt cuối."
                color: AppTheme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            PlainLabel {
                objectName: "branchQueueEmpty"
                visible: queue.emptyText !== ""
                Layout.fillWidth: true
                Layout.margins: 16
                text: queue.emptyText
                color: AppTheme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }

        delegate: Rectangle {
            id: card
            required property var requestId
            required property string userName
            required property string statusLabel
            required property string summary
            required property bool hasDay
            required property bool hasEvidence
            required property bool canDecide
            required property string approveLabel

            x: 16
            width: list.width - 32
            implicitHeight: column.implicitHeight + 24
            radius: 12
            color: AppTheme.cardColor
            border.color: AppTheme.cardBorder

            ColumnLayout {
                id: column
                x: 16
                y: 12
                width: card.width - 32
                spacing: 4
                PlainLabel {
                    Layout.fillWidth: true
                    text: card.userName
                    font.pixelSize: 16
                    font.weight: FontWeights.medium
                    color: AppTheme.onSurface
                    elide: Text.ElideRight
                }
                PlainLabel {
                    visible: card.statusLabel !== ""
                    text: card.statusLabel
                    color: AppTheme.primary
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: card.summary
                    color: AppTheme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 4
                    Button {
                        objectName: "branchQueueDay"
                        visible: card.hasDay
                        flat: true
                        enabled: !queue.deciding
                        text: "Xem công ngày này"
                        font.capitalization: Font.MixedCase
                        Accessible.name: text
                        onClicked: queue.openDay(card.requestId)
                    }
                    Button {
                        objectName: "branchQueueEvidence"
                        visible: card.hasEvidence
                        flat: true
                        enabled: !queue.deciding
                        text: "Xem minh chứng"
                        font.capitalization: Font.MixedCase
                        Accessible.name: text
                        onClicked: queue.openEvidence(card.requestId)
                    }
                    FilledButton {
                        objectName: "branchQueueApprove"
                        visible: card.canDecide
                        enabled: !queue.deciding
                        text: card.approveLabel
                        onClicked: queue.decide(card.requestId, true)
                    }
                    Button {
                        objectName: "branchQueueReject"
                        visible: card.canDecide
                        enabled: !queue.deciding
                        flat: true
                        text: "Từ chối"
                        font.capitalization: Font.MixedCase
                        Accessible.name: text
                        onClicked: queue.decide(card.requestId, false)
                    }
                }
            }
        }

        footer: RowLayout {
            width: list.width
            visible: queue.showPager
            height: visible ? implicitHeight + 16 : 0
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "branchQueuePrevious"
                enabled: queue.canGoBack
                icon.source: AppIcons.source("chevron_left")
                Accessible.name: "Trang trước"
                ToolTip.visible: hovered
                ToolTip.text: "Trang trước"
                onClicked: queue.previousPage()
            }
            PlainLabel {
                objectName: "branchQueuePageNumber"
                text: "Trang " + queue.pageNumber
                color: AppTheme.onSurface
            }
            ToolButton {
                objectName: "branchQueueNext"
                enabled: queue.canGoForward
                icon.source: AppIcons.source("chevron_right")
                Accessible.name: "Trang sau"
                ToolTip.visible: hovered
                ToolTip.text: "Trang sau"
                onClicked: queue.nextPage()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
