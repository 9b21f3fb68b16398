import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

DashboardCard {
    id: card
    property BarListModel bars

    BarList {
        objectName: card.objectName + "Bars"
        visible: card.bars.count > 0
        model: card.bars
    }
    Label {
        Layout.fillWidth: true
        visible: card.bars.count === 0
        horizontalAlignment: Text.AlignHCenter
        text: "Chưa đủ dữ liệu"
        color: AppTheme.onSurfaceVariant
    }
}
