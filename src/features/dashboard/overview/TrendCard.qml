import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

DashboardCard {
    id: card
    property var points
    property int days: 14
    readonly property color repliesColor: AppTheme.tertiary.a > 0 ? AppTheme.tertiary : AppTheme.secondary

    objectName: "trendCard"
    title: "Xu hướng " + days + " ngày"
    iconName: "dashboard"

    Label {
        objectName: "trendEmpty"
        visible: chart.pointCount === 0
        text: "Chưa nhận được dữ liệu xu hướng."
        color: AppTheme.onSurfaceVariant
    }
    RowLayout {
        visible: chart.pointCount > 0
        spacing: 16
        Rectangle { width: 10; height: 10; radius: 5; color: AppTheme.primary }
        Label { text: "Hội thoại mới"; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
        Rectangle { width: 10; height: 10; radius: 5; color: card.repliesColor; Layout.leftMargin: 10 }
        Label { text: "Tin trả lời"; color: AppTheme.onSurfaceVariant; font.pixelSize: 12 }
    }
    TrendChart {
        id: chart
        objectName: "trendChart"
        Layout.fillWidth: true
        Layout.preferredHeight: 120
        visible: pointCount > 0
        points: card.points
        days: card.days
        conversationsColor: AppTheme.primary
        repliesColor: card.repliesColor
        gridColor: AppTheme.outlineVariant
        Accessible.role: Accessible.Chart
        Accessible.name: summary
        TapHandler { onTapped: (point) => chart.selectAt(point.position.x) }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: chart.pointCount > 0
        PlainLabel { text: chart.firstLabel; font.pixelSize: 11; color: AppTheme.onSurfaceVariant }
        Item { Layout.fillWidth: true }
        PlainLabel { text: chart.lastLabel; font.pixelSize: 11; color: AppTheme.onSurfaceVariant }
    }
    PlainLabel {
        objectName: "trendReceived"
        visible: text !== ""
        text: chart.receivedText
        font.pixelSize: 12
        color: AppTheme.onSurfaceVariant
    }
    PlainLabel {
        objectName: "trendSelected"
        visible: text !== ""
        text: chart.selectedText
        color: AppTheme.onSurface
    }
}
