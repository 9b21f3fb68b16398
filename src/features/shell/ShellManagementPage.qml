import QtQuick
import Vudar.Widgets
import Vudar.Shell
import Vudar.Management

// The management destination, made afresh for each session.
ManagementScreen {
    required property AppShellState shellCore
    sessionKey: shellCore.sessionKey
    active: shellCore.selectedPage === 4
}
