// The shared form controls as QML draws them: a capped multi-line field keeps what was typed and
// its cursor when the cap is reached and scrolls to keep the cursor in view, Tab leaves a
// multi-line field, a disabled icon button looks disabled whatever colour its icon has, and text
// on the primary colour and an open drop-down's options are readable in both schemes.

#include "core/theme/system_brightness.h"
#include "support/contrast.h"
#include "support/provider_test_support.h"
#include "support/qml_harness.h"

#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace vudar;
using vudar::testing::blendedOver;
using vudar::testing::contrastRatio;
using vudar::testing::QmlHarness;
using vudar::testing::pumpEvents;
using vudar::testing::pumpUntil;

namespace {

// Events go to the window, which passes them to the item with active focus, so focus the field
// first. The key code is 0 and the text alone carries the character, which lets it type letters
// and emoji that no Qt key names.
void typeText(QmlHarness &h, const QString &text)
{
    // One key event a character (a surrogate pair travels as one, as a keyboard sends it).
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An emoji such as 😀 is two UTF-16 units, so both go out in one event. A high surrogate at
        // the very end has no partner and travels alone.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        // The loop adds the remaining step itself, so a pair moves `i` by two.
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c);
        QCoreApplication::sendEvent(h.window(), &press);
        QCoreApplication::sendEvent(h.window(), &release);
    }
    pumpEvents();
}

// `reported` records the latest text passed to `edited`, so the tests can compare what the field
// shows with what its owner was told. The field inside is found as "noteInput", the object name
// plus "Input".
const QByteArray kCapped = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets
Item {
    property string reported
    BoundedTextArea {
        objectName: "note"
        width: 300
        placeholderText: "Ghi chú"
        maximumLength: 10
        onEdited: text => parent.reported = text
    }
}
)";

// Both kinds of multi-line field stand between two single-line ones, so focus has to enter and
// leave each of them in both directions.
const QByteArray kFocusChain = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets
Column {
    width: 400
    TextField { objectName: "before"; width: 300; Accessible.name: "Trước" }
    PlainTextArea { objectName: "area"; width: 300; Accessible.name: "Nội dung" }
    BoundedTextArea { objectName: "bounded"; width: 300; placeholderText: "Ghi chú" }
    TextField { objectName: "after"; width: 300; Accessible.name: "Sau" }
}
)";

// The two buttons share icon and colour and differ only in `enabled`, so a difference in ink can
// only come from the disabled look. The white ground is what the ink is measured against.
const QByteArray kIconButtons = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets
Rectangle {
    color: "white"
    Row {
        IconButton { objectName: "on"; icon.source: AppIcons.source("chevron_right"); icon.color: "#202020" }
        IconButton { objectName: "off"; enabled: false; icon.source: AppIcons.source("chevron_right"); icon.color: "#202020" }
    }
}
)";

// The buttons drawn on the primary colour, in the frame that sets the style as the application does.
const QByteArray kOnPrimary = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets
AppFrame {
    themeAnimationDuration: 0
    homePage: Component {
        Column {
            PlainButton { objectName: "highlighted"; text: "Của tôi"; highlighted: true; Accessible.name: text }
            PlainButton { objectName: "checkedDay"; text: "T2"; highlighted: true; checkable: true; checked: true; Accessible.name: text }
            FilledButton { objectName: "filled"; text: "Gửi yêu cầu" }
        }
    }
}
)";

// The first option is the current one by default, which leaves the second to be drawn in the plain
// text colour. A zero animation duration keeps the tests from reading a colour halfway between two
// schemes.
const QByteArray kDropDown = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets
AppFrame {
    themeAnimationDuration: 0
    homePage: Component {
        PlainComboBox { objectName: "choices"; model: ["Chi nhánh Bình Dương", "Chi nhánh Đồng Nai"]; Accessible.name: "Chi nhánh" }
    }
}
)";

// How far the darkest pixel of the item's picture lies from white: how strongly its icon shows.
int strongestInk(const QImage &window, QQuickItem *item)
{
    // Scene coordinates index the grabbed window. The aligned rectangle is rounded outwards and
    // may pass the window's edge, hence the bounds check in the loop. `QRect::right()` and
    // `bottom()` name the last pixel, so both loops include them.
    const QRect r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    int strongest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (window.rect().contains(x, y))
                strongest = std::max(strongest, 255 - qGray(window.pixel(x, y)));
    // White gives 0 and black 255; an opaque #202020 gives 255 - 32 = 223. An item wholly outside
    // the picture gives 0.
    return strongest;
}

} // namespace

class FormControlsViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test row, failed ones included. The override sits on a shared instance and
    // would otherwise carry its scheme into the next test.
    void cleanup() { SystemBrightness::instance()->setOverride(std::nullopt); }

    // Typing past the cap keeps the text that fitted in its order and the cursor where typing
    // goes on; a character is never cut in half.
    void cappedFieldKeepsTextAndCursor_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursorAfter");
        QTest::newRow("at the end") << QString() << 0 << QStringLiteral("abcdefghijXYZ") << QStringLiteral("abcdefghij") << 10;
        QTest::newRow("in the middle") << QStringLiteral("abcdefghij") << 3 << QStringLiteral("QR") << QStringLiteral("abcdefghij") << 3;
        // Eight characters leave room for two: X and Y go in at position 4, Z is refused, and the
        // cursor ends at 4 + 2 = 6. Cutting the tail off after inserting would have lost "h"
        // instead.
        QTest::newRow("below the cap") << QStringLiteral("abcdefgh") << 4 << QStringLiteral("XYZ") << QStringLiteral("abcdXYefgh") << 6;
        // Nine units plus the emoji's two make 11, over the cap of 10. The whole character is
        // refused, as keeping one unit would leave half a pair.
        QTest::newRow("a pair of surrogates") << QStringLiteral("abcdefghi") << 9 << QStringLiteral("😀") << QStringLiteral("abcdefghi") << 9;
    }
    void cappedFieldKeepsTextAndCursor()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, cursorAfter);
        QmlHarness h;
        QVERIFY2(h.loadInline(kCapped), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *field = h.find<QQuickItem>(QStringLiteral("noteInput"));
        QVERIFY(field);
        // The text goes in first, because a cursor position is valid only within the text that is
        // already there.
        field->setProperty("text", before);
        field->forceActiveFocus();
        field->setProperty("cursorPosition", cursor);
        typeText(h, typed);
        QCOMPARE(field->property("text").toString(), text);
        QCOMPARE(field->property("cursorPosition").toInt(), cursorAfter);
        // Rows in which no typed character fits also expect the kept text here, so the owner must
        // have been told of it even though the typing added nothing.
        QCOMPARE(h.root()->property("reported").toString(), text);
    }

    // Three lines show; typed further, the field scrolls so that the cursor stays in view.
    void cappedFieldScrollsToItsCursor()
    {
        QmlHarness h;
        QVERIFY2(h.loadInline(kCapped), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *view = h.find<QQuickItem>(QStringLiteral("note"));
        auto *field = h.find<QQuickItem>(QStringLiteral("noteInput"));
        QVERIFY(view && field);
        // A cap of 0 means no limit: the lines typed below run far past ten characters and must
        // all stay.
        view->setProperty("maximumLength", 0);
        field->forceActiveFocus();
        // Eight lines and a ninth after them, against the three that show, are enough to force
        // scrolling.
        for (int line = 0; line < 8; ++line) {
            typeText(h, QStringLiteral("dòng %1").arg(line));
            QTest::keyClick(h.window(), Qt::Key_Return);
        }
        typeText(h, QStringLiteral("cuối"));
        // Items inside a Flickable are children of its content item, so the Flickable is two
        // parents up. Its C++ class is private to Qt, hence the check by class name.
        auto *flickable = field->parentItem() ? field->parentItem()->parentItem() : nullptr;
        QVERIFY(flickable && flickable->inherits("QQuickFlickable"));
        // The cursor rectangle is in the field's own coordinates and moves with the scrolling, so
        // it is mapped into the visible view before comparing. One pixel of slack at the bottom
        // absorbs rounding, and waiting lets the scroll catch up with the last key.
        QVERIFY(pumpUntil([&] {
            const QRectF cursorRect = field->property("cursorRectangle").toRectF();
            const QRectF shown = field->mapRectToItem(view, cursorRect);
            return shown.top() >= 0 && shown.bottom() <= view->height() + 1;
        }));
        // A cursor in view proves little if everything fits. These two checks establish that the
        // content is taller than the view and that it was moved.
        QVERIFY(flickable->property("contentY").toReal() > 0);
        QVERIFY(view->height() < field->height());
    }

    // Tab and Shift+Tab move the focus through the multi-line fields and type no tab.
    void tabLeavesMultiLineFields()
    {
        QmlHarness h;
        QVERIFY2(h.loadInline(kFocusChain), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        // Active focus depends on the window being active, so without this wait the focus checks
        // could fail for reasons that have nothing to do with Tab.
        h.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        auto *before = h.find<QQuickItem>(QStringLiteral("before"));
        auto *area = h.find<QQuickItem>(QStringLiteral("area"));
        auto *bounded = h.find<QQuickItem>(QStringLiteral("boundedInput"));
        auto *after = h.find<QQuickItem>(QStringLiteral("after"));
        QVERIFY(before && area && bounded && after);
        before->forceActiveFocus();
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QVERIFY(area->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QVERIFY(bounded->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QVERIFY(after->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(bounded->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(area->hasActiveFocus());
        // Qt commonly reports Shift+Tab from a keyboard as the separate key Backtab, while the
        // steps above send Tab with the Shift modifier. Both forms have to move the focus back.
        QTest::keyClick(h.window(), Qt::Key_Backtab);
        QVERIFY(before->hasActiveFocus());
        // Focus can move and a tab character still be inserted, so the texts are checked as well.
        QCOMPARE(area->property("text").toString(), QString());
        QCOMPARE(bounded->property("text").toString(), QString());
    }

    // An icon button given its icon's colour still fades when disabled.
    void disabledIconButtonLooksDisabled()
    {
        QmlHarness h(QSize(200, 100));
        QVERIFY2(h.loadInline(kIconButtons), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *on = h.find<QQuickItem>(QStringLiteral("on"));
        auto *off = h.find<QQuickItem>(QStringLiteral("off"));
        QVERIFY(on && off);
        // The icons are drawn once their pictures have loaded.
        QImage picture;
        // The lower bound on the disabled icon matters: before its picture loads its ink is 0,
        // which would pass the comparison below without an icon being drawn. `picture` keeps the
        // last grab, so both inks are measured in the same frame.
        QVERIFY(pumpUntil([&] {
            picture = h.window()->grabWindow();
            return strongestInk(picture, on) > 150 && strongestInk(picture, off) > 30;
        }));
        const int enabledInk = strongestInk(picture, on);
        const int disabledInk = strongestInk(picture, off);
        // If the enabled icon shows its full 223, the disabled one has to stay below 111.
        QVERIFY2(disabledInk < enabledInk / 2, qPrintable(QStringLiteral("%1 vs %2").arg(disabledInk).arg(enabledInk)));
    }

    // Text on the primary colour is readable (contrast at least 4.5 : 1) in the light and the
    // dark scheme.
    void textOnPrimaryIsReadable_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QString>("button");
        // Two schemes times three buttons give six rows, named like "dark filled".
        for (const auto &[scheme, brightness] : {std::pair{"light", Brightness::Light}, std::pair{"dark", Brightness::Dark}})
            for (const char *button : {"highlighted", "checkedDay", "filled"})
                QTest::addRow("%s %s", scheme, button) << brightness << QString::fromLatin1(button);
    }
    void textOnPrimaryIsReadable()
    {
        QFETCH(Brightness, brightness);
        QFETCH(QString, button);
        // Set before loading, so the first frame is already drawn in the scheme under test.
        SystemBrightness::instance()->setOverride(brightness);
        QmlHarness h;
        QVERIFY2(h.loadInline(kOnPrimary), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *control = h.find<QQuickItem>(button);
        QVERIFY(control);
        auto *content = control->property("contentItem").value<QQuickItem *>();
        auto *background = control->property("background").value<QQuickItem *>();
        QVERIFY(content && background);
        // The colours may be translucent, so the page behind them has to be known. It is picked by
        // what the frame itself says of its scheme, and the next check makes sure that this is the
        // scheme asked for.
        const QColor page = h.rootItem()->property("dark").toBool() ? QColor(0x0E1622) : QColor(0xF4F7FB);
        QCOMPARE(h.rootItem()->property("dark").toBool(), brightness == Brightness::Dark);
        // Blended from the back forwards: the fill over the page, then the text over that result.
        // Comparing the raw colours would misjudge a text or fill with alpha below 1.
        const QColor fill = blendedOver(background->property("color").value<QColor>(), page);
        const QColor ink = blendedOver(content->property("color").value<QColor>(), fill);
        const double ratio = contrastRatio(ink, fill);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), fill.name()).arg(ratio)));
    }

    // The style's list draws its background from an item that never sees the scheme: in dark, the
    // options' light text stood on a white list.
    void openDropDownIsReadable_data()
    {
        QTest::addColumn<Brightness>("opened");
        QTest::addColumn<Brightness>("shown");
        // `opened` is the scheme when the list opens and `shown` the one when its colours are
        // read. The last two rows change it in between, so an open popup has to follow the scheme
        // and not just start out right.
        QTest::newRow("opened light") << Brightness::Light << Brightness::Light;
        QTest::newRow("opened dark") << Brightness::Dark << Brightness::Dark;
        QTest::newRow("turned dark while open") << Brightness::Light << Brightness::Dark;
        QTest::newRow("turned light while open") << Brightness::Dark << Brightness::Light;
    }
    void openDropDownIsReadable()
    {
        QFETCH(Brightness, opened);
        QFETCH(Brightness, shown);
        SystemBrightness::instance()->setOverride(opened);
        QmlHarness h;
        QVERIFY2(h.loadInline(kDropDown), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *combo = h.find<QQuickItem>("choices");
        QVERIFY(combo);
        QObject *popup = combo->property("popup").value<QObject *>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        // Waits for the popup to be fully open before the scheme changes, otherwise the "while
        // open" rows would test a popup still on its way.
        QVERIFY(pumpUntil([&] { return popup->property("opened").toBool(); }));
        SystemBrightness::instance()->setOverride(shown);
        // The frame must have taken up the new scheme before any colour is read. In the rows
        // without a change this holds already.
        QVERIFY(pumpUntil([&] { return h.rootItem()->property("dark").toBool() == (shown == Brightness::Dark); }));
        auto *list = popup->property("contentItem").value<QQuickItem *>();
        auto *background = popup->property("background").value<QQuickItem *>();
        QVERIFY(list && background);
        QQuickItem *other = nullptr; // an option other than the current one, in the plain text colour
        // Walks the list's visual children at any depth. The text alone is not enough, since a
        // label inside the option can carry the same one; the `highlighted` property marks the
        // option itself, and its content item is what has the text colour.
        const std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
            if (item->property("text").toString() == u"Chi nhánh Đồng Nai" && item->property("highlighted").isValid())
                other = item->property("contentItem").value<QQuickItem *>();
            for (QQuickItem *child : item->childItems())
                find(child);
        };
        // A list creates its options as it is laid out, so the search is repeated until the option
        // exists.
        QVERIFY(pumpUntil([&] {
            find(list);
            return other != nullptr;
        }));
        const QColor page = h.rootItem()->property("dark").toBool() ? QColor(0x0E1622) : QColor(0xF4F7FB);
        // Uses the popup's own background as the ground for the text, so a list that stays light
        // under the dark scheme's light text fails the ratio.
        const QColor fill = blendedOver(background->property("color").value<QColor>(), page);
        const QColor ink = blendedOver(other->property("color").value<QColor>(), fill);
        const double ratio = contrastRatio(ink, fill);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), fill.name()).arg(ratio)));
    }
};

QTEST_MAIN(FormControlsViewTest)
#include "form_controls_view_test.moc"
