import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The KPI and reward screen: the reading form, or with `configuration` the managers' form.
FocusScope {
    id: page
    objectName: "kpiRewardScreen"
    required property ContainerHandle container
    required property var owner
    required property var query
    property bool configuration: false

    readonly property alias screenState: screen

    KpiRewardScreenState {
        id: screen
        container: page.container
        owner: page.owner
        query: page.query
        configuration: page.configuration
    }

    function goBack() { Route.pop() }
    Keys.onEscapePressed: goBack()

    Rectangle { anchors.fill: parent; color: AppTheme.pageBackground }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: AppTheme.appBarBackground
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 8
                IconButton {
                    objectName: "kpiRewardBack"
                    icon.source: AppIcons.source("arrow_back")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Quay lại"
                    onClicked: page.goBack()
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: screen.title
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                    color: AppTheme.appBarForeground
                }
                IconButton {
                    objectName: "kpiRewardSettings"
                    visible: screen.settingsShown
                    icon.source: AppIcons.source("settings")
                    icon.color: AppTheme.appBarForeground
                    Accessible.name: "Cấu hình"
                    ToolTip.text: "Cấu hình"
                    ToolTip.visible: hovered
                    onClicked: screen.openSettings()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyPanel {
                objectName: "kpiRewardLocked"
                anchors.fill: parent
                visible: screen.body === KpiRewardScreenState.Locked
                icon: "lock"
                message: "Chưa xác minh được quyền xem KPI."
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: screen.body === KpiRewardScreenState.Loading
                Accessible.name: "Đang tải"
                visible: running
            }
            ErrorPanel {
                objectName: "kpiRewardError"
                anchors.fill: parent
                visible: screen.body === KpiRewardScreenState.Failed
                error: screen.error
                retry: () => screen.retry()
            }

            Flickable {
                id: scroller
                anchors.fill: parent
                visible: screen.body === KpiRewardScreenState.Content
                contentWidth: width
                contentHeight: body.implicitHeight + 24
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: body
                    x: 12
                    y: 12
                    width: Math.min(scroller.width - 24, 880)
                    spacing: 12

                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: screen.sectionLabels
                            delegate: Button {
                                required property string modelData
                                required property int index
                                objectName: "kpiSection" + index
                                text: modelData
                                checkable: true
                                checked: screen.sectionIndex === index
                                flat: !checked
                                Accessible.name: modelData
                                onClicked: screen.selectSection(index)
                            }
                        }
                    }

                    // Overview
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: screen.section === 0
                        spacing: 12
                        KpiRewardFilters { Layout.fillWidth: true; view: screen.view }
                        DashboardCard {
                            objectName: "kpiTotals"
                            Layout.fillWidth: true
                            title: "Kết quả chuyển đổi"
                            iconName: "task_alt"
                            PlainLabel { Layout.fillWidth: true; text: screen.totalsLine; wrapMode: Text.Wrap; color: AppTheme.onSurface }
                            PlainLabel {
                                Layout.fillWidth: true
                                visible: screen.undeterminedLine !== ""
                                text: screen.undeterminedLine
                                wrapMode: Text.Wrap
                                color: AppTheme.onSurfaceVariant
                            }
                            Label {
                                visible: screen.departments.count > 0
                                text: "Chỉ tiêu theo phòng ban"
                                font.bold: true
                                color: AppTheme.onSurface
                            }
                            ListView {
                                Layout.fillWidth: true
                                Layout.preferredHeight: contentHeight
                                interactive: false
                                reuseItems: true
                                model: screen.departments
                                delegate: PlainLabel {
                                    required property string title
                                    width: ListView.view?.width ?? 0
                                    height: 24
                                    text: title
                                    elide: Text.ElideRight
                                    color: AppTheme.onSurfaceVariant
                                }
                            }
                        }
                        Loader {
                            Layout.fillWidth: true
                            active: screen.delegation !== null
                            visible: active && screen.delegation.shown
                            sourceComponent: KpiDelegationPanel { delegation: screen.delegation }
                        }
                        Label {
                            visible: screen.recordsHeading
                            text: "Hồ sơ chuyển đổi"
                            font.bold: true
                            font.pixelSize: 15
                            color: AppTheme.onSurface
                        }
                    }

                    KpiRewardRanking {
                        Layout.fillWidth: true
                        visible: screen.section === 3
                        view: screen.view
                        onRowOpened: row => screen.openRankingRow(row)
                    }

                    Loader {
                        id: branchRules
                        objectName: "kpiBranchRules"
                        readonly property bool wanted: screen.branchRulesShown && screen.branchRulesSource.toString() !== ""
                        Layout.fillWidth: true
                        visible: wanted
                        function place() {
                            if (wanted)
                                setSource(screen.branchRulesSource, { container: page.container, session: screen.branchRulesSession,
                                                                    fixedBranch: screen.branchRulesBranch })
                            else
                                setSource("")
                        }
                        onWantedChanged: place()
                        Component.onCompleted: place()
                    }

                    Loader {
                        objectName: "kpiRewardList"
                        Layout.fillWidth: true
                        active: screen.list !== null
                        visible: active
                        sourceComponent: KpiConfigSection { section: screen.list }
                    }
                }
            }
        }
    }
}
