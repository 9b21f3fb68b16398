import QtQuick

// A Loader whose item comes from its own file, named by URL: the document that holds it loads
// none of that file's code (nor the modules it imports) until the item is first wanted. The item
// keeps what it was given when it is made again.
Loader {
    required property url page
    // The item's initial properties: objects that outlive the loader.
    required property var pageProperties

    function load() {
        if (active && source.toString() === "")
            setSource(page, pageProperties)
    }
    onActiveChanged: load()
    Component.onCompleted: load()
}
