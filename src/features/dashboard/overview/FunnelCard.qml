import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

DashboardCard {
    id: card
    property int days: 14
    property DashboardScreenState screenState

    objectName: "funnelCard"
    title: "Phễu chuyển đổi tuyển dụng"
    iconName: "filter"

    PlainLabel {
        visible: card.screenState.funnelState !== DashboardScreenState.FunnelFailed
        text: "Hồ sơ theo giai đoạn cập nhật trong " + card.days + " ngày"
        font.pixelSize: 12
        color: AppTheme.onSurfaceVariant
    }
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 120
        visible: card.screenState.funnelState === DashboardScreenState.FunnelLoading
        BusyIndicator { anchors.centerIn: parent; running: parent.visible }
    }
    Button {
        objectName: "funnelRetry"
        visible: card.screenState.funnelState === DashboardScreenState.FunnelFailed
        text: "Thử lại"
        icon.source: AppIcons.source("refresh")
        Accessible.name: text
        onClicked: card.screenState.retryFunnel()
    }
    Label {
        visible: card.screenState.funnelState === DashboardScreenState.FunnelReady && card.screenState.funnel.count === 0
        text: "Chưa nhận được dữ liệu phễu."
        color: AppTheme.onSurfaceVariant
    }
    BarList {
        objectName: "funnelBars"
        visible: card.screenState.funnelState === DashboardScreenState.FunnelReady && card.screenState.funnel.count > 0
        model: card.screenState.funnel
        barHeight: 7
        labelShare: 0.3
    }
    PlainLabel {
        Layout.fillWidth: true
        visible: card.screenState.funnelState === DashboardScreenState.FunnelReady && text !== ""
        text: card.screenState.funnelFigures
        wrapMode: Text.WordWrap
        color: AppTheme.onSurface
    }
}
