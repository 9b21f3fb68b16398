/*
 * Keeps the application's icons as SVG fragments in one table keyed by name and hands them out in
 * three forms: the sorted list of names, a complete SVG document, and a data URL that carries the
 * document inside itself. A request for a URL goes through svg(), which looks the fragment up and
 * wraps it in a common 24 by 24 root element, and the result is then encoded. The table is built
 * once and is only read afterwards, so the methods share no changing state and can be called in
 * any order. A name that is not in the table comes back as an empty value rather than an error.
 */
#include "shared/widgets/style/app_icons.h"

#include <QDebug>
#include <QHash>

namespace vudar::widgets {

namespace {

// Strokes share one style so the set looks drawn by one hand.
#define STROKE "fill=\"none\" stroke=\"#000\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\""

const QHash<QString, QByteArray> &shapes()
{
    // Built on the first call, and C++ guarantees that this happens once even if several threads
    // arrive together. The rows are inserted in order and a repeated key replaces the earlier
    // value, so the last row for a name is the one in use. "forum" has two rows and is drawn from
    // the one starting at M3.5 4.5; "chevron_right" has three and is drawn from the one with 9.5
    // 6. To change such an icon, edit its last row, because a change to an earlier one has no
    // effect. A new name needs only a new row.
    static const QHash<QString, QByteArray> table{
        {QStringLiteral("person_off"), "<circle cx=\"12\" cy=\"8\" r=\"4\" " STROKE "/><path d=\"M4.5 20.5a7.5 7.5 0 0 1 15 0M3.5 3.5l17 17\" " STROKE "/>"},
        {QStringLiteral("calendar"), "<rect x=\"3.5\" y=\"5\" width=\"17\" height=\"15.5\" rx=\"2\" " STROKE "/><path d=\"M3.5 10h17M8 3v4M16 3v4\" " STROKE "/>"},
        {QStringLiteral("info"), "<circle cx=\"12\" cy=\"12\" r=\"8.5\" " STROKE "/><path d=\"M12 11v5.5M12 7.5v.5\" " STROKE "/>"},
        {QStringLiteral("history"), "<path d=\"M4 12a8 8 0 1 0 2.3-5.6\" " STROKE "/><path d=\"M3.5 4v4h4M12 8v4.5l3 2\" " STROKE "/>"},
        {QStringLiteral("verified"), "<path d=\"M12 3l2.4 1.8 3 .2.9 2.9 2.2 2-1 2.8.6 3-2.6 1.4-1.4 2.6-3-.6L12 21l-2.1-1.9-3 .6-1.4-2.6-2.6-1.4.6-3-1-2.8 2.2-2 .9-2.9 3-.2z\" " STROKE "/><path d=\"M8.5 12l2.5 2.5 4.5-5\" " STROKE "/>"},
        {QStringLiteral("swap"), "<path d=\"M4 8h14M14.5 4.5L18 8l-3.5 3.5M20 16H6M9.5 12.5L6 16l3.5 3.5\" " STROKE "/>"},
        {QStringLiteral("manage_accounts"), "<circle cx=\"10\" cy=\"8\" r=\"4\" " STROKE "/><path d=\"M3 20a7 7 0 0 1 10-6.3\" " STROKE "/><circle cx=\"18\" cy=\"17\" r=\"2.5\" " STROKE "/><path d=\"M18 12.5v2M18 19.5v2M13.5 17h2M20.5 17h2\" " STROKE "/>"},
        {QStringLiteral("star"), "<path d=\"M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8L3.5 9.7l5.9-.8z\"/>"},
        {QStringLiteral("star_border"), "<path d=\"M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8L3.5 9.7l5.9-.8z\" " STROKE "/>"},
        {QStringLiteral("push_pin"), "<path d=\"M9 3.5h6l-1 5 3.5 3.5v1.5h-11V12L10 8.5z\" " STROKE "/><path d=\"M12 13.5V21\" " STROKE "/>"},
        {QStringLiteral("edit"), "<path d=\"M4 20h4L19 9l-4-4L4 16z\" " STROKE "/><path d=\"M13.5 6.5l4 4\" " STROKE "/>"},
        {QStringLiteral("delete"), "<path d=\"M4.5 6.5h15M9.5 6.5V4h5v2.5M6.5 6.5l1 14h9l1-14\" " STROKE "/>"},
        {QStringLiteral("add"), "<path d=\"M12 5v14M5 12h14\" " STROKE "/>"},
        {QStringLiteral("flag"), "<path d=\"M5 21V4M5 4h11l-2 4 2 4H5\" " STROKE "/>"},
        {QStringLiteral("bolt"), "<path d=\"M13.5 3L5.5 13.5h6L10.5 21l8-10.5h-6z\" " STROKE "/>"},
        {QStringLiteral("lock"),
         "<rect x=\"5\" y=\"10\" width=\"14\" height=\"11\" rx=\"2\"/>"
         "<path d=\"M8 10V7a4 4 0 0 1 8 0v3\" " STROKE "/>"},
        {QStringLiteral("lock_clock"),
         "<path d=\"M7 10V7a4 4 0 0 1 8 0v3\" " STROKE "/>"
         "<path d=\"M11 20H6a2 2 0 0 1-2-2v-6a2 2 0 0 1 2-2h8a2 2 0 0 1 2 2v.5\" " STROKE "/>"
         "<circle cx=\"17.5\" cy=\"17.5\" r=\"4.5\" " STROKE "/>"
         "<path d=\"M17.5 15.5v2l1.4 1.2\" " STROKE "/>"},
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
        {QStringLiteral("search"), "<circle cx=\"10.5\" cy=\"10.5\" r=\"6.5\" " STROKE "/><path d=\"M15.5 15.5L21 21\" " STROKE "/>"},
        {QStringLiteral("tune"), "<path d=\"M4 6h9M17 6h3M4 12h3M11 12h9M4 18h11M19 18h1\" " STROKE "/>"
         "<circle cx=\"15\" cy=\"6\" r=\"2\" " STROKE "/><circle cx=\"9\" cy=\"12\" r=\"2\" " STROKE "/>"
         "<circle cx=\"17\" cy=\"18\" r=\"2\" " STROKE "/>"},
        {QStringLiteral("filter"), "<path d=\"M4 5h16l-6 7.5V19l-4 1.5v-8z\" " STROKE "/>"},
        {QStringLiteral("close"), "<path d=\"M6 6l12 12M18 6L6 18\" " STROKE "/>"},
        {QStringLiteral("expand_more"), "<path d=\"M6 9.5l6 6 6-6\" " STROKE "/>"},
        {QStringLiteral("forum"), "<path d=\"M4 4h11a1 1 0 0 1 1 1v7a1 1 0 0 1-1 1H8l-4 3.5z\" " STROKE "/>"
         "<path d=\"M19 8h1a1 1 0 0 1 1 1v11l-3.5-3H10a1 1 0 0 1-1-1v-1\" " STROKE "/>"},
        {QStringLiteral("person"), "<circle cx=\"12\" cy=\"8\" r=\"4\" " STROKE "/><path d=\"M4.5 20.5a7.5 7.5 0 0 1 15 0\" " STROKE "/>"},
        {QStringLiteral("phone"), "<path d=\"M5 3.5h3.5l1.5 4.5-2.2 1.4a11 11 0 0 0 6.8 6.8L16 14l4.5 1.5V19a1.5 1.5 0 0 1-1.6 1.5A16.5 16.5 0 0 1 3.5 5.1 1.5 1.5 0 0 1 5 3.5z\" " STROKE "/>"},
        {QStringLiteral("image"), "<rect x=\"3.5\" y=\"4.5\" width=\"17\" height=\"15\" rx=\"2\" " STROKE "/>"
         "<circle cx=\"9\" cy=\"9.5\" r=\"1.6\"/><path d=\"M4 17l5-5 4 4 2.5-2.5L20 18\" " STROKE "/>"},
        {QStringLiteral("play_circle"), "<circle cx=\"12\" cy=\"12\" r=\"8.5\" " STROKE "/><path d=\"M10 8.5v7l5.5-3.5z\"/>"},
        {QStringLiteral("add_circle"), "<circle cx=\"12\" cy=\"12\" r=\"8.5\" " STROKE "/><path d=\"M12 8v8M8 12h8\" " STROKE "/>"},
        {QStringLiteral("headphones"), "<path d=\"M4 17v-4a8 8 0 0 1 16 0v4\" " STROKE "/>"
         "<rect x=\"3.5\" y=\"14\" width=\"4\" height=\"6\" rx=\"1.5\" " STROKE "/><rect x=\"16.5\" y=\"14\" width=\"4\" height=\"6\" rx=\"1.5\" " STROKE "/>"},
        {QStringLiteral("apartment"), "<path d=\"M4 20.5V4.5h9v16M13 9.5h7v11M2.5 20.5h19\" " STROKE "/>"
         "<path d=\"M7 8h3M7 11.5h3M7 15h3M16 13h1.5M16 16.5h1.5\" " STROKE "/>"},
        {QStringLiteral("account_balance"), "<path d=\"M3 9.5L12 4l9 5.5M4 9.5h16M5.5 10v7M10 10v7M14 10v7M18.5 10v7M3 20h18M4 17.5h16\" " STROKE "/>"},
        {QStringLiteral("settings"), "<circle cx=\"12\" cy=\"12\" r=\"3\" " STROKE "/>"
         "<path d=\"M18.92 10.00L21.46 10.35L21.46 13.65L18.92 14.00L18.30 15.48L19.85 17.52L17.52 19.85L15.48 18.30L14.00 18.92L13.65 21.46L10.35 21.46L10.00 18.92L8.52 18.30L6.48 19.85L4.15 17.52L5.70 15.48L5.08 14.00L2.54 13.65L2.54 10.35L5.08 10.00L5.70 8.52L4.15 6.48L6.48 4.15L8.52 5.70L10.00 5.08L10.35 2.54L13.65 2.54L14.00 5.08L15.48 5.70L17.52 4.15L19.85 6.48L18.30 8.52z\" " STROKE "/>"},
        {QStringLiteral("notifications"),
         "<path d=\"M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z\" " STROKE "/>"
         "<path d=\"M10 20.5a2 2 0 0 0 4 0\" " STROKE "/>"},
        {QStringLiteral("notifications_active"),
         "<path d=\"M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z\"/>"
         "<path d=\"M10 20.5a2 2 0 0 0 4 0M3.5 9a8.5 8.5 0 0 1 2.5-5M20.5 9A8.5 8.5 0 0 0 18 4\" " STROKE "/>"},
        {QStringLiteral("notifications_off"),
         "<path d=\"M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z\" " STROKE "/>"
         "<path d=\"M10 20.5a2 2 0 0 0 4 0M3.5 3.5l17 17\" " STROKE "/>"},
        {QStringLiteral("chat_bubble"),
         "<path d=\"M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v9a1.5 1.5 0 0 1-1.5 1.5H9l-5 4z\" " STROKE "/>"},
        {QStringLiteral("assignment_ind"),
         "<circle cx=\"12\" cy=\"8\" r=\"3.5\" " STROKE "/>"
         "<path d=\"M5 20a7 7 0 0 1 14 0\" " STROKE "/>"},
        {QStringLiteral("person_add"),
         "<circle cx=\"9.5\" cy=\"8\" r=\"3.5\" " STROKE "/>"
         "<path d=\"M3 20a6.5 6.5 0 0 1 13 0M19 8v6M16 11h6\" " STROKE "/>"},
        {QStringLiteral("schedule"),
         "<circle cx=\"12\" cy=\"12\" r=\"8.5\" " STROKE "/>"
         "<path d=\"M12 7.5V12l3 2\" " STROKE "/>"},
        {QStringLiteral("groups"),
         "<circle cx=\"8\" cy=\"9\" r=\"3\" " STROKE "/><circle cx=\"16.5\" cy=\"9\" r=\"2.5\" " STROKE "/>"
         "<path d=\"M2.5 19a5.5 5.5 0 0 1 11 0M14 14.5a4.5 4.5 0 0 1 7.5 3.5\" " STROKE "/>"},
        {QStringLiteral("task_alt"),
         "<path d=\"M20.5 12a8.5 8.5 0 1 1-4.2-7.3\" " STROKE "/>"
         "<path d=\"M8 11.5l3.5 3.5L21 5.5\" " STROKE "/>"},
        {QStringLiteral("done_all"),
         "<path d=\"M2 12.5l5 5L17 7.5M12 17.5l10-10M7.5 12.5l0 0\" " STROKE "/>"},
        {QStringLiteral("chevron_left"), "<path d=\"M14.5 5.5L8 12l6.5 6.5\" " STROKE "/>"},
        {QStringLiteral("chevron_right"), "<path d=\"M9.5 5.5L16 12l-6.5 6.5\" " STROKE "/>"},
        {QStringLiteral("arrow_back"),
         "<path d=\"M20 12H4.5M10.5 5.5L4 12l6.5 6.5\" " STROKE "/>"},
        {QStringLiteral("more_vert"),
         "<circle cx=\"12\" cy=\"5.5\" r=\"1.8\"/><circle cx=\"12\" cy=\"12\" r=\"1.8\"/><circle cx=\"12\" cy=\"18.5\" r=\"1.8\"/>"},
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
         // The hands are cut out of the disc: icons are drawn in one colour, so white hands would vanish.
         "<path fill-rule=\"evenodd\" d=\"M12 2.5a9.5 9.5 0 1 0 0 19a9.5 9.5 0 1 0 0-19zM11 7.5h2v3.96l2.55 1.7-1.1 1.66L11 12.54z\"/>"},
        {QStringLiteral("grid"),
         "<rect x=\"3.5\" y=\"3.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/><rect x=\"13.5\" y=\"3.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/>"
         "<rect x=\"3.5\" y=\"13.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/><rect x=\"13.5\" y=\"13.5\" width=\"7\" height=\"7\" rx=\"1.5\" " STROKE "/>"},
        {QStringLiteral("grid_filled"),
         "<rect x=\"3\" y=\"3\" width=\"8\" height=\"8\" rx=\"1.5\"/><rect x=\"13\" y=\"3\" width=\"8\" height=\"8\" rx=\"1.5\"/>"
         "<rect x=\"3\" y=\"13\" width=\"8\" height=\"8\" rx=\"1.5\"/><rect x=\"13\" y=\"13\" width=\"8\" height=\"8\" rx=\"1.5\"/>"},
        {QStringLiteral("notifications"),
         "<path d=\"M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z\" " STROKE "/><path d=\"M10 21h4\" " STROKE "/>"},
        {QStringLiteral("menu"), "<path d=\"M4 6.5h16M4 12h16M4 17.5h16\" " STROKE "/>"},
        {QStringLiteral("add"), "<path d=\"M12 5v14M5 12h14\" " STROKE "/>"},
        {QStringLiteral("alternate_email"),
         "<circle cx=\"12\" cy=\"12\" r=\"3.5\" " STROKE "/>"
         "<path d=\"M15.5 12v1.5a2.5 2.5 0 0 0 5 0V12a8.5 8.5 0 1 0-3.4 6.8\" " STROKE "/>"},
        {QStringLiteral("send"), "<path d=\"M3.5 20.5l17-8.5-17-8.5 2.5 8.5zM6 12h7\" " STROKE "/>"},
        {QStringLiteral("attach_file"),
         "<path d=\"M16.5 7.5l-7.8 7.8a2 2 0 0 0 2.8 2.8l8-8a4 4 0 0 0-5.7-5.7l-8 8a6 6 0 0 0 8.5 8.5l6.2-6.2\" " STROKE "/>"},
        {QStringLiteral("push_pin"), "<path d=\"M9 3.5h6M10 3.5v6L6.5 13h11L14 9.5v-6M12 13v7.5\" " STROKE "/>"},
        {QStringLiteral("reply"), "<path d=\"M10 5.5L3.5 12l6.5 6.5M3.5 12H14a6.5 6.5 0 0 1 6.5 6.5\" " STROKE "/>"},
        {QStringLiteral("undo"), "<path d=\"M8 5L3.5 9.5 8 14M3.5 9.5h10a6 6 0 0 1 0 12H9\" " STROKE "/>"},
        {QStringLiteral("photo_camera"),
         "<path d=\"M3.5 8.5a2 2 0 0 1 2-2h2.5l1.5-2.5h5l1.5 2.5h2.5a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z\" " STROKE "/>"
         "<circle cx=\"12\" cy=\"13\" r=\"3.5\" " STROKE "/>"},
        {QStringLiteral("photo_library"),
         "<rect x=\"6.5\" y=\"3.5\" width=\"14\" height=\"14\" rx=\"2\" " STROKE "/>"
         "<path d=\"M3.5 7v11.5a2 2 0 0 0 2 2H17M9 15l3.5-4 2.5 3 1.5-2 2 3\" " STROKE "/>"},
        {QStringLiteral("videocam"),
         "<rect x=\"3\" y=\"6.5\" width=\"12.5\" height=\"11\" rx=\"2\" " STROKE "/><path d=\"M15.5 10.5l5-3v9l-5-3\" " STROKE "/>"},
        {QStringLiteral("video_library"),
         "<rect x=\"6.5\" y=\"3.5\" width=\"14\" height=\"14\" rx=\"2\" " STROKE "/>"
         "<path d=\"M3.5 7v11.5a2 2 0 0 0 2 2H17\" " STROKE "/><path d=\"M11.5 7.5v6l4.5-3z\"/>"},
        {QStringLiteral("volume_up"),
         "<path d=\"M4 9.5h3.5L12 5.5v13l-4.5-4H4z\" " STROKE "/><path d=\"M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11\" " STROKE "/>"},
        {QStringLiteral("chevron_right"), "<path d=\"M9.5 5.5L16 12l-6.5 6.5\" " STROKE "/>"},
        {QStringLiteral("event"),
         "<rect x=\"3.5\" y=\"5\" width=\"17\" height=\"15.5\" rx=\"2\" " STROKE "/><path d=\"M3.5 10h17M8 3v4M16 3v4\" " STROKE "/>"},
        {QStringLiteral("add_task"),
         "<path d=\"M20 11.5V18a2.5 2.5 0 0 1-2.5 2.5h-11A2.5 2.5 0 0 1 4 18V7a2.5 2.5 0 0 1 2.5-2.5H13M8 12l3 3 4.5-5M19 3v5M16.5 5.5h5\" " STROKE "/>"},
        {QStringLiteral("menu_open"), "<path d=\"M4 6.5h11M4 12h8M4 17.5h11M20 8.5L16.5 12l3.5 3.5\" " STROKE "/>"},
        {QStringLiteral("system_update"),
         "<rect x=\"6\" y=\"2.5\" width=\"12\" height=\"19\" rx=\"2\" " STROKE "/><path d=\"M12 7v7M9 11l3 3 3-3\" " STROKE "/>"},
        // The account page and the distribution settings.
        {QStringLiteral("devices"),
         "<rect x=\"2.5\" y=\"5\" width=\"13\" height=\"10\" rx=\"1.5\" " STROKE "/><path d=\"M6 19h6\" " STROKE "/>"
         "<rect x=\"16.5\" y=\"8\" width=\"5\" height=\"11\" rx=\"1.2\" " STROKE "/>"},
        {QStringLiteral("smartphone"),
         "<rect x=\"7\" y=\"2.5\" width=\"10\" height=\"19\" rx=\"2\" " STROKE "/><path d=\"M11 18.5h2\" " STROKE "/>"},
        {QStringLiteral("computer"),
         "<rect x=\"3.5\" y=\"4.5\" width=\"17\" height=\"11\" rx=\"1.5\" " STROKE "/><path d=\"M2 19.5h20\" " STROKE "/>"},
        {QStringLiteral("logout"),
         "<path d=\"M14 4.5H6a1.5 1.5 0 0 0-1.5 1.5v12A1.5 1.5 0 0 0 6 19.5h8\" " STROKE "/>"
         "<path d=\"M10 12h10M16.5 8.5L20 12l-3.5 3.5\" " STROKE "/>"},
        {QStringLiteral("phonelink_erase"),
         "<rect x=\"10\" y=\"2.5\" width=\"10\" height=\"19\" rx=\"2\" " STROKE "/><path d=\"M2.5 9l5 5M7.5 9l-5 5\" " STROKE "/>"},
        {QStringLiteral("sensors"),
         "<circle cx=\"12\" cy=\"12\" r=\"2\"/><path d=\"M8 8a5.7 5.7 0 0 0 0 8M16 8a5.7 5.7 0 0 1 0 8\" " STROKE "/>"
         "<path d=\"M5 5a10 10 0 0 0 0 14M19 5a10 10 0 0 1 0 14\" " STROKE "/>"},
        {QStringLiteral("sensors_off"),
         "<circle cx=\"12\" cy=\"12\" r=\"2\"/><path d=\"M8 8a5.7 5.7 0 0 0 0 8M16 8a5.7 5.7 0 0 1 0 8\" " STROKE "/>"
         "<path d=\"M3.5 3.5l17 17\" " STROKE "/>"},
        {QStringLiteral("wifi"),
         "<path d=\"M2.5 9a14 14 0 0 1 19 0M5.5 12.5a9.5 9.5 0 0 1 13 0M8.5 16a5 5 0 0 1 7 0\" " STROKE "/><circle cx=\"12\" cy=\"19.5\" r=\"1.3\"/>"},
        {QStringLiteral("wifi_off"),
         "<path d=\"M5.5 12.5a9.5 9.5 0 0 1 13 0M8.5 16a5 5 0 0 1 7 0\" " STROKE "/><circle cx=\"12\" cy=\"19.5\" r=\"1.3\"/>"
         "<path d=\"M3.5 3.5l17 17\" " STROKE "/>"},
        {QStringLiteral("privacy"),
         "<path d=\"M12 2.5l7.5 3v6c0 4.6-3.2 8.6-7.5 10-4.3-1.4-7.5-5.4-7.5-10v-6z\" " STROKE "/>"
         "<path d=\"M8.5 12l2.5 2.5 4.5-5\" " STROKE "/>"},
        {QStringLiteral("person_remove"),
         "<circle cx=\"10\" cy=\"8\" r=\"4\" " STROKE "/><path d=\"M2.5 20.5a7.5 7.5 0 0 1 13 -5\" " STROKE "/>"
         "<path d=\"M16 18h6\" " STROKE "/>"},
        {QStringLiteral("open_in_new"),
         "<path d=\"M13.5 4.5h6v6M19.5 4.5l-8 8\" " STROKE "/>"
         "<path d=\"M18 14v4.5a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 4 18.5v-11A1.5 1.5 0 0 1 5.5 6H10\" " STROKE "/>"},
        {QStringLiteral("admin"),
         "<path d=\"M12 2.5l7.5 3v6c0 4.6-3.2 8.6-7.5 10-4.3-1.4-7.5-5.4-7.5-10v-6z\" " STROKE "/>"
         "<circle cx=\"12\" cy=\"10\" r=\"2.5\" " STROKE "/><path d=\"M8 16.5a4.5 4.5 0 0 1 8 0\" " STROKE "/>"},
        {QStringLiteral("save"),
         "<path d=\"M4.5 4.5h12l3 3v11a1.5 1.5 0 0 1-1.5 1.5H6a1.5 1.5 0 0 1-1.5-1.5z\" " STROKE "/>"
         "<path d=\"M8 4.5v4.5h7V4.5M8 20v-6h8v6\" " STROKE "/>"},
        {QStringLiteral("history"),
         "<path d=\"M4 12a8 8 0 1 0 2.3-5.7\" " STROKE "/><path d=\"M3.5 3.5v4.5H8\" " STROKE "/>"
         "<path d=\"M12 8v4.5l3 1.8\" " STROKE "/>"},
        // Attendance.
        {QStringLiteral("calendar"), "<rect x=\"3.5\" y=\"5\" width=\"17\" height=\"15.5\" rx=\"2\" " STROKE "/>"
         "<path d=\"M3.5 10h17M8 3v4M16 3v4\" " STROKE "/>"},
        {QStringLiteral("location"), "<path d=\"M12 21s-6.5-6.2-6.5-11a6.5 6.5 0 0 1 13 0c0 4.8-6.5 11-6.5 11z\" " STROKE "/>"
         "<circle cx=\"12\" cy=\"10\" r=\"2.3\" " STROKE "/>"},
        {QStringLiteral("info"), "<circle cx=\"12\" cy=\"12\" r=\"8.5\" " STROKE "/><path d=\"M12 11v5.5\" " STROKE "/>"
         "<circle cx=\"12\" cy=\"7.8\" r=\"1.2\"/>"},
        {QStringLiteral("camera"), "<path d=\"M4 8h3.5L9 5.5h6L16.5 8H20a1 1 0 0 1 1 1v9.5a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z\" " STROKE "/>"
         "<circle cx=\"12\" cy=\"13.5\" r=\"3.5\" " STROKE "/>"},
        {QStringLiteral("add"), "<path d=\"M12 5v14M5 12h14\" " STROKE "/>"},
        {QStringLiteral("chevron_left"), "<path d=\"M14.5 6l-6 6 6 6\" " STROKE "/>"},
        {QStringLiteral("chevron_right"), "<path d=\"M9.5 6l6 6-6 6\" " STROKE "/>"},
        // The management modules and their entries.
        {QStringLiteral("groups_2"), "<circle cx=\"12\" cy=\"8\" r=\"3\" " STROKE "/><circle cx=\"5.5\" cy=\"10\" r=\"2\" " STROKE "/>"
         "<circle cx=\"18.5\" cy=\"10\" r=\"2\" " STROKE "/><path d=\"M7 19a5 5 0 0 1 10 0M2 18.5a3.5 3.5 0 0 1 4-3.4M22 18.5a3.5 3.5 0 0 0-4-3.4\" " STROKE "/>"},
        {QStringLiteral("account_balance"), "<path d=\"M3 9.5L12 4l9 5.5zM5.5 10v7M10 10v7M14 10v7M18.5 10v7M3 20h18\" " STROKE "/>"},
        {QStringLiteral("request_quote"), "<path d=\"M6 3h8l4 4v14H6z\" " STROKE "/><path d=\"M14 3v4h4M12 10v8M14 11.5h-3a1.25 1.25 0 0 0 0 2.5h2a1.25 1.25 0 0 1 0 2.5h-3\" " STROKE "/>"},
        {QStringLiteral("library_books"), "<rect x=\"7\" y=\"3\" width=\"14\" height=\"14\" rx=\"1.5\" " STROKE "/><path d=\"M4 7v13.5h13.5M10.5 7h7M10.5 10h7M10.5 13h4\" " STROKE "/>"},
        {QStringLiteral("support_agent"), "<path d=\"M5 13v-2a7 7 0 0 1 14 0v2\" " STROKE "/><rect x=\"3.5\" y=\"12\" width=\"3.5\" height=\"5\" rx=\"1.2\" " STROKE "/>"
         "<rect x=\"17\" y=\"12\" width=\"3.5\" height=\"5\" rx=\"1.2\" " STROKE "/><path d=\"M19 17v1a2.5 2.5 0 0 1-2.5 2.5H13\" " STROKE "/>"},
        {QStringLiteral("badge"), "<rect x=\"3\" y=\"7\" width=\"18\" height=\"13.5\" rx=\"2\" " STROKE "/><path d=\"M10 7V4h4v3\" " STROKE "/>"
         "<circle cx=\"9\" cy=\"13\" r=\"2\" " STROKE "/><path d=\"M6 17.5a3 3 0 0 1 6 0M14.5 12h3.5M14.5 15h2.5\" " STROKE "/>"},
        {QStringLiteral("folder_copy"), "<path d=\"M6.5 5.5h4l1.5 1.5h7a1 1 0 0 1 1 1V16a1 1 0 0 1-1 1h-12.5a1 1 0 0 1-1-1V6.5a1 1 0 0 1 1-1z\" " STROKE "/>"
         "<path d=\"M3 9v10a1 1 0 0 0 1 1h13\" " STROKE "/>"},
        {QStringLiteral("north_east"), "<path d=\"M7 17L17 7M9 7h8v8\" " STROKE "/>"},
        {QStringLiteral("verified_user"), "<path d=\"M12 3l7.5 3v5.5c0 4.5-3.2 8-7.5 9.5-4.3-1.5-7.5-5-7.5-9.5V6z\" " STROKE "/><path d=\"M8.5 12l2.5 2.5 4.5-5\" " STROKE "/>"},
        {QStringLiteral("search_off"), "<circle cx=\"10.5\" cy=\"10.5\" r=\"6.5\" " STROKE "/><path d=\"M15.5 15.5L21 21M8 8l5 5M13 8l-5 5\" " STROKE "/>"},
        {QStringLiteral("link"), "<path d=\"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1\" " STROKE "/><path d=\"M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1\" " STROKE "/>"},
        {QStringLiteral("archive"), "<rect x=\"3\" y=\"4\" width=\"18\" height=\"4.5\" rx=\"1\" " STROKE "/><path d=\"M4.5 8.5V19a1 1 0 0 0 1 1h13a1 1 0 0 0 1-1V8.5M10 12.5h4\" " STROKE "/>"},
        {QStringLiteral("filter_alt"), "<path d=\"M4 5h16l-6 7.5V19l-4 1.5v-8z\"/>"},
        {QStringLiteral("expand_less"), "<path d=\"M6 14.5l6-6 6 6\" " STROKE "/>"},
    };
    // Returned by reference, so a call after the first costs no copy, and every call gives the
    // same object. svg() depends on that when it compares an iterator from one call with the end
    // from another. The table is const and lives until the program ends, so references and
    // iterators into it stay valid between calls.
    return table;
}

#undef STROKE

} // namespace

// Lists what svg() and source() can find, taken from the table itself, so a new row appears here
// without a second list to maintain. Names come back exactly as they must be passed to the other
// two methods, with the filled variants as entries of their own: "grid" and "grid_filled" are two
// names.
QStringList AppIcons::names()
{
    // A hash holds one entry per key, so a name with several rows in the table is still listed
    // once. The order of keys() is unspecified and may differ from one run to the next, as Qt
    // seeds its string hashing.
    QStringList list = shapes().keys();
    // Makes the order the same in every run. The comparison goes by character code, where digits
    // come before the underscore and the underscore before small letters, and a name comes before
    // its longer forms: "groups", "groups_2", "groups_filled".
    list.sort();
    return list;
}

// Builds the whole document for one icon, or an empty array when the name is not in the table. The
// match is exact: case counts, blanks are not trimmed, and no name stands in for another, so
// "Send" and "send_filled" both give nothing although "send" exists. The caller gets its own bytes
// and may change them without touching the table. The name serves only as a key and is not written
// into the markup, so it needs no escaping.
QByteArray AppIcons::svg(const QString &name)
{
    // A single lookup that also tells a missing name from a found one. Going through the iterator
    // lets the fragment be read in place, without a separate copy taken out of the table first.
    const auto it = shapes().constFind(name);
    // Returning here matters because the end iterator must not be dereferenced below. The empty
    // array is a clear signal for callers: a name that is found always yields at least the
    // surrounding svg element, so an empty result can only mean an unknown name.
    if (it == shapes().constEnd())
        return {};
    // The viewBox sets the coordinates that the fragments are drawn in, from 0 to 24 on both axes
    // with y growing downwards. Width and height are the same number, so at its natural size one
    // unit is one pixel; drawn at 48 pixels, the 2-unit strokes become 4 pixels wide. In "check"
    // the line starts at 4.5,12.5, the relative step of 5,5 takes it to 9.5,17.5, and the capital
    // L ends it at the absolute point 19.5,7. A stroke reaches 1 unit to each side of its path, so
    // an outline needs that margin to avoid being cut at the edge.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">" + *it + "</svg>";
}

// Turns a name into a URL that an image element can load directly. The picture travels in the URL,
// so no file or resource entry has to exist for it. The same name gives the same URL each time, as
// the table does not change. Nothing is cached here: each call looks up, wraps and encodes the
// icon anew.
QUrl AppIcons::source(const QString &name) const
{
    const QByteArray image = svg(name);
    // Stops a missing icon before the encoding step. Otherwise the result would be a URL with the
    // data prefix and no content, which is not empty and would look like a real image to the code
    // that loads it.
    if (image.isEmpty()) {
        // An empty name is accepted as "no icon" and passes quietly, while a name that is given
        // but unknown, such as a misspelt "calender", leaves a warning with the name in it. The
        // warning is repeated on each call, not only on the first. Both cases return the same
        // value, so the log is the only place where they differ.
        if (!name.isEmpty())
            qWarning() << "AppIcons: no icon named" << name;
        // A default QUrl is empty, so callers can test it with isEmpty(), and a QML Image given an
        // empty source shows nothing.
        return {};
    }
    // Base64 is needed because the raw markup does not fit in a URL: the # of the colour #000
    // would start the fragment part and cut the image off there, and quotes, spaces and angle
    // brackets would need escaping. Each 3 bytes become 4 characters, so the opening "<sv" turns
    // into "PHN2" and a document of 300 bytes into 400 characters. The encoded text is plain
    // ASCII, so fromLatin1 converts it without loss. The media type in the prefix tells the loader
    // to read the bytes as SVG, as there is no file extension to go by.
    return QUrl(QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(image.toBase64()));
}

} // namespace vudar::widgets
