import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Vudar.Widgets

// One of the application's icons, tinted. Decorative: the control that carries it is named.
IconImage {
    property string iconName
    property real size: 24

    source: AppIcons.source(iconName)
    sourceSize: Qt.size(size, size)
    // Sized before the picture is decoded, so layouts do not jump when it arrives.
    width: size
    height: size
    Layout.preferredWidth: size
    Layout.preferredHeight: size
    color: AppTheme.onSurface
    Accessible.ignored: true
}
