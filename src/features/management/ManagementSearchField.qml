import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The search field of the management pages: each change hands over the whole text.
TextField {
    id: field
    objectName: "managementSearch"
    property string hint
    property bool autofocus: false
    // 0: no limit.
    property int limit: 0
    signal searchEdited(string text)

    placeholderText: hint
    maximumLength: limit > 0 ? limit : 32767
    leftPadding: 44
    selectByMouse: true
    inputMethodHints: Qt.ImhNoPredictiveText
    EnterKey.type: Qt.EnterKeySearch
    Accessible.name: hint
    Component.onCompleted: if (autofocus) forceActiveFocus()
    onTextEdited: searchEdited(text)

    AppIcon {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        iconName: "search"
        size: 22
        color: AppTheme.onSurfaceVariant
    }
    background: Rectangle {
        implicitHeight: 48
        radius: 12
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppTheme.primary : AppTheme.outline
    }
}
