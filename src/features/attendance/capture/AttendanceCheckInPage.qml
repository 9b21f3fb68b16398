import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Attendance

// "Chấm vào / Chấm ra" on this edition: a notice that points to the phone, or why capture is not
// open; it asks nothing of a camera, the location or the ERP, and closes without a result.
Page {
    id: page
    objectName: "attendanceCheckInPage"

    required property AttendanceScreenState screen

    Keys.onEscapePressed: Route.pop()

    header: AppBar {
        title: "Chấm công trực tiếp"
        backObjectName: "attendanceCheckInBack"
    }

    EmptyPanel {
        objectName: "attendanceCheckInNotice"
        anchors.fill: parent
        icon: page.screen.capturePageMode === AttendanceScreenState.CaptureNotice ? "smartphone" : "lock"
        message: page.screen.capturePageMode === AttendanceScreenState.CaptureNotice
                 ? "Dùng ứng dụng DEZUR UVODE trên điện thoại để xác minh ảnh và GPS khi chấm công."
                 : page.screen.capturePageMode === AttendanceScreenState.CaptureRefused
                   ? "Chưa xác nhận được quyền chấm công. Hãy quay lại và tải lại."
                   : "Tài khoản hoặc vai trò đã thay đổi. Hãy mở lại Chấm công."
    }
}
