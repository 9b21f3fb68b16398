import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Shows a navigator: the home page at the bottom of a StackView, the navigator's pages above it,
// its sheets and dialogs in the overlay layer. It follows the navigator's stack and changes it
// only when the user dismisses an overlay.
Item {
    id: host
    objectName: "navigatorHost"

    property Navigator navigator
    HostLink.navigator: navigator
    // The bottom page: a Component or a url. Replacing it (or homeKey) swaps the home page in
    // place; routes above it stay.
    property var homePage
    property var homeProperties: ({})
    property var homeKey
    // Where sheets and dialogs go; the frame gives a layer above everything else.
    property Item overlayParent: ownOverlays

    readonly property alias stackView: stack
    readonly property Item homeItem: home.page
    // The page of the topmost page route (the home page when none is pushed).
    readonly property Item currentPage: stack.currentItem ? stack.currentItem.page : null
    readonly property int overlayCount: d.overlayCount
    readonly property bool overlayOnTop: d.overlayOnTop

    function createRouteItem(source, properties, parent) {
        if (!source) {
            console.warn("NavigatorHost: a route without a url or component")
            return null
        }
        const component = (typeof source === "object" && source.createObject !== undefined)
            ? source : Qt.createComponent(source)
        if (component.status === Component.Error) {
            console.warn("NavigatorHost:", component.errorString())
            return null
        }
        const item = component.createObject(parent, properties || {})
        if (!item)
            console.warn("NavigatorHost: could not create", source)
        return item
    }

    QtObject {
        id: d
        // The items this host made for the navigator's routes, by route id. Pages are kept
        // while their route is on the stack, so removing a lower route leaves the ones above
        // (and their state) untouched.
        property var pages: ({})
        property var overlays: ({})
        property int overlayCount: 0
        property bool overlayOnTop: false
        property bool complete: false

        function entries() {
            const list = []
            if (host.navigator) {
                for (let i = 0; i < host.navigator.depth; ++i)
                    list.push(host.navigator.entry(i))
            }
            return list
        }

        function pageItem(e) {
            let item = pages[e.id]
            if (!item) {
                item = routeItem.createObject(stack, { entry: e })
                pages[e.id] = item
            }
            return item
        }

        function syncPages(entries) {
            const wanted = entries.map(pageItem)
            const live = {}
            entries.forEach(e => live[e.id] = true)
            for (const id in pages) {
                if (!live[id]) {
                    // Popped below; destroyed once the StackView lets go of it.
                    pages[id].released = true
                    delete pages[id]
                }
            }

            let same = 0
            while (same < wanted.length && same + 1 < stack.depth && stack.get(same + 1) === wanted[same])
                ++same
            const toPush = wanted.slice(same)
            if (toPush.length === 0) {
                if (stack.depth - 1 > same)
                    stack.pop(stack.get(same))
                return
            }
            const sameTop = stack.currentItem === toPush[toPush.length - 1]
            if (stack.depth - 1 > same)
                stack.pop(stack.get(same), StackView.Immediate)
            stack.push(toPush, sameTop ? StackView.Immediate : StackView.PushTransition)
        }

        function syncOverlays(entries) {
            let lastPage = -1
            entries.forEach((e, i) => { if (e.kind === Navigator.Page) lastPage = i })
            const live = {}
            let count = 0
            entries.forEach((e, i) => {
                if (e.kind === Navigator.Page)
                    return
                live[e.id] = true
                let o = overlays[e.id]
                if (!o) {
                    o = createOverlay(e)
                    if (!o)
                        return
                    overlays[e.id] = o
                }
                o.z = i
                o.shown = i > lastPage
                ++count
            })
            for (const id in overlays) {
                if (!live[id]) {
                    overlays[id].close()
                    delete overlays[id]
                }
            }
            // A tooltip of the control that opened or closed an overlay would stay over it.
            if (count !== overlayCount && host.ToolTip.toolTip)
                host.ToolTip.toolTip.close()
            overlayCount = count
            const wasOnTop = overlayOnTop
            overlayOnTop = entries.length > 0 && entries[entries.length - 1].kind !== Navigator.Page
            if (overlayOnTop)
                overlays[entries[entries.length - 1].id].forceActiveFocus()
            else if (wasOnTop && stack.currentItem)
                stack.currentItem.forceActiveFocus() // back to the page the overlay was over
        }

        function createOverlay(e) {
            const common = {
                entry: e,
                content: e.component ? e.component : e.url,
                contentProperties: e.properties,
                dismissible: e.options.dismissible !== false
            }
            let o
            if (e.kind === Navigator.BottomSheet) {
                common.heightFraction = e.options.heightFraction || 0
                common.enableDrag = e.options.enableDrag !== false
                common.showDragHandle = e.options.showDragHandle !== false
                o = sheetComponent.createObject(host.overlayParent, common)
            } else {
                o = dialogComponent.createObject(host.overlayParent, common)
            }
            if (!o)
                return null
            const id = e.id
            o.dismissRequested.connect(() => { if (host.navigator) host.navigator.removeRoute(id) })
            o.closed.connect(() => o.destroy())
            return o
        }

        function sync() {
            const all = entries()
            syncPages(all.filter(e => e.kind === Navigator.Page))
            syncOverlays(all)
        }
    }

    Connections {
        target: host.navigator
        function onRowsInserted() { d.sync() }
        function onRowsRemoved() { d.sync() }
        function onModelReset() { d.sync() }
    }
    onNavigatorChanged: if (d.complete) d.sync()

    StackView {
        id: stack
        objectName: "navigatorStack"
        anchors.fill: parent
        initialItem: home
    }
    // Presses that arrive while a page slides in belong to what was under the pointer before:
    // the second click of a double click on the bell must not land on the page it opened.
    MouseArea {
        objectName: "navigatorTransitionGuard"
        anchors.fill: stack
        enabled: stack.busy
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    // The home page holder; it is the home route for Route.* and Navigator::routeOf.
    FocusScope {
        id: home
        objectName: "homeRoute"
        HostLink.navigator: host.navigator
        HostLink.routeId: HostLink.homeRoute
        property Item page: null

        function reload() {
            if (page)
                page.destroy()
            page = host.createRouteItem(host.homePage, host.homeProperties, home)
            if (page) {
                page.anchors.fill = home
                page.focus = true
            }
        }
    }
    // Only once the host is complete, so the home page sees its navigator from the start.
    onHomePageChanged: if (d.complete) home.reload()
    onHomeKeyChanged: if (d.complete) home.reload()
    Component.onCompleted: {
        d.complete = true
        home.reload()
        d.sync()
    }

    Component {
        id: routeItem
        FocusScope {
            property var entry
            HostLink.navigator: host.navigator
            HostLink.routeId: entry.id
            property Item page: null
            property bool released: false
            visible: false
            StackView.onRemoved: if (released) destroy()
            Component.onCompleted: {
                page = host.createRouteItem(entry.component ? entry.component : entry.url, entry.properties, this)
                if (page) {
                    page.anchors.fill = this
                    page.focus = true
                } else {
                    // A page that could not be made leaves no empty route behind.
                    const id = entry.id
                    Qt.callLater(() => { if (host.navigator) host.navigator.removeRoute(id) })
                }
            }
        }
    }

    Component {
        id: sheetComponent
        ModalBottomSheet {
            property var entry
            HostLink.navigator: host.navigator
            HostLink.routeId: entry.id
        }
    }

    Component {
        id: dialogComponent
        DialogLayer {
            property var entry
            HostLink.navigator: host.navigator
            HostLink.routeId: entry.id
        }
    }

    Item {
        id: ownOverlays
        anchors.fill: parent
        z: 1
    }

    // A desktop user leaves a pushed page or an overlay with Escape or the system's Back key.
    Shortcut {
        sequences: ["Esc", StandardKey.Back]
        enabled: host.navigator !== null && host.navigator.canPop
        onActivated: host.navigator.maybePopRoute()
    }
}
