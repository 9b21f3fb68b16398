import QtQuick
import QtQuick.Controls

// The application frame shared by the start-up host and the root view.
Page {
    id: frame
}
