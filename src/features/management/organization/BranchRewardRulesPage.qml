import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Chính sách thưởng chi nhánh": the branch reward rules with the branch choice.
Page {
    id: page
    objectName: "branchRewardRulesPage"
    required property ContainerHandle container
    required property var session

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: "Chính sách thưởng chi nhánh" }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: section.implicitHeight + 32
        clip: true
        BranchRewardRulesSection {
            id: section
            x: 16
            y: 16
            width: parent.width - 32
            container: page.container
            session: page.session
        }
    }
}
