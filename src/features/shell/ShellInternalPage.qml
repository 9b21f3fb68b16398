import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Shell
import Vudar.Internal

// The internal destination: a branch's administration or room, the company room, or the check
// of the right to them.
Loader {
    id: page

    required property AppShellState shellCore
    required property ContainerHandle container
    required property Component actions

    sourceComponent: [internalAdmin, branchRoom, verifying, verificationFailed, null, companyRoom][shellCore.internalContent]

    Component {
        id: internalAdmin
        BranchInternalAdmin { container: page.container; actions: page.actions; active: page.shellCore.selectedPage === 2 }
    }
    Component {
        id: branchRoom
        BranchInternalRoom { container: page.container; actions: page.actions; active: page.shellCore.selectedPage === 2 }
    }
    Component {
        id: verifying
        ColumnLayout {
            objectName: "internalVerifying"
            spacing: 0
            ShellAppBar { Layout.fillWidth: true; title: "Nội bộ"; actions: page.actions }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyIndicator { anchors.centerIn: parent; running: true }
            }
        }
    }
    Component {
        id: verificationFailed
        ColumnLayout {
            objectName: "internalVerificationFailed"
            spacing: 0
            ShellAppBar { Layout.fillWidth: true; title: "Nội bộ"; actions: page.actions }
            ErrorPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                error: "Chưa xác minh được quyền Nội bộ."
                retry: function () { page.shellCore.retryInternalVerification() }
            }
        }
    }
    Component {
        id: companyRoom
        InternalScreen {
            container: page.container
            actions: page.actions
            active: page.shellCore.selectedPage === 2
            target: page.shellCore.internalTarget === undefined ? null : page.shellCore.internalTarget
            onTargetHandled: (handled) => page.shellCore.internalTargetHandled(handled)
        }
    }
}
