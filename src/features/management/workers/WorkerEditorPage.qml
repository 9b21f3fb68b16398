import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Thêm lao động" or "Chỉnh sửa hồ sơ": the worker form as the ERP hands it out.
Page {
    id: page
    objectName: "workerEditorPage"
    required property ContainerHandle container
    required property var session
    required property var workerId
    readonly property alias editorState: editor

    ManagementWorkerEditorState {
        id: editor
        container: page.container
        session: page.session
        workerId: page.workerId
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: editor.title
        titleObjectName: "workerEditorTitle"
    }

    WorkerSessionChanged {
        anchors.fill: parent
        visible: editor.body === ManagementWorkerEditorState.SessionChanged
    }
    ManagementLoading {
        anchors.fill: parent
        visible: editor.body === ManagementWorkerEditorState.Loading
    }
    WorkerLoadError {
        anchors.fill: parent
        visible: editor.body === ManagementWorkerEditorState.Failed
        locked: editor.locked
        error: editor.error
        retry: () => editor.reload()
    }
    EmptyPanel {
        objectName: "workerEditorRefused"
        anchors.fill: parent
        visible: editor.body === ManagementWorkerEditorState.Refused
        icon: "lock"
        message: "Bạn chưa có quyền lưu hồ sơ này."
    }
    Loader {
        anchors.fill: parent
        active: editor.body === ManagementWorkerEditorState.Form && editor.form !== null
        sourceComponent: QuickWorkerForm { form: editor.form }
    }
}
