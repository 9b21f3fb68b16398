import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// The advanced filters over a working copy; nothing changes on the screen until it is applied.
Item {
    id: sheet
    objectName: "inboxFilterSheet"

    required property InboxFilterDraft draft

    implicitWidth: 480
    implicitHeight: 600

    EmptyPanel {
        objectName: "filterScopeChanged"
        anchors.fill: parent
        visible: sheet.draft.closed
        icon: "lock"
        message: "Phạm vi Inbox đã thay đổi."
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !sheet.draft.closed
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            PlainLabel {
                Layout.fillWidth: true
                text: "Bộ lọc hội thoại"
                font.pixelSize: 20
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }
            Button {
                objectName: "filterClearAll"
                font.capitalization: Font.MixedCase
                flat: true
                text: "Xóa tất cả"
                Accessible.name: "Xóa tất cả"
                onClicked: sheet.draft.clearAll()
            }
            IconButton {
                objectName: "filterClose"
                icon.source: AppIcons.source("close")
                Accessible.name: "Đóng"
                onClicked: sheet.Route.pop(false)
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.outlineVariant }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: sections.implicitHeight + 24
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: sections
                x: 20
                y: 12
                width: scroller.width - 40
                spacing: 14

                FilterSection { title: "Fanpage"; section: "pages"; options: sheet.draft.pages; draft: sheet.draft }
                FilterSection { title: "Giai đoạn xử lý"; section: "stages"; options: sheet.draft.stages; draft: sheet.draft }
                FilterSection {
                    visible: sheet.draft.ownersShown && count > 0
                    title: "Nhân viên phụ trách"; section: "owners"; options: sheet.draft.owners; draft: sheet.draft
                }
                SingleChoiceSection {
                    title: "Số điện thoại"; choices: sheet.draft.phoneChoices; current: sheet.draft.phone
                    onChosen: key => sheet.draft.choose("phone", key)
                }
                SingleChoiceSection {
                    title: "Trạng thái đọc"; choices: sheet.draft.readChoices; current: sheet.draft.readState
                    onChosen: key => sheet.draft.choose("readState", key)
                }
                SingleChoiceSection {
                    title: "Phản hồi"; choices: sheet.draft.replyChoices; current: sheet.draft.reply
                    onChosen: key => sheet.draft.choose("reply", key)
                }
                SingleChoiceSection {
                    title: "Ưu tiên"; choices: sheet.draft.priorityChoices; current: sheet.draft.priority
                    onChosen: key => sheet.draft.choose("priority", key)
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel { text: "Chỉ hội thoại quá SLA nội bộ"; font.bold: true; color: AppTheme.onSurface }
                        PlainLabel { text: sheet.draft.slaCountText; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
                    }
                    Switch {
                        objectName: "filterSla"
                        Layout.alignment: Qt.AlignRight
                        checked: sheet.draft.slaOverdue
                        Accessible.name: "Chỉ hội thoại quá SLA nội bộ"
                        onToggled: sheet.draft.setSla(checked)
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.outlineVariant }
        FilledButton {
            objectName: "filterApply"
            Layout.fillWidth: true
            Layout.margins: 16
            text: "Áp dụng bộ lọc"
            icon.source: AppIcons.source("filter")
            Accessible.name: "Áp dụng bộ lọc"
            onClicked: sheet.Route.pop(true)
        }
    }
}
