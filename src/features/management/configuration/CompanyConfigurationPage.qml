import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance
import Vudar.Management

// The company-level settings offered to this account, one card each.
Page {
    id: page
    objectName: "companyConfigurationPage"
    required property ContainerHandle container
    required property var session
    required property var kpiQuery
    readonly property alias configurationState: hub

    CompanyConfigurationState {
        id: hub
        container: page.container
        session: page.session
        kpiQuery: page.kpiQuery
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: "Cấu hình công ty" }

    EmptyPanel {
        objectName: "companyConfigurationLocked"
        anchors.fill: parent
        visible: hub.body === CompanyConfigurationState.SessionChanged
                 || hub.body === CompanyConfigurationState.Unverified
                 || hub.body === CompanyConfigurationState.Offline
        icon: hub.body === CompanyConfigurationState.Offline ? "cloud_off" : "lock"
        message: hub.body === CompanyConfigurationState.SessionChanged ? "Phiên tài khoản đã thay đổi."
               : hub.body === CompanyConfigurationState.Offline ? "Kết nối Internet để xem cấu hình công ty."
               : "Chưa xác minh được quyền cấu hình."
    }
    ManagementLoading {
        anchors.fill: parent
        visible: hub.body === CompanyConfigurationState.Loading
    }

    ListView {
        id: list
        objectName: "companyConfigurationCards"
        anchors.fill: parent
        visible: hub.body === CompanyConfigurationState.Cards
        model: hub.cards
        spacing: 12
        topMargin: 16
        bottomMargin: 24
        delegate: Item {
            id: row
            required property int card
            required property string title
            required property string subtitle
            required property string iconName
            required property var stamp
            width: list.width
            implicitHeight: row.card === CompanyConfigurationCards.Attendance ? attendance.implicitHeight
                          : row.card === CompanyConfigurationCards.ReloadCatalog ? reload.implicitHeight
                          : entryCard.implicitHeight

            ManagementEntryCard {
                id: entryCard
                objectName: "companyConfigurationCard_" + row.card
                x: 16
                width: parent.width - 32
                visible: row.card !== CompanyConfigurationCards.Attendance
                         && row.card !== CompanyConfigurationCards.ReloadCatalog
                iconName: row.iconName
                title: row.title
                subtitle: row.subtitle
                onClicked: hub.open(row.card, row.stamp)
            }
            PlainItemDelegate {
                id: reload
                objectName: "companyConfigurationReload"
                x: 16
                width: parent.width - 32
                visible: row.card === CompanyConfigurationCards.ReloadCatalog
                icon.source: AppIcons.source("refresh")
                icon.color: AppTheme.primary
                text: row.title
                onClicked: hub.open(row.card, row.stamp)
            }
            Loader {
                id: attendance
                x: 16
                width: parent.width - 32
                active: row.card === CompanyConfigurationCards.Attendance
                visible: active
                sourceComponent: SmartAttendanceSettingsEntry { container: page.container }
            }
        }
    }
}
