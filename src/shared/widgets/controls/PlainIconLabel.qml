import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Vudar.Widgets

// A control's icon and text where the style would draw an IconLabel, whose text reads markup:
// the text goes through PlainLabel. Give it the control's icon, text, font, display and colour.
Item {
    id: root
    property var icon
    property string text
    property font font
    property color color
    property int display: AbstractButton.TextBesideIcon
    property int alignment: Qt.AlignCenter
    property real spacing: 0
    property bool mirrored: false
    property int elide: Text.ElideRight
    property real leftPadding: 0
    property real rightPadding: 0

    readonly property bool hasIcon: display !== AbstractButton.TextOnly && !!icon
                                    && (icon.source.toString() !== "" || icon.name !== "")
    readonly property bool hasText: display !== AbstractButton.IconOnly && text.length > 0

    implicitWidth: leftPadding + row.implicitWidth + rightPadding
    implicitHeight: row.implicitHeight

    GridLayout {
        id: row
        flow: root.display === AbstractButton.TextUnderIcon ? GridLayout.TopToBottom : GridLayout.LeftToRight
        layoutDirection: root.mirrored ? Qt.RightToLeft : Qt.LeftToRight
        columnSpacing: root.spacing
        rowSpacing: root.spacing
        readonly property real room: Math.max(0, root.width - root.leftPadding - root.rightPadding)
        width: Math.min(implicitWidth, room)
        height: Math.min(implicitHeight, root.height)
        anchors.verticalCenter: parent.verticalCenter
        x: root.leftPadding + ((root.alignment & Qt.AlignLeft) ? 0 : (root.alignment & Qt.AlignRight) ? room - width : (room - width) / 2)

        IconImage {
            visible: root.hasIcon
            Layout.alignment: Qt.AlignCenter
            name: root.icon ? root.icon.name : ""
            source: root.icon ? root.icon.source : ""
            sourceSize.width: root.icon ? root.icon.width : 0
            sourceSize.height: root.icon ? root.icon.height : 0
            color: root.icon ? root.icon.color : "transparent"
            cache: root.icon ? root.icon.cache : true
        }
        PlainLabel {
            visible: root.hasText
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.text
            font: root.font
            color: root.color
            elide: root.elide
            horizontalAlignment: (root.alignment & Qt.AlignLeft) ? Text.AlignLeft : Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
