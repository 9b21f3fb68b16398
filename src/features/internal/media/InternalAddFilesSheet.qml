import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// Where the composer's next files come from; closes with the source's key.
Item {
    id: sheet
    objectName: "internalAddFiles"
    property bool voiceAllowed: true
    implicitHeight: column.implicitHeight + 16

    component Source: InternalSheetRow {
        property string key
        objectName: "source:" + key
        onClicked: Route.pop(key)
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        Source { key: "camera"; text: "Chụp ảnh"; iconName: "photo_camera" }
        Source { key: "photos"; text: "Chọn ảnh từ thư viện"; iconName: "photo_library" }
        Source { key: "record"; text: "Quay video"; iconName: "videocam" }
        Source { key: "video"; text: "Chọn video"; iconName: "video_library" }
        Source { key: "voice"; text: "Ghi âm"; iconName: "mic"; enabled: sheet.voiceAllowed }
        Source { key: "file"; text: "Chọn tệp hoặc âm thanh"; iconName: "attach_file" }
    }
}
