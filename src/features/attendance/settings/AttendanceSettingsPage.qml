import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// The branch attendance settings: the panels of a closed or unavailable screen, or the form.
Page {
    id: page
    objectName: "attendanceSettingsPage"

    required property ContainerHandle container
    required property var session
    required property int branchId
    required property var managementBranchId
    readonly property alias pageState: screen

    AttendanceSettingsScreenState {
        id: screen
        container: page.container
        session: page.session
        branchId: page.branchId
        managementBranchId: page.managementBranchId
    }

    background: Rectangle { color: AppTheme.pageBackground }

    header: AppBar {
        title: "Cấu hình chấm công GPS"
        backObjectName: "attendanceSettingsBack"
        backHandler: () => screen.requestBack()
    }

    EmptyPanel {
        objectName: "attendanceSettingsPanel"
        anchors.fill: parent
        visible: screen.panelText !== ""
        icon: screen.body === AttendanceSettingsScreenState.Offline ? "cloud_off" : "lock"
        message: screen.panelText
    }
    BusyIndicator {
        objectName: "attendanceSettingsLoading"
        anchors.centerIn: parent
        visible: screen.body === AttendanceSettingsScreenState.Loading
        running: visible
    }
    ErrorPanel {
        objectName: "attendanceSettingsError"
        anchors.fill: parent
        visible: screen.body === AttendanceSettingsScreenState.Failed
        error: screen.error
        retry: () => screen.retry()
    }
    Loader {
        objectName: "attendanceSettingsFormLoader"
        anchors.fill: parent
        active: screen.form !== null && screen.body === AttendanceSettingsScreenState.Form
        visible: screen.formVisible
        sourceComponent: AttendanceSettingsForm { form: screen.form }
    }
}
