import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// The contact as a recruitment lead: profile, facts, suggestions, jobs, care schedule, reviews, sources.
Item {
    id: root
    objectName: "lead360Sheet"
    required property Lead360SheetState sheet
    readonly property Lead360SheetState s: sheet

    implicitWidth: 620
    implicitHeight: 700

    component Card: Rectangle {
        default property alias content: inner.data
        property string heading
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 24
        radius: 12
        color: AppTheme.surfaceVariant
        ColumnLayout {
            id: inner
            x: 12; y: 12
            width: parent.width - 24
            spacing: 4
            PlainLabel { visible: text !== ""; text: parent.parent.heading; font.bold: true; color: AppTheme.onSurface }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 4
            Label {
                Layout.fillWidth: true
                text: "Hồ sơ Lead 360°"
                font.pixelSize: 20
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }
            IconButton {
                objectName: "lead360Refresh"
                icon.source: AppIcons.source("refresh")
                icon.color: AppTheme.onSurface
                Accessible.name: "Đồng bộ"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: root.s.refresh()
            }
            IconButton {
                objectName: "lead360Close"
                icon.source: AppIcons.source("close")
                icon.color: AppTheme.onSurface
                Accessible.name: "Đóng"
                onClicked: root.s.close()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator { anchors.centerIn: parent; running: root.s.status === "loading"; visible: running }
            ErrorPanel {
                anchors.fill: parent
                visible: root.s.status === "error"
                error: root.s.error
                retry: () => root.s.refresh()
            }
            Flickable {
                anchors.fill: parent
                visible: root.s.status === "data"
                contentHeight: body.implicitHeight + 24
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: body
                    x: 16
                    width: parent.width - 32
                    spacing: 10
                    RowLayout {
                        spacing: 12
                        RemoteAvatar { radius: 22; avatarUrl: root.s.avatarUrl; name: root.s.name }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            PlainLabel { Layout.fillWidth: true; text: root.s.name; font.bold: true; elide: Text.ElideRight; color: AppTheme.onSurface }
                            PlainLabel { Layout.fillWidth: true; text: root.s.contactLine; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                        }
                    }
                    Rectangle {
                        objectName: "lead360Duplicates"
                        visible: root.s.duplicates !== ""
                        Layout.fillWidth: true
                        implicitHeight: dup.implicitHeight + 20
                        radius: 12
                        color: AppTheme.tertiaryContainer
                        ColumnLayout {
                            id: dup
                            x: 12; y: 10
                            width: parent.width - 24
                            PlainLabel { text: root.s.duplicates; font.bold: true; color: AppTheme.onTertiaryContainer }
                            Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: "Chỉ liên kết để đối chiếu, hệ thống không tự gộp khách hàng."; font.pixelSize: 12; color: AppTheme.onTertiaryContainer }
                        }
                    }
                    PlainComboBox {
                        objectName: "lead360Stage"
                        Layout.fillWidth: true
                        enabled: root.s.canEdit && !root.s.saving
                        model: root.s.stageLabels
                        currentIndex: root.s.stageIndex
                        Accessible.name: "Giai đoạn Lead"
                        onActivated: (index) => root.s.chooseStage(index)
                    }
                    FormTextField { objectName: "lead360Job"; Layout.fillWidth: true; enabled: root.s.canEdit && !root.s.saving; field: root.s.jobNeed; label: "Nhu cầu công việc" }
                    FormTextField { objectName: "lead360Company"; Layout.fillWidth: true; enabled: root.s.canEdit && !root.s.saving; field: root.s.company; label: "Công ty quan tâm" }
                    FormTextField { objectName: "lead360Location"; Layout.fillWidth: true; enabled: root.s.canEdit && !root.s.saving; field: root.s.location; label: "Khu vực mong muốn" }
                    FormTextField { objectName: "lead360Shift"; Layout.fillWidth: true; enabled: root.s.canEdit && !root.s.saving; field: root.s.shift; label: "Ca làm mong muốn" }
                    FormTextField { objectName: "lead360Salary"; Layout.fillWidth: true; enabled: root.s.canEdit && !root.s.saving; field: root.s.salary; label: "Mức lương mong muốn" }
                    FilledButton {
                        objectName: "lead360Save"
                        visible: root.s.canEdit
                        enabled: !root.s.saving
                        text: "Lưu hồ sơ"
                        onClicked: root.s.save()
                        BusyIndicator { visible: root.s.saving; running: visible; width: 18; height: 18; x: 8; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Card {
                        heading: "Dữ liệu nhận diện nội bộ"
                        ListView {
                            Layout.fillWidth: true
                            implicitHeight: contentHeight
                            interactive: false
                            model: root.s.facts
                            delegate: PlainLabel { required property string title; width: ListView.view.width; text: title; color: AppTheme.onSurface }
                        }
                    }
                    Card {
                        heading: "Gợi ý tư vấn (không tự gửi)"
                        visible: suggestionList.count > 0
                        ListView {
                            id: suggestionList
                            Layout.fillWidth: true
                            implicitHeight: contentHeight
                            interactive: false
                            model: root.s.suggestions
                            delegate: ItemDelegate {
                                required property int index
                                required property string title
                                required property string subtitle
                                objectName: "lead360Suggestion_" + index
                                width: ListView.view.width
                                Accessible.name: title
                                onClicked: root.s.useSuggestion(index)
                                contentItem: RowLayout {
                                    AppIcon { iconName: "edit"; size: 18; color: AppTheme.primary }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 0
                                        PlainLabel { Layout.fillWidth: true; text: parent.parent.parent.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                                        PlainLabel { Layout.fillWidth: true; text: parent.parent.parent.subtitle; wrapMode: Text.Wrap; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                                    }
                                }
                            }
                        }
                    }
                    Card {
                        heading: "Việc làm đã xác thực phù hợp"
                        visible: jobList.count > 0
                        ListView {
                            id: jobList
                            Layout.fillWidth: true
                            implicitHeight: contentHeight
                            interactive: false
                            model: root.s.jobs
                            delegate: ColumnLayout {
                                required property string title
                                required property string subtitle
                                required property string detail
                                width: ListView.view.width
                                spacing: 0
                                PlainLabel { text: parent.title; font.bold: true; color: AppTheme.onSurface }
                                PlainLabel { text: parent.subtitle; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                                PlainLabel { text: parent.detail; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                            }
                        }
                    }
                    Card {
                        heading: ""
                        RowLayout {
                            Layout.fillWidth: true
                            AppIcon { iconName: "notifications"; size: 18; color: AppTheme.onSurface }
                            Label { Layout.fillWidth: true; text: "Lịch chăm sóc"; font.bold: true; color: AppTheme.onSurface }
                            IconButton {
                                objectName: "lead360AddFollowup"
                                visible: root.s.canEdit
                                icon.source: AppIcons.source("add")
                                icon.color: AppTheme.onSurface
                                Accessible.name: "Tạo lịch chăm sóc"
                                ToolTip.text: Accessible.name
                                ToolTip.visible: hovered
                                onClicked: root.s.addFollowup()
                            }
                        }
                        Label { visible: followupList.count === 0; text: "Chưa có lịch chăm sóc."; color: AppTheme.onSurfaceVariant }
                        ListView {
                            id: followupList
                            Layout.fillWidth: true
                            implicitHeight: contentHeight
                            interactive: false
                            model: root.s.followups
                            delegate: RowLayout {
                                id: followup
                                required property string key
                                required property string title
                                required property string subtitle
                                required property bool flag
                                width: ListView.view.width
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    PlainLabel { Layout.fillWidth: true; text: followup.title; elide: Text.ElideRight; color: AppTheme.onSurface }
                                    PlainLabel { Layout.fillWidth: true; text: followup.subtitle; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                                }
                                IconButton {
                                    visible: root.s.canEdit && followup.flag
                                    icon.source: AppIcons.source("more_vert")
                                    icon.color: AppTheme.onSurfaceVariant
                                    Accessible.name: "Đổi trạng thái"
                                    onClicked: statusMenu.open()
                                    Menu {
                                        id: statusMenu
                                        MenuItem { text: "Đã xem"; Accessible.name: text; onTriggered: root.s.setFollowupStatus(followup.key, "viewed") }
                                        MenuItem { text: "Đã liên hệ"; Accessible.name: text; onTriggered: root.s.setFollowupStatus(followup.key, "contacted") }
                                        MenuItem { text: "Hoàn thành"; Accessible.name: text; onTriggered: root.s.setFollowupStatus(followup.key, "completed") }
                                        MenuItem { text: "Hủy"; Accessible.name: text; onTriggered: root.s.setFollowupStatus(followup.key, "cancelled") }
                                    }
                                }
                            }
                        }
                    }
                    Card {
                        heading: "Kiểm tra chất lượng tư vấn"
                        visible: reviewList.count > 0
                        ListView {
                            id: reviewList
                            Layout.fillWidth: true
                            implicitHeight: contentHeight
                            interactive: false
                            model: root.s.reviews
                            delegate: RowLayout {
                                required property string title
                                required property string subtitle
                                required property bool flag
                                width: ListView.view.width
                                AppIcon { iconName: "info"; size: 18; color: parent.flag ? AppTheme.error : "#F57C00" }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    PlainLabel { Layout.fillWidth: true; text: parent.parent.title; wrapMode: Text.Wrap; color: AppTheme.onSurface }
                                    PlainLabel { Layout.fillWidth: true; text: parent.parent.subtitle; wrapMode: Text.Wrap; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                                }
                            }
                        }
                    }
                    Card {
                        heading: "Nguồn Fanpage"
                        visible: sourceList.count > 0
                        ListView {
                            id: sourceList
                            Layout.fillWidth: true
                            implicitHeight: contentHeight
                            interactive: false
                            model: root.s.sources
                            delegate: PlainLabel { required property string title; width: ListView.view.width; text: title; color: AppTheme.onSurface }
                        }
                    }
                }
            }
        }
    }
}
