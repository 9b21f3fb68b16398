import QtQuick
import Vudar.Widgets
import Vudar.Management

// "Lịch làm việc nhân sự": one officer's weekly schedule.
OfficerSchedulePage {
    id: screen
    objectName: "managementOfficerAttendanceScheduleScreen"
    required property ContainerHandle container
    required property var session
    required property int profileId
    required property string officerTitle
    readonly property alias pageState: state
    schedule: state

    OfficerScheduleState {
        id: state
        container: screen.container
        session: screen.session
        profileId: screen.profileId
        officerTitle: screen.officerTitle
    }
}
