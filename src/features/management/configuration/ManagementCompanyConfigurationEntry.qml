import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Management

// The home's card of the company configuration; it takes no space when nothing is offered.
Item {
    id: entry
    objectName: "managementConfigurationEntry"
    required property ContainerHandle container
    property var session
    property bool organizationDepartments: false
    property bool organizationWorkspaceDepartments: false
    property bool organizationBranches: false
    property bool branchKpiTargets: false
    property bool branchRewardRules: false
    readonly property alias entryState: state_

    implicitHeight: state_.shown ? card.implicitHeight : 0
    visible: state_.shown

    ManagementCompanyConfigurationEntryState {
        id: state_
        container: entry.container
        session: entry.session
        organizationDepartments: entry.organizationDepartments
        organizationWorkspaceDepartments: entry.organizationWorkspaceDepartments
        organizationBranches: entry.organizationBranches
        branchKpiTargets: entry.branchKpiTargets
        branchRewardRules: entry.branchRewardRules
    }

    ManagementEntryCard {
        id: card
        objectName: "managementConfigurationOpen"
        width: entry.width
        iconName: "settings"
        title: "Cấu hình công ty"
        onClicked: state_.open()
    }
}
