import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management
import Vudar.Attendance

// The attendance page of the shell: the month view of one's own or one's team's attendance, or,
// for a branch director, the branch tools alone.
FocusScope {
    id: screen
    objectName: "attendanceScreen"

    required property ContainerHandle container
    // The shell's smart-attendance state.
    property QtObject controller
    // The shell's action row, at the end of the app bar.
    property Component actions
    // The branch tools that other parts of the application give, in this order under the branch
    // selector; each slot stays empty without one.
    property Component teamSummaryEntry: Component { TeamSummaryEntry { container: screen.container } }
    property Component sharingControls: Component {
        LocationSharingControls { container: screen.container; canShare: page.canShare }
    }
    property Component settingsEntry: Component {
        SmartAttendanceSettingsEntry { container: screen.container; onSettingsChanged: page.reload() }
    }
    property Component queueEntry: Component { BranchQueueEntry { container: screen.container } }
    readonly property alias pageState: page

    AttendanceScreenState {
        id: page
        container: screen.container
        controller: screen.controller
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5) {
            page.reload()
            event.accepted = true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: AppTheme.appBarBackground
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                Label {
                    objectName: "attendanceTitle"
                    Layout.fillWidth: true
                    text: "Chấm công"
                    elide: Text.ElideRight
                    font.pixelSize: 20
                    font.weight: FontWeights.medium
                    color: AppTheme.appBarForeground
                }
                Loader { sourceComponent: screen.actions }
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: page.branchDirector ? branchPage : monthPage
        }
    }

    // The tools in their fixed order; a slot without its view takes no space.
    Component {
        id: toolsComponent
        ColumnLayout {
            objectName: "attendanceTools"
            spacing: 8
            Loader {
                objectName: "attendanceBranchSelectorSlot"
                Layout.fillWidth: true
                active: page.branchDirector
                visible: active
                sourceComponent: ManagementBranchSelector { container: screen.container; insets: 6 }
            }
            Loader {
                objectName: "attendanceTeamSummarySlot"
                Layout.fillWidth: true
                active: page.companyProfile && screen.teamSummaryEntry !== null
                visible: active
                sourceComponent: screen.teamSummaryEntry
            }
            Loader {
                objectName: "attendanceSharingSlot"
                Layout.fillWidth: true
                active: page.showSharing && screen.sharingControls !== null
                visible: active
                sourceComponent: screen.sharingControls
            }
            Loader {
                objectName: "attendanceSettingsSlot"
                Layout.fillWidth: true
                active: screen.settingsEntry !== null
                visible: active
                sourceComponent: screen.settingsEntry
            }
            Loader {
                objectName: "attendanceQueueSlot"
                Layout.fillWidth: true
                active: page.branchDirector && screen.queueEntry !== null
                visible: active
                sourceComponent: screen.queueEntry
            }
        }
    }

    Component {
        id: branchPage
        Flickable {
            objectName: "attendanceBranchPage"
            contentHeight: branchColumn.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: branchColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Label {
                    objectName: "attendanceBranchHeading"
                    text: "Chấm công chi nhánh"
                    font.pixelSize: 18
                    font.weight: FontWeights.medium
                    color: AppTheme.onSurface
                }
                Loader { Layout.fillWidth: true; sourceComponent: toolsComponent }
            }
        }
    }

    Component {
        id: monthPage
        ColumnLayout {
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                IconButton {
                    objectName: "attendancePreviousMonth"
                    icon.source: AppIcons.source("chevron_left")
                    icon.color: AppTheme.onSurface
                    Accessible.name: "Tháng trước"
                    ToolTip.visible: hovered
                    ToolTip.text: "Tháng trước"
                    onClicked: page.monthStep(-1)
                }
                PlainLabel {
                    objectName: "attendanceMonthTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: page.monthTitle
                    font.pixelSize: 16
                    font.weight: FontWeights.medium
                    color: AppTheme.onSurface
                }
                IconButton {
                    objectName: "attendanceNextMonth"
                    enabled: page.canGoNext
                    icon.source: AppIcons.source("chevron_right")
                    icon.color: AppTheme.onSurface
                    Accessible.name: "Tháng sau"
                    ToolTip.visible: hovered
                    ToolTip.text: "Tháng sau"
                    onClicked: page.monthStep(1)
                }
                IconButton {
                    objectName: "attendanceReload"
                    icon.source: AppIcons.source("refresh")
                    icon.color: AppTheme.onSurface
                    Accessible.name: "Tải lại"
                    ToolTip.visible: hovered
                    ToolTip.text: "Tải lại"
                    onClicked: page.reload()
                }
            }

            ProgressBar {
                objectName: "attendanceBusy"
                Layout.fillWidth: true
                visible: page.busy
                indeterminate: true
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator {
                    objectName: "attendanceLoading"
                    anchors.centerIn: parent
                    visible: page.viewState === AttendanceScreenState.Loading
                    running: visible
                }

                ColumnLayout {
                    anchors.fill: parent
                    visible: page.viewState === AttendanceScreenState.Failed
                    Button {
                        objectName: "attendanceBackToSelf"
                        Layout.alignment: Qt.AlignHCenter
                        visible: page.scope === "team"
                        flat: true
                        text: "Về chấm công của tôi"
                        onClicked: page.changeScope("self")
                    }
                    ErrorPanel {
                        objectName: "attendanceError"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        error: page.error
                        retry: () => page.reload()
                    }
                }

                AttendanceMonthList {
                    anchors.fill: parent
                    visible: page.viewState === AttendanceScreenState.Loaded
                    pageState: page
                    container: screen.container
                    controller: screen.controller
                    toolsArea: toolsComponent
                }
            }
        }
    }
}
