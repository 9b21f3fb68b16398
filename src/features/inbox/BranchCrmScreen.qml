import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The branch director's inbox and lead lists, until the branch CRM is in this version.
PlaceholderScreen {
    objectName: "branchCrmScreen"
    required property ContainerHandle container
    // { branchId, generation, principal }
    property var scope: null
    // "inbox" or "vudar".
    property string section: "inbox"
    property bool active: false
    property Component header
    headerView: header
    title: section === "vudar" ? "Lead" : "Inbox"
}
