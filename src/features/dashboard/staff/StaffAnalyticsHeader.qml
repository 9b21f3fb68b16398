import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The report's title, its server-side filters, the summary chips and the local search and sort.
ColumnLayout {
    id: header
    required property StaffAnalyticsState staff
    spacing: 12

    PlainLabel {
        objectName: "staffAnalyticsTitle"
        Layout.topMargin: 12
        Layout.leftMargin: 12
        text: header.staff.title
        font.pixelSize: 18
        font.bold: true
        color: AppTheme.onSurface
    }

    DashboardCard {
        id: filterCard
        objectName: "staffAnalyticsFilters"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        readonly property real inner: width - leftPadding - rightPadding
        readonly property real fieldWidth: inner >= 720 ? (inner - 20) / 3 : inner

        Flow {
            Layout.fillWidth: true
            spacing: 10
            PlainComboBox {
                objectName: "staffChannelFilter"
                width: filterCard.fieldWidth
                model: header.staff.channels
                textRole: "label"
                valueRole: "value"
                currentIndex: Math.max(0, header.staff.channels.indexOfValue(header.staff.channel))
                Accessible.name: "Fanpage"
                onActivated: index => header.staff.chooseChannel(currentValue)
            }
            PlainComboBox {
                objectName: "staffSourceFilter"
                width: filterCard.fieldWidth
                model: header.staff.sources
                textRole: "label"
                valueRole: "value"
                currentIndex: Math.max(0, header.staff.sources.indexOfValue(header.staff.source))
                Accessible.name: "Nguồn Lead"
                onActivated: index => header.staff.chooseSource(currentValue)
            }
            PlainComboBox {
                objectName: "staffUserFilter"
                width: filterCard.fieldWidth
                model: header.staff.users
                textRole: "label"
                valueRole: "value"
                currentIndex: Math.max(0, header.staff.users.indexOfValue(header.staff.user))
                Accessible.name: "Nhân viên"
                onActivated: index => header.staff.chooseUser(currentValue)
            }
            Button {
                objectName: "staffClearFilters"
                flat: true
                enabled: header.staff.filtered
                text: "Xóa bộ lọc"
                icon.source: AppIcons.source("filter")
                Accessible.name: text
                onClicked: header.staff.clearFilters()
            }
        }
    }

    GridView {
        id: chips
        objectName: "staffSummaryChips"
        readonly property int columns: width >= 720 ? 4 : (width >= 460 ? 3 : 2)
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 2
        Layout.preferredHeight: Math.ceil(count / columns) * cellHeight
        interactive: false
        cellWidth: width / columns
        cellHeight: 138
        model: header.staff.summary
        delegate: Pane {
            id: chip
            required property string label
            required property string value
            width: GridView.view.cellWidth - 10
            height: GridView.view.cellHeight - 10
            padding: 12
            background: Rectangle {
                color: AppTheme.cardColor
                radius: AppTheme.cardRadius
                border.width: AppTheme.cardBorderWidth
                border.color: AppTheme.cardBorder
            }
            ColumnLayout {
                anchors.fill: parent
                spacing: 4
                AppIcon { iconName: "dashboard"; size: 20; color: AppTheme.primary }
                PlainLabel {
                    Layout.fillWidth: true
                    text: chip.value
                    font.pixelSize: 20
                    font.bold: true
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: AppTheme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: chip.label
                    elide: Text.ElideRight
                    color: AppTheme.onSurfaceVariant
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 4
        columns: width >= 520 ? 2 : 1
        columnSpacing: 10
        TextField {
            objectName: "staffSearch"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            placeholderText: "Tìm nhân viên hoặc vai trò"
            Accessible.name: placeholderText
            text: header.staff.search
            onTextEdited: header.staff.search = text
        }
        PlainComboBox {
            objectName: "staffSort"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            model: header.staff.sortLabels
            currentIndex: header.staff.sortIndex
            Accessible.name: "Sắp xếp"
            displayText: "Sắp xếp: " + currentText
            onActivated: index => header.staff.chooseSort(index)
        }
    }
}
