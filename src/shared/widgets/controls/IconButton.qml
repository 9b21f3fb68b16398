import QtQuick
import QtQuick.Controls

// A tool button that shows only its icon, at the touch size. Its size never follows the icon: an
// icon that arrives after the first layout would otherwise resize it inside the layout that
// placed it, which compiled QML reports as a binding loop.
ToolButton {
    implicitWidth: 48
    implicitHeight: 48
}
