import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// One page of a customer company's recruitment needs, with the add button and the pager.
Page {
    id: page
    objectName: "recruitmentNeedsPage"
    required property ContainerHandle container
    required property var session
    required property var companyId
    required property string companyTitle
    readonly property alias needsState: needs

    ManagementRecruitmentNeedsState {
        id: needs
        container: page.container
        session: page.session
        companyId: page.companyId
        companyTitle: page.companyTitle
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: "Nhu cầu tuyển dụng"
        titleObjectName: "recruitmentNeedsTitle"
    }

    RecruitmentNeedBody {
        anchors.fill: parent
        prefix: "recruitmentNeeds"
        body: needs.body
        error: needs.error
        retry: () => needs.retry()
    }

    ListView {
        id: list
        objectName: "recruitmentNeedsList"
        anchors.fill: parent
        visible: needs.body === ManagementRecruitmentNeedsState.Page
        clip: true
        spacing: 8
        topMargin: 16
        bottomMargin: 16
        model: needs.cards

        header: ColumnLayout {
            width: list.width
            spacing: 8
            PlainLabel {
                objectName: "recruitmentNeedsCompany"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: needs.companyTitle
                wrapMode: Text.Wrap
                font.pixelSize: 22
                color: AppTheme.onSurface
            }
            PlainButton {
                Accessible.name: text
                objectName: "recruitmentNeedsAdd"
                Layout.leftMargin: 16
                visible: needs.addText !== ""
                highlighted: true
                text: needs.addText
                icon.source: AppIcons.source("add")
                onClicked: needs.add()
            }
            PlainLabel {
                objectName: "recruitmentNeedsEmpty"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.bottomMargin: 8
                visible: list.count === 0
                text: "Chưa có nhu cầu tuyển dụng."
                color: AppTheme.onSurfaceVariant
            }
        }

        delegate: ItemDelegate {
            id: card
            required property var modelData
            objectName: "recruitmentNeed_" + modelData.id
            x: 16
            width: list.width - 32
            padding: 12
            Accessible.name: modelData.title
            background: Rectangle {
                radius: 12
                color: card.down ? AppTheme.surfaceVariant : AppTheme.surfaceContainerLow
                border.color: AppTheme.outlineVariant
            }
            onClicked: needs.open(modelData.id)
            contentItem: RowLayout {
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.modelData.title
                        wrapMode: Text.Wrap
                        font.pixelSize: 16
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.modelData.subtitle
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurfaceVariant
                    }
                }
                AppIcon {
                    iconName: "chevron_right"
                    color: AppTheme.onSurfaceVariant
                }
            }
        }

        footer: RowLayout {
            width: list.width
            visible: needs.pagerShown
            height: visible ? implicitHeight + 16 : 0
            spacing: 8
            Item { Layout.fillWidth: true }
            PlainButton {
                Accessible.name: text
                objectName: "recruitmentNeedsPrevious"
                flat: true
                enabled: needs.previousEnabled
                text: "Trang trước"
                icon.source: AppIcons.source("chevron_left")
                onClicked: needs.previousPage()
            }
            PlainLabel {
                objectName: "recruitmentNeedsPageText"
                text: needs.pageText
                color: AppTheme.onSurface
            }
            PlainButton {
                Accessible.name: text
                objectName: "recruitmentNeedsNext"
                flat: true
                enabled: needs.nextEnabled
                text: "Trang sau"
                icon.source: AppIcons.source("chevron_right")
                onClicked: needs.nextPage()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
