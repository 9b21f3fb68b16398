import QtQuick
import Vudar.Widgets

// A person's picture in a circle, or their initials while there is none: no usable address, not
// loaded yet, or failed. Only https addresses on port 443 without user information are fetched.
Item {
    id: avatar
    objectName: "remoteAvatar"

    // A text, or null for none.
    property var avatarUrl: null
    property string name
    property real radius: 20

    readonly property url pictureSource: Panels.avatarSource(avatarUrl)
    readonly property bool showingPicture: picture.status === Image.Ready

    implicitWidth: 2 * radius
    implicitHeight: 2 * radius

    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        color: AppTheme.primaryContainer
    }

    PlainLabel {
        objectName: "avatarInitials"
        anchors.centerIn: parent
        visible: !avatar.showingPicture
        text: Panels.initials(avatar.name)
        font.weight: FontWeights.extraBold
        font.pixelSize: Math.max(8, avatar.radius * (text.length > 1 ? 0.72 : 0.9))
        color: AppTheme.onPrimaryContainer
    }

    Image {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        visible: false
        source: avatar.pictureSource
        // Decoded no larger than the circle; Qt multiplies by the screen's pixel ratio.
        sourceSize.width: Math.ceil(2 * avatar.radius)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        Accessible.ignored: true
    }

    // Made only while there is a picture to show: most rows of a long list show initials.
    Loader {
        anchors.fill: parent
        active: avatar.showingPicture
        source: "AvatarPictureMask.qml"
        onLoaded: {
            item.source = picture
            item.maskSource = circle
        }
    }
}
