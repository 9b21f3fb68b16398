import QtQuick
import Qt5Compat.GraphicalEffects

// The round cut of an avatar's picture. A file of its own, loaded by the avatar only once it has a
// picture: the effect type and its shaders then cost nothing in lists that show initials.
OpacityMask {
    objectName: "avatarPictureMask"
    Accessible.ignored: true
}
