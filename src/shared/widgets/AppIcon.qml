import QtQuick
import QtQuick.Controls.impl
import Vudar.Widgets

// One of the application's icons, tinted. Decorative: the control that carries it is named.
IconImage {
    property string iconName
    property real size: 24

    source: AppIcons.source(iconName)
    sourceSize: Qt.size(size, size)
    color: AppTheme.onSurface
    Accessible.ignored: true
}
