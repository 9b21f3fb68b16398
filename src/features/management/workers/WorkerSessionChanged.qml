import QtQuick
import Vudar.Widgets

// A worker page whose session left its scope: nothing more is loaded or opened.
EmptyPanel {
    objectName: "workerSessionChanged"
    icon: "lock"
    message: "Phiên đăng nhập đã thay đổi."
}
