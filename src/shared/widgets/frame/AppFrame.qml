import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vudar.Widgets

// The application frame of both the start-up host and the root view: the title, the light or
// dark theme that the system's brightness chooses (colours blend over themeAnimationDuration),
// the English (US) locale, the navigator with its home page, the snack bars and the layer
// that sheets and dialogs open in.
Page {
    id: frame
    objectName: "appFrame"

    title: "DEZUR UVODE"
    // A Component or a url; replacing it (or homeKey) swaps the home page in place.
    property var homePage
    property var homeProperties: ({})
    property var homeKey
    property Navigator navigator: Navigator {}
    property SnackBars snackBars: SnackBars {}
    property int themeAnimationDuration: 200

    readonly property alias navigatorHost: host
    readonly property alias snackBarHost: bars
    readonly property alias overlayLayer: overlays
    readonly property Item homeItem: host.homeItem
    readonly property Item currentPage: host.currentPage
    readonly property bool dark: AppTheme.dark

    function showSnackBar(text, durationMs, actionLabel, onAction) {
        return snackBars.showText(text, durationMs === undefined ? 4000 : durationMs,
                                  actionLabel || "", onAction)
    }

    // What a state object below the frame finds with Navigator::of and SnackBars::of.
    HostLink.navigator: navigator
    HostLink.snackBars: snackBars

    locale: Qt.locale("en_US")
    // Every control below keeps its text's case; the style would upper-case buttons.
    font.capitalization: Font.MixedCase
    padding: 0
    focus: true

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.pageBackground
    Material.foreground: AppTheme.onSurface

    background: Rectangle { color: AppTheme.pageBackground }

    Binding {
        target: AppTheme
        property: "animationDuration"
        value: frame.themeAnimationDuration
    }
    Binding {
        target: frame.Window.window
        when: frame.Window.window !== null
        property: "title"
        value: frame.title
    }
    Binding {
        target: frame.Window.window
        when: frame.Window.window !== null
        property: "color"
        value: AppTheme.pageBackground
    }

    NavigatorHost {
        id: host
        anchors.fill: parent
        navigator: frame.navigator
        homePage: frame.homePage
        homeProperties: frame.homeProperties
        homeKey: frame.homeKey
        overlayParent: overlays
    }

    SnackBarHost {
        id: bars
        anchors.fill: parent
        // Above sheets and dialogs: an outcome reported while one is open is seen at once.
        z: 3
        snackBars: frame.snackBars
        // A page with something at its bottom (a composer, a bottom bar) keeps the bar above it.
        bottomInset: frame.currentPage && typeof frame.currentPage.snackBarInset === "number"
                     ? frame.currentPage.snackBarInset : 0
    }

    Item {
        id: overlays
        objectName: "overlayLayer"
        anchors.fill: parent
        z: 2
    }
}
