import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Documents

// A record's logo in a 38 × 38 square. The opener keys it by the record's id, fingerprint and
// logo path: a new logo is a new square that loads again.
Item {
    id: square
    objectName: "managementRecordLogo"

    required property ContainerHandle container
    // The opener's session; the signed-in one when none is given.
    property var session: null
    required property var recordId
    required property string logoPath
    property bool legalEntity: false
    readonly property alias logoState: logo

    implicitWidth: 38
    implicitHeight: 38

    RecordLogoState {
        id: logo
        container: square.container
        session: square.session
        recordId: square.recordId
        logoPath: square.logoPath
        legalEntity: square.legalEntity
    }

    AppIcon {
        objectName: "recordLogoPlaceholder"
        anchors.centerIn: parent
        visible: logo.body === RecordLogoState.Placeholder
        iconName: square.legalEntity ? "account_balance" : "apartment"
        color: AppTheme.onSurfaceVariant
    }
    ToolButton {
        objectName: "recordLogoRetry"
        anchors.fill: parent
        visible: logo.body === RecordLogoState.Failed
        padding: 0
        icon.source: AppIcons.source("refresh")
        icon.width: 18
        icon.height: 18
        Accessible.name: "Thử tải lại logo"
        onClicked: logo.retry()
        PlainToolTip { visible: parent.hovered; text: "Thử tải lại logo" }
    }
    BusyIndicator {
        objectName: "recordLogoLoading"
        anchors.centerIn: parent
        width: 16
        height: 16
        padding: 0
        visible: logo.body === RecordLogoState.Loading
        running: visible
    }
    AttachmentImage {
        objectName: "recordLogoImage"
        anchors.fill: parent
        visible: logo.body === RecordLogoState.Image
        image: logo.image
        Accessible.role: Accessible.Graphic
        Accessible.name: logo.imageLabel
    }
}
