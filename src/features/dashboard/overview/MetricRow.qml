import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

RowLayout {
    property string label
    property string value
    Layout.fillWidth: true
    PlainLabel { Layout.fillWidth: true; text: parent.label; color: AppTheme.onSurfaceVariant; elide: Text.ElideRight }
    PlainLabel { text: parent.value; font.bold: true; color: AppTheme.onSurface }
}
