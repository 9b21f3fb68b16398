import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vudar.Widgets

// Draws the current bar of a snack bar queue, floating at the bottom of the frame. A swipe
// sideways dismisses it; the action button runs the bar's action and closes it.
Item {
    id: host
    objectName: "snackBarHost"

    property SnackBars snackBars
    // Extra room at the bottom (a navigation bar, say) that the bar stays above.
    property real bottomInset: 0

    readonly property bool showing: snackBars !== null && snackBars.showing

    // The last bar's text stays while it fades out.
    property string shownText
    property string shownAction

    Connections {
        target: host.snackBars
        function onCurrentChanged() { host.refresh() }
    }
    onSnackBarsChanged: refresh()

    function refresh() {
        if (!showing) {
            exit.restart()
            return
        }
        shownText = snackBars.text
        shownAction = snackBars.actionLabel
        bar.x = (width - bar.width) / 2
        enter.restart()
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: opacity > 0
        opacity: 0
        width: Math.min(host.width - 32, 600)
        height: Math.max(48, row.implicitHeight + 12)
        x: (host.width - width) / 2
        y: host.height - height - 16 - host.bottomInset
        radius: 4
        color: AppTheme.inverseSurface

        Accessible.role: Accessible.AlertMessage
        Accessible.name: host.shownText

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 16 - 8
            spacing: 8

            PlainLabel {
                objectName: "snackBarText"
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - (action.visible ? action.width + row.spacing : 8)
                text: host.shownText
                color: AppTheme.onInverseSurface
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                topPadding: 8
                bottomPadding: 8
            }

            PlainButton {
                id: action
                objectName: "snackBarAction"
                font.capitalization: Font.MixedCase
                anchors.verticalCenter: parent.verticalCenter
                visible: host.shownAction !== ""
                text: host.shownAction
                flat: true
                Material.foreground: AppTheme.inversePrimary
                onClicked: if (host.snackBars) host.snackBars.triggerAction()
            }
        }

        DragHandler {
            id: swipe
            target: bar
            yAxis.enabled: false
            enabled: host.showing
            onActiveChanged: {
                if (active)
                    return
                if (Math.abs(bar.x - (host.width - bar.width) / 2) > bar.width / 3)
                    host.snackBars.dismiss()
                else
                    bar.x = Qt.binding(() => (host.width - bar.width) / 2)
            }
        }
    }

    ParallelAnimation {
        id: enter
        NumberAnimation { target: bar; property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { target: bar; property: "scale"; from: 0.9; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }

    NumberAnimation {
        id: exit
        target: bar
        property: "opacity"
        to: 0
        duration: 150
    }
}
