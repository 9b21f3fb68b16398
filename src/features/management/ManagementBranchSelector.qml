import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Management

// The branch the branch director works in, above the branch CRM lists.
Item {
    id: selector
    objectName: "managementBranchSelector"
    required property ContainerHandle container
    property real padding: 8

    implicitHeight: selection.hasBranch ? label.implicitHeight + 2 * padding : 0
    visible: selection.hasBranch

    ManagementBranchSelectorState { id: selection; container: selector.container }

    PlainLabel {
        id: label
        objectName: "managementBranchName"
        x: selector.padding
        y: selector.padding
        width: selector.width - 2 * selector.padding
        text: "Chi nhánh: " + selection.branchName
        elide: Text.ElideRight
        color: AppTheme.onSurfaceVariant
    }
}
