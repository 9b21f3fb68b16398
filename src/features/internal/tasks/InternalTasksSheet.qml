import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// "Công việc của tôi": the tasks of the room, each opening its detail.
Item {
    id: sheet
    objectName: "internalTasksSheet"
    required property InternalTaskContext context

    InternalTasksSheetState { id: tasks; context: sheet.context }

    InternalOwnerGate {
        anchors.fill: parent
        container: sheet.context ? sheet.context.container : null
        session: sheet.context ? sheet.context.sessionValue : null
        context: sheet.context
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 12
                PlainLabel {
                    Layout.fillWidth: true
                    text: "Công việc của tôi"
                    font.pixelSize: 22
                    font.weight: FontWeights.bold
                }
                InternalIconButton {
                    objectName: "tasksCreate"
                    visible: tasks.canCreate
                    Accessible.name: "Giao việc"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    iconName: "add_task"
                    onClicked: tasks.create()
                }
                InternalIconButton {
                    objectName: "tasksRefresh"
                    Accessible.name: "Làm mới công việc"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    iconName: "refresh"
                    onClicked: tasks.reload()
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyIndicator { anchors.centerIn: parent; running: tasks.status === "loading"; visible: running }
                ErrorPanel {
                    anchors.fill: parent
                    visible: tasks.status === "failed"
                    error: tasks.errorText
                    retry: function () { tasks.reload() }
                }
                EmptyPanel {
                    objectName: "tasksEmpty"
                    anchors.fill: parent
                    visible: tasks.status === "empty"
                    icon: "task_alt"
                    message: "Chưa có công việc trong phạm vi của bạn."
                }
                ListView {
                    objectName: "tasksList"
                    anchors.fill: parent
                    visible: tasks.status === "listed"
                    clip: true
                    reuseItems: true
                    model: tasks.tasks
                    delegate: ItemDelegate {
                        id: taskRow
                        required property string rowId
                        required property string title
                        required property string subtitle
                        required property string badge
                        objectName: "task:" + rowId
                        width: ListView.view ? ListView.view.width : 0
                        Accessible.name: title
                        contentItem: RowLayout {
                            spacing: 12
                            Rectangle {
                                implicitWidth: 44
                                implicitHeight: 44
                                radius: 22
                                color: AppTheme.primaryContainer
                                PlainLabel { anchors.centerIn: parent; text: taskRow.badge; font.pixelSize: 12; color: AppTheme.onPrimaryContainer }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel { Layout.fillWidth: true; text: taskRow.title; elide: Text.ElideRight; font.weight: FontWeights.medium }
                                PlainLabel { Layout.fillWidth: true; text: taskRow.subtitle; elide: Text.ElideRight; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
                            }
                            AppIcon { iconName: "chevron_right"; size: 20 }
                        }
                        onClicked: tasks.open(rowId)
                    }
                    footer: Item {
                        width: ListView.view ? ListView.view.width : 0
                        height: tasks.footer !== "" ? 56 : 0
                        visible: tasks.footer !== ""
                        BusyIndicator {
                            anchors.centerIn: parent
                            running: tasks.footer === "loading"
                            visible: running
                        }
                        Button {
                            objectName: "tasksMore"
                            anchors.centerIn: parent
                            visible: tasks.footer === "idle" || tasks.footer === "failed"
                            flat: true
                            text: tasks.footer === "failed" ? "Thử tải lại công việc" : "Tải thêm công việc"
                            font.capitalization: Font.MixedCase
                            Accessible.name: text
                            onClicked: tasks.loadMore()
                        }
                    }
                }
            }
        }
    }
}
