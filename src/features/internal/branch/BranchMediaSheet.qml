import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// Where a branch room's one attachment comes from; closes with the source's key.
Item {
    id: sheet
    objectName: "branchMediaSheet"
    implicitHeight: column.implicitHeight + 16

    component Source: InternalSheetRow {
        property string key
        objectName: "branchSource:" + key
        onClicked: Route.pop(key)
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        Source { key: "camera"; text: "Chụp ảnh"; iconName: "photo_camera" }
        Source { key: "photo"; text: "Ảnh từ thư viện"; iconName: "photo_library" }
        Source { key: "record"; text: "Quay video"; iconName: "videocam" }
        Source { key: "video"; text: "Video từ thư viện"; iconName: "video_library" }
        Source { key: "voice"; text: "Ghi âm"; iconName: "mic" }
        Source { key: "file"; text: "Chọn tệp"; iconName: "attach_file" }
    }
}
