import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A titled list of choices; a tap closes the sheet with the row's value.
Item {
    id: root
    objectName: "choiceSheet"
    required property string title
    required property ChoiceListModel choices
    property string icon: ""

    implicitWidth: 480
    implicitHeight: heading.implicitHeight + list.contentHeight + 24

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 4
        PlainLabel {
            id: heading
            Layout.leftMargin: 8
            text: root.title
            font.bold: true
            font.pixelSize: 17
            color: AppTheme.onSurface
        }
        ListView {
            id: list
            objectName: "choiceList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            interactive: contentHeight > height
            model: root.choices
            delegate: ItemDelegate {
                id: row
                required property string value
                required property string label
                required property bool chosen
                required property color dotColor
                required property bool hasColor
                objectName: "choice_" + value
                width: ListView.view.width
                Accessible.name: label
                onClicked: root.Route.pop(value)
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        visible: row.hasColor
                        width: 12; height: 12; radius: 6
                        color: row.dotColor
                    }
                    AppIcon { visible: !row.hasColor && root.icon !== ""; iconName: root.icon; size: 20; color: AppTheme.onSurfaceVariant }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.label
                        elide: Text.ElideRight
                        color: AppTheme.onSurface
                    }
                    AppIcon { visible: row.chosen; iconName: "check"; size: 20; color: AppTheme.primary }
                }
            }
        }
    }
}
