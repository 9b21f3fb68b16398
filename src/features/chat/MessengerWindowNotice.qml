import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The Messenger reply window's band under the context row.
Rectangle {
    id: notice
    objectName: "messengerNotice"
    property string state_: ""
    property string text: ""

    implicitHeight: row.implicitHeight + 14
    color: state_ === "expired" ? AppTheme.errorContainer
         : state_ === "expiring" ? AppTheme.tertiaryContainer
         : state_ === "open" ? Qt.darker(AppTheme.surface, AppTheme.dark ? 0.85 : 1.03)
         : Qt.darker(AppTheme.surface, AppTheme.dark ? 0.75 : 1.07)
    readonly property color foreground: state_ === "expired" ? AppTheme.onErrorContainer
                                      : state_ === "expiring" ? AppTheme.onTertiaryContainer
                                      : AppTheme.onSurfaceVariant

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
        PlainLabel {
            text: notice.state_ === "unknown" ? "ⓘ" : "⏱"
            color: notice.foreground
            font.pixelSize: 17
            font.strikeout: notice.state_ === "expired"
        }
        PlainLabel {
            objectName: "messengerNoticeText"
            Layout.fillWidth: true
            text: notice.text
            color: notice.foreground
            font.pixelSize: 12
            font.weight: FontWeights.medium
            wrapMode: Text.Wrap
        }
    }
}
