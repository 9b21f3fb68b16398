import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The sites of one customer company, with the add and edit dialog and the hide confirmation.
Page {
    id: page
    objectName: "customerSitesPage"
    required property ContainerHandle container
    required property var session
    required property var customerId
    required property string customerTitle
    readonly property alias sitesState: sites

    CustomerSitesState {
        id: sites
        container: page.container
        session: page.session
        customerId: page.customerId
        customerTitle: page.customerTitle
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: "Địa điểm khách hàng"
        titleObjectName: "customerSitesTitle"
    }

    EmptyPanel {
        objectName: "customerSitesBranchChanged"
        anchors.fill: parent
        visible: sites.body === CustomerSitesState.BranchChanged
        icon: "lock"
        message: "Chi nhánh đã thay đổi. Hãy mở lại hồ sơ khách hàng."
    }
    EmptyPanel {
        objectName: "customerSitesSessionChanged"
        anchors.fill: parent
        visible: sites.body === CustomerSitesState.SessionChanged
        icon: "lock"
        message: "Phiên tài khoản đã thay đổi."
    }
    EmptyPanel {
        objectName: "customerSitesOffline"
        anchors.fill: parent
        visible: sites.body === CustomerSitesState.Offline
        icon: "cloud_off"
        message: "Kết nối Internet để xem địa điểm khách hàng."
    }
    ErrorPanel {
        objectName: "customerSitesError"
        anchors.fill: parent
        visible: sites.body === CustomerSitesState.Failed
        error: sites.error
        retry: () => sites.load()
    }
    BusyIndicator {
        objectName: "customerSitesLoading"
        anchors.centerIn: parent
        visible: sites.body === CustomerSitesState.Loading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        visible: sites.body === CustomerSitesState.List
        spacing: 0

        ProgressBar {
            objectName: "customerSitesBusy"
            Layout.fillWidth: true
            visible: sites.busy
            indeterminate: true
        }

        ListView {
            id: list
            objectName: "customerSitesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            topMargin: 16
            bottomMargin: 16
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: sites.sites
            // Pulling past the top reads the list again.
            onDragEnded: if (contentY < -topMargin - 72) sites.load()

            header: ColumnLayout {
                width: list.width
                spacing: 8
                PlainLabel {
                    objectName: "customerSitesCustomer"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    text: sites.customerTitle
                    wrapMode: Text.Wrap
                    font.pixelSize: 22
                    color: AppTheme.onSurface
                }
                PlainButton {
                    Accessible.name: text
                    objectName: "customerSitesAdd"
                    Layout.leftMargin: 16
                    visible: sites.canEdit
                    enabled: !sites.busy
                    highlighted: true
                    text: "Thêm địa điểm"
                    icon.source: AppIcons.source("location")
                    onClicked: sites.add()
                }
                PlainLabel {
                    objectName: "customerSitesEmpty"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.bottomMargin: 8
                    visible: list.count === 0
                    text: "Chưa có địa điểm khách hàng."
                    color: AppTheme.onSurfaceVariant
                }
            }

            delegate: Rectangle {
                id: card
                required property var modelData
                required property int index
                objectName: "customerSite_" + modelData.id
                x: 16
                width: list.width - 32
                height: cardColumn.implicitHeight + 24
                radius: 12
                color: AppTheme.surfaceContainerLow
                border.color: AppTheme.outlineVariant

                ColumnLayout {
                    id: cardColumn
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.modelData.name
                        wrapMode: Text.Wrap
                        font.pixelSize: 16
                        font.weight: FontWeights.medium
                        color: AppTheme.onSurface
                    }
                    RowLayout {
                        spacing: 6
                        Repeater {
                            model: card.modelData.primary ? [card.modelData.state, "Mặc định"] : [card.modelData.state]
                            delegate: Rectangle {
                                required property string modelData
                                implicitWidth: chipText.implicitWidth + 20
                                implicitHeight: 28
                                radius: 8
                                color: AppTheme.secondaryContainer
                                PlainLabel {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: parent.modelData
                                    font.pixelSize: 12
                                    color: AppTheme.onSecondaryContainer
                                }
                            }
                        }
                    }
                    Repeater {
                        model: card.modelData.lines
                        delegate: TextEdit {
                            required property string modelData
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            text: modelData
                            color: AppTheme.onSurfaceVariant
                            font.pixelSize: 14
                        }
                    }
                    RowLayout {
                        visible: card.modelData.actions
                        spacing: 4
                        PlainButton {
                            Accessible.name: text
                            objectName: "customerSiteEdit_" + card.modelData.id
                            flat: true
                            enabled: !sites.busy
                            text: "Sửa địa điểm"
                            onClicked: sites.editSite(card.index)
                        }
                        PlainButton {
                            Accessible.name: text
                            objectName: "customerSiteHide_" + card.modelData.id
                            flat: true
                            enabled: !sites.busy
                            text: "Ẩn địa điểm"
                            onClicked: sites.hideSite(card.index)
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: editorDialog
        objectName: "customerSiteEditor"
        readonly property var editor: sites.editor
        visible: editor !== null
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 32, 560)
        height: Math.min(page.height - 32, implicitHeight)
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { radius: 28; color: AppTheme.surface }
        Material.accent: AppTheme.primary
        onRejected: sites.closeEditor()
        header: PlainLabel {
            padding: 20
            text: editorDialog.editor ? editorDialog.editor.title : ""
            font.pixelSize: 20
            color: AppTheme.onSurface
        }
        contentItem: Flickable {
            clip: true
            contentHeight: form.implicitHeight
            implicitHeight: form.implicitHeight
            ColumnLayout {
                id: form
                width: parent.width
                spacing: 8
                visible: editorDialog.editor !== null && editorDialog.editor.allowed
                Repeater {
                    model: editorDialog.editor ? editorDialog.editor.fields : []
                    delegate: FormTextField {
                        required property var modelData
                        objectName: "customerSiteField_" + modelData.key
                        Layout.fillWidth: true
                        field: modelData.field
                        label: modelData.label
                        maximumLength: modelData.limit
                        input.inputMethodHints: modelData.phone ? Qt.ImhDialableCharactersOnly : Qt.ImhNone
                        input.implicitHeight: modelData.lines > 1 ? 96 : 48
                    }
                }
                PlainSwitch {
                    Accessible.name: text
                    objectName: "customerSiteActive"
                    text: "Đang hoạt động"
                    checked: editorDialog.editor ? editorDialog.editor.active : false
                    onToggled: editorDialog.editor.active = checked
                }
                PlainSwitch {
                    Accessible.name: text
                    objectName: "customerSitePrimary"
                    text: "Địa điểm mặc định"
                    enabled: editorDialog.editor ? editorDialog.editor.active : false
                    checked: editorDialog.editor ? editorDialog.editor.primary : false
                    onToggled: editorDialog.editor.primary = checked
                }
            }
            PlainLabel {
                objectName: "customerSiteEditorChanged"
                width: parent.width
                visible: editorDialog.editor !== null && !editorDialog.editor.allowed
                wrapMode: Text.Wrap
                text: "Quyền hoặc dữ liệu đã thay đổi. Hãy mở lại địa điểm."
                color: AppTheme.onSurface
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            PlainButton {
                Accessible.name: text
                objectName: "customerSiteEditorCancel"
                flat: true
                text: "Hủy"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            PlainButton {
                Accessible.name: text
                objectName: "customerSiteEditorSave"
                flat: true
                visible: editorDialog.editor !== null && editorDialog.editor.allowed
                text: "Lưu địa điểm"
                onClicked: editorDialog.editor.save()
            }
        }
    }

    Dialog {
        id: hideDialog
        objectName: "customerSiteHideDialog"
        visible: sites.hideOpen
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 32, 440)
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { radius: 28; color: AppTheme.surface }
        Material.accent: AppTheme.primary
        onRejected: sites.answerHide(false)
        header: PlainLabel {
            padding: 20
            text: "Ẩn địa điểm?"
            font.pixelSize: 20
            color: AppTheme.onSurface
        }
        contentItem: PlainLabel {
            wrapMode: Text.Wrap
            text: sites.hideAllowed ? "Địa điểm sẽ được ẩn khỏi danh sách và vẫn được lưu trong lịch sử ERP."
                                    : "Quyền hoặc dữ liệu đã thay đổi. Hãy mở lại địa điểm."
            color: AppTheme.onSurface
        }
        footer: DialogButtonBox {
            background: Item {}
            PlainButton {
                Accessible.name: text
                objectName: "customerSiteHideCancel"
                flat: true
                text: "Hủy"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            PlainButton {
                Accessible.name: text
                objectName: "customerSiteHideConfirm"
                flat: true
                visible: sites.hideAllowed
                text: "Ẩn địa điểm"
                onClicked: sites.answerHide(true)
            }
        }
    }
}
