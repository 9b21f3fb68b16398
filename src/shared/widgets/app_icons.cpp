/*
 * Holds the app's icons as SVG fragments and serves them by name, as a document or as a data URL.
 * Both forms start from one table: svg() wraps the fragment it finds there in an svg element, and
 * source() encodes that document for use as an image URL. An unknown name gives an empty result at
 * each stage instead of an error. An entry in the table is therefore all a new icon needs.
 */
#include "shared/widgets/app_icons.h"

#include <QDebug>
#include <QHash>

namespace vudar::widgets {

namespace {

// Strokes share one style so the set looks drawn by one hand.
#define STROKE "fill=\"none\" stroke=\"#000\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\""

const QHash<QString, QByteArray> &shapes()
{
    // Built on the first call and constant afterwards. Filled variants are separate entries, not
    // derived from the outlined ones: "grid_filled" exists, but "menu_filled" does not and would
    // be treated as unknown.
    static const QHash<QString, QByteArray> table{
        {QStringLiteral("lock"),
         "<rect x=\"5\" y=\"10\" width=\"14\" height=\"11\" rx=\"2\"/>"
         "<path d=\"M8 10V7a4 4 0 0 1 8 0v3\" " STROKE "/>"},
        {QStringLiteral("cloud_off"),
         "<path d=\"M7 19h10.5a4 4 0 0 0 .6-7.95A6.5 6.5 0 0 0 6 9.6 4.75 4.75 0 0 0 7 19z\" " STROKE "/>"
         "<path d=\"M3.5 3.5l17 17\" " STROKE "/>"},
        {QStringLiteral("refresh"),
         "<path d=\"M19.5 12a7.5 7.5 0 1 1-2.2-5.3\" " STROKE "/>"
         "<path d=\"M20.5 3.5v6.5H14z\"/>"},
        {QStringLiteral("mic"),
         "<rect x=\"9\" y=\"2.5\" width=\"6\" height=\"11.5\" rx=\"3\"/>"
         "<path d=\"M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M8.5 21h7\" " STROKE "/>"},
        {QStringLiteral("stop"), "<rect x=\"6\" y=\"6\" width=\"12\" height=\"12\" rx=\"1.5\"/>"},
        {QStringLiteral("play"),
         "<path d=\"M8 5.5v13a.8.8 0 0 0 1.2.7l10.2-6.5a.8.8 0 0 0 0-1.4L9.2 4.8A.8.8 0 0 0 8 5.5z\"/>"},
        {QStringLiteral("check"), "<path d=\"M4.5 12.5l5 5L19.5 7\" " STROKE "/>"},
        {QStringLiteral("graphic_eq"),
         "<rect x=\"3\" y=\"10\" width=\"2\" height=\"4\" rx=\"1\"/><rect x=\"7\" y=\"6\" width=\"2\" height=\"12\" rx=\"1\"/>"
         "<rect x=\"11\" y=\"3\" width=\"2\" height=\"18\" rx=\"1\"/><rect x=\"15\" y=\"7\" width=\"2\" height=\"10\" rx=\"1\"/>"
         "<rect x=\"19\" y=\"10\" width=\"2\" height=\"4\" rx=\"1\"/>"},
        {QStringLiteral("inbox"),
         "<path d=\"M5.5 4h13l2.5 9v6a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-6z\" " STROKE "/>"
         "<path d=\"M3 13h5l1.5 2.5h5L16 13h5\" " STROKE "/>"},
        // The shell's destinations, outlined and filled (selected), and its app-bar actions.
        {QStringLiteral("dashboard"),
         "<rect x=\"3.5\" y=\"3.5\" width=\"7\" height=\"9\" rx=\"1.5\" " STROKE "/><rect x=\"13.5\" y=\"3.5\" width=\"7\" height=\"5\" rx=\"1.5\" " STROKE "/>"
         "<rect x=\"13.5\" y=\"11.5\" width=\"7\" height=\"9\" rx=\"1.5\" " STROKE "/><rect x=\"3.5\" y=\"15.5\" width=\"7\" height=\"5\" rx=\"1.5\" " STROKE "/>"},
        {QStringLiteral("dashboard_filled"),
         "<rect x=\"3\" y=\"3\" width=\"8\" height=\"10\" rx=\"1.5\"/><rect x=\"13\" y=\"3\" width=\"8\" height=\"6\" rx=\"1.5\"/>"
         "<rect x=\"13\" y=\"11\" width=\"8\" height=\"10\" rx=\"1.5\"/><rect x=\"3\" y=\"15\" width=\"8\" height=\"6\" rx=\"1.5\"/>"},
        {QStringLiteral("forum"),
         "<path d=\"M3.5 4.5h11a1 1 0 0 1 1 1v7a1 1 0 0 1-1 1H8l-4.5 3.5z\" " STROKE "/>"
         "<path d=\"M18.5 8.5h1a1 1 0 0 1 1 1V20l-3.5-3H9.5a1 1 0 0 1-1-1v-.5\" " STROKE "/>"},
        {QStringLiteral("forum_filled"),
         "<path d=\"M3 5a1.5 1.5 0 0 1 1.5-1.5h10A1.5 1.5 0 0 1 16 5v7.5a1.5 1.5 0 0 1-1.5 1.5H8l-5 4z\"/>"
         "<path d=\"M18 8h1.5A1.5 1.5 0 0 1 21 9.5V21l-4-3.5H9.5A1.5 1.5 0 0 1 8 16v-.5h7.5a2.5 2.5 0 0 0 2.5-2.5z\"/>"},
        {QStringLiteral("groups"),
         "<circle cx=\"9\" cy=\"8\" r=\"3.5\" " STROKE "/><path d=\"M2.5 20a6.5 6.5 0 0 1 13 0\" " STROKE "/>"
         "<path d=\"M15.5 4.8a3.5 3.5 0 0 1 0 6.4M18 14.5a6.5 6.5 0 0 1 3.5 5.5\" " STROKE "/>"},
        {QStringLiteral("groups_filled"),
         "<circle cx=\"9\" cy=\"8\" r=\"4\"/><path d=\"M2 21a7 7 0 0 1 14 0z\"/>"
         "<path d=\"M15.5 4.8a3.5 3.5 0 0 1 0 6.4M18 14.5a6.5 6.5 0 0 1 3.5 5.5\" " STROKE "/>"},
        {QStringLiteral("schedule"),
         "<circle cx=\"12\" cy=\"12\" r=\"8.5\" " STROKE "/><path d=\"M12 7.5V12l3 2\" " STROKE "/>"},
        {QStringLiteral("schedule_filled"),
         "<circle cx=\"12\" cy=\"12\" r=\"9.5\"/><path d=\"M12 7.5V12l3 2\" fill=\"none\" stroke=\"#fff\" stroke-width=\"2\" stroke-linecap=\"round\"/>"},
        {QStringLiteral("grid"),
         "<rect x=\"3.5\" y=\"3.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/><rect x=\"13.5\" y=\"3.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/>"
         "<rect x=\"3.5\" y=\"13.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/><rect x=\"13.5\" y=\"13.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/>"},
        {QStringLiteral("grid_filled"),
         "<rect x=\"3\" y=\"3\" width=\"8\" height=\"8\" rx=\"1.5\"/><rect x=\"13\" y=\"3\" width=\"8\" height=\"8\" rx=\"1.5\"/>"
         "<rect x=\"3\" y=\"13\" width=\"8\" height=\"8\" rx=\"1.5\"/><rect x=\"13\" y=\"13\" width=\"8\" height=\"8\" rx=\"1.5\"/>"},
        {QStringLiteral("notifications"),
         "<path d=\"M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z\" " STROKE "/><path d=\"M10 21h4\" " STROKE "/>"},
        {QStringLiteral("menu"), "<path d=\"M4 6.5h16M4 12h16M4 17.5h16\" " STROKE "/>"},
        {QStringLiteral("menu_open"), "<path d=\"M4 6.5h11M4 12h8M4 17.5h11M20 8.5L16.5 12l3.5 3.5\" " STROKE "/>"},
        {QStringLiteral("system_update"),
         "<rect x=\"6\" y=\"2.5\" width=\"12\" height=\"19\" rx=\"2\" " STROKE "/><path d=\"M12 7v7M9 11l3 3 3-3\" " STROKE "/>"},
    };
    return table;
}

#undef STROKE

} // namespace

QStringList AppIcons::names()
{
    QStringList list = shapes().keys();
    // A QHash has no defined key order, so sorting is what makes the list the same from run to
    // run.
    list.sort();
    return list;
}

// Names match exactly, including case. A known name never gives an empty result, because the
// wrapper alone has content; source() relies on this to tell a missing icon from a found one.
QByteArray AppIcons::svg(const QString &name)
{
    const auto it = shapes().constFind(name);
    if (it == shapes().constEnd())
        return {};
    // The namespace lets the fragment be read as a standalone SVG document. The viewBox fixes the
    // coordinates of the shapes, so they scale with the image when it is drawn at a size other
    // than 24.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">" + *it + "</svg>";
}

QUrl AppIcons::source(const QString &name) const
{
    const QByteArray image = svg(name);
    if (image.isEmpty()) {
        // An empty name means that no icon is wanted and stays silent; only a name that is not in
        // the table is worth a warning. Both give an empty URL.
        if (!name.isEmpty())
            qWarning() << "AppIcons: no icon named" << name;
        return {};
    }
    // Base64 keeps the markup intact inside a URL. Written raw, the # of a colour such as #000
    // would start the URL's fragment and cut the image off there. The encoded text is plain ASCII,
    // so the Latin-1 conversion loses nothing.
    return QUrl(QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(image.toBase64()));
}

} // namespace vudar::widgets
