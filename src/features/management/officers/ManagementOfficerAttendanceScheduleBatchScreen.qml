import QtQuick
import Vudar.Widgets
import Vudar.Management

// "Áp lịch cho nhiều nhân sự": one schedule for the selected officers of a branch.
OfficerSchedulePage {
    id: screen
    objectName: "managementOfficerAttendanceScheduleBatchScreen"
    required property ContainerHandle container
    required property var session
    // Each a map of "id" and "name", in selection order.
    required property var targets
    readonly property alias pageState: state
    schedule: state

    OfficerScheduleState {
        id: state
        container: screen.container
        session: screen.session
        batch: true
        targets: screen.targets
    }
}
