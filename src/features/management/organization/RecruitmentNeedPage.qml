import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Chi tiết nhu cầu": every field of one need, with its edit and pause.
Page {
    id: page
    objectName: "recruitmentNeedPage"
    required property ContainerHandle container
    required property var session
    required property var companyId
    required property var needId
    required property var openedBranch
    readonly property alias needState: need

    ManagementRecruitmentNeedState {
        id: need
        container: page.container
        session: page.session
        companyId: page.companyId
        needId: page.needId
        openedBranch: page.openedBranch
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: "Chi tiết nhu cầu"
        titleObjectName: "recruitmentNeedTitle"
    }

    RecruitmentNeedBody {
        anchors.fill: parent
        prefix: "recruitmentNeed"
        body: need.body
        error: need.error
        retry: () => need.retry()
    }

    Flickable {
        anchors.fill: parent
        visible: need.body === ManagementRecruitmentNeedsState.Page
        clip: true
        contentHeight: detail.implicitHeight + 32
        ColumnLayout {
            id: detail
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            PlainLabel {
                objectName: "recruitmentNeedHeading"
                Layout.fillWidth: true
                text: need.title
                wrapMode: Text.Wrap
                font.pixelSize: 22
                color: AppTheme.onSurface
            }
            PlainLabel {
                objectName: "recruitmentNeedStatus"
                Layout.fillWidth: true
                text: need.status
                color: AppTheme.primary
            }
            ColumnLayout {
                visible: need.quantityText !== ""
                spacing: 2
                PlainLabel { text: "Số lượng cần tuyển"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                PlainLabel { objectName: "recruitmentNeedQuantity"; text: need.quantityText; color: AppTheme.onSurface }
            }
            Repeater {
                model: need.lines
                delegate: ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel { text: modelData.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    TextEdit {
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: modelData.value
                        color: AppTheme.onSurface
                        font.pixelSize: 14
                    }
                }
            }
            RowLayout {
                spacing: 8
                PlainButton {
                    Accessible.name: text
                    objectName: "recruitmentNeedEdit"
                    visible: need.editShown
                    text: "Sửa nhu cầu"
                    icon.source: AppIcons.source("edit")
                    onClicked: need.edit()
                }
                PlainButton {
                    Accessible.name: text
                    objectName: "recruitmentNeedPause"
                    visible: need.pauseShown
                    text: "Tạm dừng nhu cầu"
                    onClicked: need.pauseNeed()
                }
            }
        }
    }
}
