import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The ERP audit log of the branch the page was opened in: the filters, a page of entries, and one
// entry with all of its fields.
Page {
    id: page
    objectName: "managementAuditPage"
    required property ContainerHandle container
    required property var session
    readonly property alias auditState: audit
    property string pickedStart: ""

    ManagementAuditState {
        id: audit
        container: page.container
        session: page.session
    }

    Keys.onEscapePressed: audit.entryOpen ? audit.back() : Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: audit.title
        titleObjectName: "managementAuditTitle"
        backObjectName: "managementAuditBack"
        // While an entry is open, back returns to the list.
        backHandler: audit.entryOpen ? (() => audit.back()) : null
    }

    PlainLabel {
        objectName: "managementAuditScopeLost"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 480)
        visible: audit.scopeLost
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Phạm vi đã thay đổi. Hãy mở lại Nhật ký ERP."
        color: AppTheme.onSurface
    }

    // The two ends, one after the other.
    DatePickerPopup {
        id: startPicker
        objectName: "managementAuditStartPicker"
        title: "Chọn khoảng ngày"
        from: audit.rangeFrom()
        to: audit.rangeTo()
        onPicked: day => {
            page.pickedStart = day
            endPicker.from = day
            endPicker.openOn(audit.rangeEnd() >= day ? audit.rangeEnd() : day)
        }
    }
    DatePickerPopup {
        id: endPicker
        objectName: "managementAuditEndPicker"
        title: "Chọn khoảng ngày"
        to: audit.rangeTo()
        onPicked: day => audit.pickRange(page.pickedStart, day)
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        visible: !audit.scopeLost
        clip: true
        contentHeight: column.implicitHeight + 32

        ColumnLayout {
            id: column
            x: Math.max(16, (scroll.width - width) / 2)
            y: 16
            width: Math.min(760, scroll.width - 32)
            spacing: 12

            // The filters, while the list is shown.
            ColumnLayout {
                Layout.fillWidth: true
                visible: !audit.entryOpen
                spacing: 8
                ManagementSearchField {
                    objectName: "managementAuditSearch"
                    Layout.fillWidth: true
                    hint: "Tìm theo hoạt động hoặc người thực hiện"
                    limit: 160
                    text: audit.query
                    onSearchEdited: text => audit.query = text
                    onAccepted: audit.apply()
                }
                PlainButton {
                    Accessible.name: text
                    id: advancedToggle
                    objectName: "managementAuditAdvanced"
                    flat: true
                    checkable: true
                    text: "Bộ lọc nâng cao"
                    icon.source: AppIcons.source(checked ? "expand_less" : "expand_more")
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: advancedToggle.checked
                    spacing: 8
                    TextField {
                        objectName: "managementAuditModule"
                        Layout.fillWidth: true
                        placeholderText: "Tên module"
                        Accessible.name: "Tên module"
                        maximumLength: 80
                        selectByMouse: true
                        text: audit.module
                        onTextEdited: audit.module = text
                    }
                    RowLayout {
                        spacing: 8
                        PlainButton {
                            Accessible.name: text
                            objectName: "managementAuditRange"
                            text: audit.rangeText
                            icon.source: AppIcons.source("calendar")
                            onClicked: {
                                startPicker.to = audit.rangeTo()
                                startPicker.openOn(audit.rangeStart())
                            }
                        }
                        PlainButton {
                            Accessible.name: text
                            objectName: "managementAuditClearRange"
                            visible: audit.rangeChosen
                            flat: true
                            text: "Xóa khoảng ngày"
                            onClicked: audit.clearRange()
                        }
                    }
                }
                PlainButton {
                    Accessible.name: text
                    objectName: "managementAuditApply"
                    highlighted: true
                    text: "Tìm nhật ký"
                    onClicked: audit.apply()
                }
            }

            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: audit.loading
                running: visible
            }

            RowLayout {
                Layout.fillWidth: true
                visible: audit.failed
                PlainLabel {
                    objectName: "managementAuditFailure"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: audit.failureMessage
                    color: AppTheme.onSurface
                }
                PlainButton {
                    Accessible.name: text
                    objectName: "managementAuditRetry"
                    flat: true
                    text: "Thử lại"
                    onClicked: audit.reload()
                }
            }

            // The list.
            ColumnLayout {
                Layout.fillWidth: true
                visible: !audit.loading && !audit.failed && !audit.entryOpen
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        objectName: "managementAuditTotal"
                        text: audit.totalText
                        font.pixelSize: 16
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    PlainLabel {
                        objectName: "managementAuditRangeShown"
                        visible: audit.subtitle !== ""
                        text: audit.subtitle
                        color: AppTheme.onSurfaceVariant
                    }
                }
                PlainLabel {
                    objectName: "managementAuditEmpty"
                    visible: audit.rows.length === 0
                    text: "Không có sự kiện trong khoảng đã chọn."
                    color: AppTheme.onSurfaceVariant
                }
                Repeater {
                    model: audit.rows
                    delegate: PlainItemDelegate {
                        id: entry
                        required property var modelData
                        required property int index
                        objectName: "managementAuditEntry_" + index
                        Accessible.name: modelData.title
                        Layout.fillWidth: true
                        enabled: modelData.openable
                        onClicked: audit.openEntry(index)
                        background: Rectangle {
                            radius: 12
                            color: AppTheme.surfaceContainerLow
                            border.color: AppTheme.outlineVariant
                        }
                        contentItem: RowLayout {
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: entry.modelData.title
                                    wrapMode: Text.Wrap
                                    color: AppTheme.onSurface
                                }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    text: entry.modelData.subtitle
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 12
                                    color: AppTheme.onSurfaceVariant
                                }
                            }
                            AppIcon {
                                iconName: "chevron_right"
                                size: 20
                                color: AppTheme.onSurfaceVariant
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    visible: audit.pagerShown
                    IconButton {
                        objectName: "managementAuditPrevious"
                        enabled: audit.previousEnabled
                        icon.source: AppIcons.source("chevron_left")
                        Accessible.name: "Trang trước"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang trước"
                        onClicked: audit.previousPage()
                    }
                    PlainLabel {
                        objectName: "managementAuditPageText"
                        text: audit.pageText
                        color: AppTheme.onSurface
                    }
                    IconButton {
                        objectName: "managementAuditNext"
                        enabled: audit.nextEnabled
                        icon.source: AppIcons.source("chevron_right")
                        Accessible.name: "Trang sau"
                        ToolTip.visible: hovered
                        ToolTip.text: "Trang sau"
                        onClicked: audit.nextPage()
                    }
                }
            }

            // One entry.
            Repeater {
                model: !audit.loading && !audit.failed && audit.entryOpen ? audit.entryRows : []
                delegate: ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        text: modelData.label
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    TextEdit {
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: modelData.value
                        color: AppTheme.onSurfaceVariant
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
