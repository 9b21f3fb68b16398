import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Management

// The body both schedule screens share: the lock, the offline notice, the failure, the wait or the form.
Page {
    id: page
    required property OfficerScheduleState schedule

    Keys.onEscapePressed: page.schedule.requestBack()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: page.schedule.screenTitle
        backHandler: () => page.schedule.requestBack()
    }

    EmptyPanel {
        objectName: "officerScheduleLocked"
        anchors.fill: parent
        visible: page.schedule.body === OfficerScheduleState.Locked
        icon: "lock"
        message: page.schedule.notice
    }
    EmptyPanel {
        objectName: "officerScheduleOffline"
        anchors.fill: parent
        visible: page.schedule.body === OfficerScheduleState.Offline
        icon: "cloud_off"
        message: page.schedule.notice
    }
    ErrorPanel {
        anchors.fill: parent
        visible: page.schedule.body === OfficerScheduleState.Failed
        error: page.schedule.error
        retry: () => page.schedule.retry()
    }
    ManagementLoading {
        anchors.fill: parent
        visible: page.schedule.body === OfficerScheduleState.Loading
    }
    Loader {
        anchors.fill: parent
        active: page.schedule.body === OfficerScheduleState.Form && page.schedule.form !== null
        sourceComponent: OfficerScheduleForm { form: page.schedule.form }
    }
}
