import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The filters, then the consultants by verified conversions with their place.
ColumnLayout {
    id: root
    required property KpiRewardView view
    signal rowOpened(int row)
    spacing: 8

    KpiRewardFilters { Layout.fillWidth: true; view: root.view }
    Label {
        objectName: "kpiRankingEmpty"
        visible: root.view.rankingEmpty
        Layout.fillWidth: true
        text: "Chưa có số liệu chuyển đổi trong kỳ đã chọn."
        wrapMode: Text.Wrap
        color: AppTheme.onSurfaceVariant
    }
    ListView {
        objectName: "kpiRanking"
        Layout.fillWidth: true
        Layout.preferredHeight: contentHeight
        interactive: false
        reuseItems: true
        model: root.view.ranking
        delegate: ItemDelegate {
            id: line
            required property int index
            required property string title
            required property string subtitle
            required property string badge
            width: ListView.view?.width ?? 0
            height: 64
            Accessible.name: title
            onClicked: root.rowOpened(index)
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: 16
                    color: AppTheme.primaryContainer
                    PlainLabel { anchors.centerIn: parent; text: line.badge; font.bold: true; color: AppTheme.onPrimaryContainer }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel { Layout.fillWidth: true; text: line.title; elide: Text.ElideRight; font.bold: true; color: AppTheme.onSurface }
                    PlainLabel { Layout.fillWidth: true; text: line.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                }
                AppIcon { visible: root.view.compact; iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
            }
        }
    }
}
