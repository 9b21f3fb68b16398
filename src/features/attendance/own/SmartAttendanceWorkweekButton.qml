import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Attendance

// Opens the work week of the sign-in it was made for; gone once another one takes over.
Button {
    id: button
    objectName: "workweekButton"
    required property ContainerHandle container

    WorkweekState { id: owner; container: button.container }

    visible: owner.sameOwner
    flat: true
    text: "Lịch làm việc hằng tuần"
    icon.source: AppIcons.source("calendar")
    font.capitalization: Font.MixedCase
    Accessible.name: text
    onClicked: {
        if (!owner.stillOwner())
            return
        for (let item = button.parent; item; item = item.parent) {
            if (item.HostLink.navigator) {
                item.HostLink.navigator.pushPage(Qt.resolvedUrl("AttendanceWorkweekPage.qml"),
                                                 { container: button.container, owner: owner.owner })
                return
            }
        }
    }
}
