import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// "Quyền Fanpage": who may reply through each fanpage of the branch.
Page {
    id: page
    objectName: "branchPageStaffScreen"
    required property ContainerHandle container
    required property var scope
    property int initialPageId: 0
    property string initialPageName: ""

    background: Rectangle { color: AppTheme.pageBackground }

    BranchPageStaffScreenState {
        id: staff
        container: page.container
        scope: page.scope
        initialPageId: page.initialPageId
        initialPageName: page.initialPageName
    }

    header: AppBar {
        title: "Quyền Fanpage"
        IconButton {
            objectName: "pageStaffSwitch"
            visible: staff.pageSelected && staff.active
            enabled: !staff.busy
            icon.source: AppIcons.source("swap")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Chọn Fanpage khác"
            ToolTip.visible: hovered
            ToolTip.text: "Chọn Fanpage khác"
            onClicked: staff.choosePageAgain()
        }
    }

    EmptyPanel {
        objectName: "branchCrmClosed"
        anchors.fill: parent
        visible: !staff.active
        icon: "lock"
        message: "Quyền xem đã thay đổi. Hãy mở lại Inbox."
    }

    // The fanpage list.
    Item {
        anchors.fill: parent
        visible: staff.active && !staff.pageSelected
        BusyIndicator { anchors.centerIn: parent; running: visible; visible: staff.pagesStatus === "loading" }
        // Made only for a failure: nothing of it stays around otherwise.
        Loader {
            anchors.fill: parent
            active: staff.pagesStatus === "error"
            sourceComponent: ErrorPanel {
                error: ({ message: staff.errorText, status: staff.errorStatus })
                retry: () => staff.refreshPages()
            }
        }
        ListView {
            id: pagesList
            objectName: "pageStaffPages"
            anchors.fill: parent
            visible: staff.pagesStatus === "ready"
            clip: true
            reuseItems: true
            model: staff.pages
            onDragEnded: if (contentY < originY - 64) staff.refreshPages()
            delegate: ItemDelegate {
                id: pageRow
                required property int index
                required property string name
                objectName: "pageStaffPage_" + index
                width: ListView.view.width
                Accessible.name: name
                onClicked: staff.openPage(index)
                contentItem: RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: pageRow.name
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: AppTheme.onSurface
                    }
                    Label { text: "›"; font.pixelSize: 20; color: AppTheme.onSurfaceVariant }
                }
            }
            EmptyPanel {
                anchors.fill: parent
                visible: pagesList.count === 0
                icon: "groups"
                message: "Chi nhánh chưa có Fanpage để phân quyền."
            }
        }
    }

    // The staff of one fanpage.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: staff.active && staff.pageSelected
        spacing: 8

        Label {
            objectName: "pageStaffPageName"
            Layout.fillWidth: true
            text: staff.pageName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 18
            font.weight: FontWeights.medium
            color: AppTheme.onSurface
        }
        Loader {
            // A new fanpage starts with an empty field.
            Layout.fillWidth: true
            active: staff.pageSelected
            sourceComponent: TextField {
                property real fanpage: staff.pageId
                objectName: "pageStaffSearch"
                placeholderText: "Tìm nhân viên"
                maximumLength: 120
                enabled: !staff.busy
                inputMethodHints: Qt.ImhNoPredictiveText
                Accessible.name: "Tìm nhân viên"
                onFanpageChanged: text = ""
                onAccepted: staff.submitSearch(text)
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator { anchors.centerIn: parent; running: visible; visible: staff.staffStatus === "loading" }
            // Made only for a failure: nothing of it stays around otherwise.
            Loader {
                anchors.fill: parent
                active: staff.staffStatus === "error"
                sourceComponent: ErrorPanel {
                    error: ({ message: staff.errorText, status: staff.errorStatus })
                    retry: () => staff.showStaffPage(staff.pageNumber)
                }
            }
            Label {
                anchors.centerIn: parent
                visible: staff.staffStatus === "ready" && staffList.count === 0
                text: "Không tìm thấy nhân viên."
                color: AppTheme.onSurfaceVariant
            }
            ListView {
                id: staffList
                objectName: "pageStaffMembers"
                anchors.fill: parent
                visible: staff.staffStatus === "ready"
                clip: true
                reuseItems: true
                spacing: 6
                model: staff.staff
                delegate: Rectangle {
                    id: memberRow
                    required property int index
                    required property string name
                    required property bool canReply
                    required property bool canManage
                    objectName: "pageStaffMember_" + index
                    width: ListView.view.width
                    height: 64
                    radius: 12
                    color: AppTheme.cardColor
                    border.color: AppTheme.cardBorder
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: memberRow.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                color: AppTheme.onSurface
                            }
                            PlainLabel {
                                text: memberRow.canReply ? "Được trả lời" : "Chưa được trả lời"
                                font.pixelSize: 12
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                        RowLayout {
                            visible: !memberRow.canManage
                            AppIcon { iconName: "lock"; size: 18; color: AppTheme.onSurfaceVariant }
                            Label { text: "Chỉ xem quyền"; color: AppTheme.onSurfaceVariant }
                        }
                        Button {
                            Accessible.name: text
                            objectName: "pageStaffGrant_" + memberRow.index
                            visible: memberRow.canManage
                            flat: true
                            enabled: !staff.busy
                            font.capitalization: Font.MixedCase
                            text: memberRow.canReply ? "Thu quyền" : "Cấp quyền"
                            onClicked: staff.changeGrant(memberRow.index)
                        }
                    }
                }
            }
        }
        RowLayout {
            objectName: "pageStaffPager"
            Layout.fillWidth: true
            visible: staff.pagerShown
            Button {
                Accessible.name: text
                objectName: "pageStaffPrevious"
                flat: true
                font.capitalization: Font.MixedCase
                text: "‹ Trang trước"
                enabled: staff.pageNumber >= 2 && !staff.busy
                onClicked: staff.showStaffPage(staff.pageNumber - 1)
            }
            PlainLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Trang " + staff.pageNumber + "/" + staff.totalPages
                color: AppTheme.onSurface
            }
            Button {
                Accessible.name: text
                objectName: "pageStaffNext"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Trang sau ›"
                enabled: staff.pageNumber < staff.totalPages && !staff.busy
                onClicked: staff.showStaffPage(staff.pageNumber + 1)
            }
        }
    }
}
