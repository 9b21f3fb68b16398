import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The branch a branch director of two or more branches works in; nothing for anyone else.
Item {
    id: selector
    objectName: "managementBranchSelector"
    required property ContainerHandle container
    // The hosting screen's session; the signed-in one when not given.
    property var session
    // Space around the field.
    property real insets: 8
    readonly property alias selectorState: selection
    readonly property alias comboBox: combo

    implicitHeight: selection.shown ? frame.implicitHeight + 2 * insets : 0
    visible: selection.shown

    ManagementBranchSelectorState {
        id: selection
        container: selector.container
        session: selector.session
    }

    Rectangle {
        id: frame
        x: selector.insets
        y: selector.insets
        width: selector.width - 2 * selector.insets
        implicitHeight: combo.implicitHeight + caption.implicitHeight / 2 + 4
        radius: 8
        color: "transparent"
        border.color: AppTheme.outline

        PlainComboBox {
            id: combo
            objectName: "managementBranchCombo"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            flat: true
            model: selection.names
            currentIndex: selection.currentIndex
            displayText: currentIndex < 0 ? "Chọn chi nhánh" : currentText
            Accessible.name: "Chi nhánh quản lý"
            onActivated: index => selection.choose(index)
            // A refused choice puts the shown branch back.
            Connections {
                target: selection
                function onChanged() { combo.currentIndex = selection.currentIndex }
            }
        }

        // The frame's label, over its top edge.
        Rectangle {
            x: 10
            y: -caption.implicitHeight / 2
            width: caption.implicitWidth + 8
            height: caption.implicitHeight
            color: AppTheme.surface
            PlainLabel {
                id: caption
                x: 4
                text: "Chi nhánh quản lý"
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
        }
    }
}
