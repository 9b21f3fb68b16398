import QtQuick
import QtQuick.Controls

// The label for every text that may come from a server, a push or a link: never read as markup,
// so a name such as "<img src=…>" is shown as typed and fetches nothing.
Label {
    textFormat: Text.PlainText
}
