/*
 * Drives an application frame written in QML through its C++ navigator and snack bars, in a real
 * window with simulated mouse and keys. Each test loads the same inline frame through Fixture,
 * opens a page, sheet or dialog, and checks what is on top, what each page believes about being
 * current, and which value the caller's task receives. Opening and closing are animated, so the
 * tests poll until a state is reached before they click or compare. A Result collects the value of
 * an opened route and is created right away, before anything can close it.
 */
#include "core/theme/system_brightness.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "support/qml_harness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using vudar::rt::Navigator;
using vudar::rt::Route;
using vudar::rt::SnackBars;
using vudar::testing::QmlHarness;

namespace {

// A frame with a home page, a detail page, a picker sheet and the components that tests push.
const QByteArray kFrame = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets

AppFrame {
    id: root
    themeAnimationDuration: 0

    property Component homeA: Component {
        Page {
            objectName: "homePage"
            property int presses: 0
            Button { objectName: "homeButton"; anchors.fill: parent; onClicked: parent.presses += 1 }
            Label { objectName: "homeState"; text: Route.isCurrent ? "current" : "covered" }
        }
    }
    property Component homeB: Component { Page { objectName: "otherHome" } }
    property Component detailPage: Component {
        Page {
            objectName: "detailPage"
            property string label
            Column {
                Label { objectName: "detailState"; text: Route.isCurrent ? "current" : "covered" }
                Button { objectName: "detailDone"; text: "Xong"; onClicked: Route.pop("chosen:" + label) }
            }
        }
    }
    property Component pickerSheet: Component {
        Column {
            objectName: "picker"
            Button { objectName: "pickBlue"; text: "Xanh"; onClicked: Route.pop("blue") }
            Button { objectName: "pickRed"; text: "Đỏ"; onClicked: Route.pop("red") }
            Button {
                objectName: "pushFromSheet"
                text: "Chi tiết"
                onClicked: Route.navigator.pushPage(root.detailPage, { label: "from sheet" })
            }
        }
    }
    homePage: homeA
}
)";

// In scene coordinates, which is what the simulated mouse events on the window expect.
QPointF centerOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

void click(QmlHarness &h, QQuickItem *item)
{
    // Returns from this helper only: with a null item the test is marked as failed, but its
    // following lines still run.
    QVERIFY(item);
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, centerOf(item).toPoint());
}

// Holds one loaded frame and its two controllers. The pointers are null until load() has
// succeeded, so a test checks that first.
struct Fixture {
    QmlHarness h;
    Navigator *nav = nullptr;
    SnackBars *bars = nullptr;

    bool load()
    {
        if (!h.loadInline(kFrame))
            return false;
        // The QML properties hold plain objects. The cast gives null for a missing property or
        // another type, and load() then reports failure.
        nav = qobject_cast<Navigator *>(h.root()->property("navigator").value<QObject *>());
        bars = qobject_cast<SnackBars *>(h.root()->property("snackBars").value<QObject *>());
        return nav && bars && h.waitForFrame();
    }
    // Takes the name of a Component property on the root of kFrame, such as "detailPage", and
    // gives null if there is none.
    QQmlComponent *component(const char *name) const
    {
        return qobject_cast<QQmlComponent *>(h.root()->property(name).value<QObject *>());
    }
    QQuickItem *stackTop() const
    {
        // The stack's current item is a wrapper, and the page itself is in its "page" property.
        // Null comes back if either step finds nothing, which is why some callers test for it
        // while a page is still opening.
        auto *stack = h.find<QQuickItem>(QStringLiteral("navigatorStack"));
        auto *item = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
        return item ? item->property("page").value<QQuickItem *>() : nullptr;
    }
    QString text(const char *objectName) const
    {
        auto *o = h.findObject(QString::fromLatin1(objectName));
        // A marker text makes a missing object show up as a readable mismatch and not as a crash.
        return o ? o->property("text").toString() : QStringLiteral("<missing>");
    }
};

// Both parameters are by value, so the coroutine frame shares ownership of the slot and can still
// write to it after the Result has gone.
QCoro::Task<> collect(QCoro::Task<QVariant> task, std::shared_ptr<std::optional<QVariant>> out)
{
    // The slot is filled only after the await. A filled slot with an invalid QVariant therefore
    // means "closed without a value", which differs from "not closed yet".
    QVariant v = co_await std::move(task);
    *out = std::move(v);
}

// Keeps the result of a navigator task once it arrives; safe to go before the task ends.
struct Result {
    // Declared before task because the task's initialiser passes it to collect(), and members are
    // initialised in the order of declaration.
    std::shared_ptr<std::optional<QVariant>> slot = std::make_shared<std::optional<QVariant>>();
    QCoro::Task<> task;
    explicit Result(QCoro::Task<QVariant> t) : task(collect(std::move(t), slot)) {}
    bool done() const { return slot->has_value(); }
    // Gives an invalid QVariant both before the end and for a close without a value, so done() has
    // to be checked first.
    QVariant value() const { return slot->value_or(QVariant()); }
};

} // namespace

class AppFrameTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheHomePageInTheFramesWindow()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        QCOMPARE(f.stackTop()->objectName(), QStringLiteral("homePage"));
        // The page asks its own Route whether it is current, so this also shows that routes reach
        // pages written in QML.
        QCOMPARE(f.text("homeState"), QStringLiteral("current"));
        QCOMPARE(f.h.window()->title(), QStringLiteral("DEZUR UVODE"));
        QCOMPARE(f.h.root()->property("locale").toLocale().name(), QStringLiteral("en_US"));
        QVERIFY2(f.h.errors().isEmpty(), qPrintable(f.h.errors()));
    }

    void pushedPageIsOnTopAndPoppingReturnsItsResult()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        // The map sets properties on the new page: label becomes "x", and the Done button later
        // pops "chosen:" plus that label.
        Route route = Route::page(f.component("detailPage"), {{QStringLiteral("label"), QStringLiteral("x")}});
        Result result(f.nav->push(route));
        QTRY_COMPARE(f.stackTop() ? f.stackTop()->objectName() : QString(), QStringLiteral("detailPage"));
        // The home page stays alive beneath the new one, and its label follows the change.
        QCOMPARE(f.text("homeState"), QStringLiteral("covered"));
        QCOMPARE(f.text("detailState"), QStringLiteral("current"));
        // C++ below the page finds its route and frame the way a screen's state object does.
        QCOMPARE(Navigator::of(f.stackTop()), f.nav);
        // The id in the caller's Route is the one the opened page answers to, so it can be used
        // later to remove exactly that page.
        QCOMPARE(Navigator::routeOf(f.stackTop()), std::optional(route.id));
        QCOMPARE(SnackBars::of(f.stackTop()), f.bars);

        QTRY_VERIFY(f.h.find("detailDone")->isVisible());
        // A click while the pages are still moving could miss the button, so the transition has to
        // end first.
        QTRY_VERIFY(!f.h.find<QQuickItem>("navigatorStack")->property("busy").toBool());
        click(f.h, f.h.find("detailDone"));
        QTRY_VERIFY(result.done());
        QCOMPARE(result.value(), QVariant(QStringLiteral("chosen:x")));
        QTRY_COMPARE(f.stackTop()->objectName(), QStringLiteral("homePage"));
        QCOMPARE(f.text("homeState"), QStringLiteral("current"));
    }

    void pushedPageClosesFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        // The usual "back" shortcut, Alt and the left arrow.
        QTest::newRow("back") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }

    void pushedPageClosesFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        Result result(f.nav->push(Route::page(f.component("detailPage"))));
        QTRY_COMPARE(f.stackTop() ? f.stackTop()->objectName() : QString(), QStringLiteral("detailPage"));
        QTest::keyClick(f.h.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(result.done());
        // Closing from the keyboard still ends the caller's task, just without a value.
        QCOMPARE(result.value(), QVariant());
        QTRY_COMPARE(f.stackTop()->objectName(), QStringLiteral("homePage"));
        // With nothing pushed, the keys leave the home page alone.
        QTest::keyClick(f.h.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Lets a pop that was wrongly queued take effect before the check, which would pass too
        // early otherwise.
        QCoreApplication::processEvents();
        QCOMPARE(f.stackTop()->objectName(), QStringLiteral("homePage"));
    }

    void removingALowerPageKeepsThePagesAboveIt()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        // Both pages come from one component, so the label is what tells them apart.
        Route lower = Route::page(f.component("detailPage"), {{QStringLiteral("label"), QStringLiteral("lower")}});
        Route upper = Route::page(f.component("detailPage"), {{QStringLiteral("label"), QStringLiteral("upper")}});
        Result lowerResult(f.nav->push(lower));
        Result upperResult(f.nav->push(upper));
        QTRY_COMPARE(f.stackTop() ? f.stackTop()->property("label").toString() : QString(), QStringLiteral("upper"));
        // A guarded pointer serves twice: to check that the page on top is the very same item
        // after the removal, and to see it destroyed at the end.
        QPointer<QQuickItem> upperPage = f.stackTop();
        auto *stack = f.h.find<QQuickItem>(QStringLiteral("navigatorStack"));
        // The home page, "lower" and "upper".
        QCOMPARE(stack->property("depth").toInt(), 3);

        // Taking out a page that is not on top ends its task with the given value. The stack drops
        // from 3 to 2 while the page on top stays as it is.
        QVERIFY(f.nav->remove(lower.id, QStringLiteral("gone")));
        QTRY_VERIFY(lowerResult.done());
        QCOMPARE(lowerResult.value(), QVariant(QStringLiteral("gone")));
        QCOMPARE(f.stackTop(), upperPage.data()); // the same item, state and all
        QCOMPARE(stack->property("depth").toInt(), 2);

        f.nav->pop();
        QTRY_COMPARE(f.stackTop()->objectName(), QStringLiteral("homePage"));
        QTRY_VERIFY(upperPage.isNull()); // released once the StackView let go of it
    }

    void homePageIsReplacedInPlace()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        Result result(f.nav->push(Route::page(f.component("detailPage"))));
        QTRY_COMPARE(f.stackTop()->objectName(), QStringLiteral("detailPage"));
        // Swapped while a page covers it: the covering page must stay on top, and the new home
        // page appears only after the pop.
        f.h.root()->setProperty("homePage", f.h.root()->property("homeB"));
        QCOMPARE(f.stackTop()->objectName(), QStringLiteral("detailPage"));
        f.nav->pop();
        QTRY_COMPARE(f.stackTop()->objectName(), QStringLiteral("otherHome"));
    }

    void sheetReturnsItsValueOrNothingWhenDismissed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("expected");
        // Choosing an entry is the one way that gives a value; the three ways of dismissing the
        // sheet all give an invalid QVariant.
        QTest::newRow("picked") << "pick" << QVariant(QStringLiteral("red"));
        QTest::newRow("scrim tapped") << "scrim" << QVariant();
        QTest::newRow("escape") << "escape" << QVariant();
        QTest::newRow("dragged down") << "drag" << QVariant();
    }

    void sheetReturnsItsValueOrNothingWhenDismissed()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, expected);
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        Result result(f.nav->showModalBottomSheet(Route::page(f.component("pickerSheet"))));
        auto *sheet = f.h.find("modalBottomSheet");
        QVERIFY(sheet);
        // Waits for the opening animation, since the panel is measured and pressed at its final
        // place.
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto *panel = f.h.find("sheetPanel");
        // Sized to its content, at the bottom of the frame.
        QVERIFY(panel->height() < f.h.window()->height() * 0.5);
        // The panel's lower edge, mapped to the scene, has to meet the bottom of the window. It is
        // rounded because scene positions are not whole numbers.
        QCOMPARE(qRound(panel->mapToScene({0, panel->height()}).y()), f.h.window()->height());
        // A sheet leaves the stack as it is, yet the home page no longer counts as current while
        // it is open.
        QCOMPARE(f.text("homeState"), QStringLiteral("covered"));

        if (how == "pick") {
            click(f.h, f.h.find("pickRed"));
        } else if (how == "scrim") {
            // Near the top left corner. The panel is less than half the window high and sits at
            // the bottom, so this point is on the scrim.
            QTest::mouseClick(f.h.window(), Qt::LeftButton, {}, QPoint(20, 20));
        } else if (how == "escape") {
            QTest::keyClick(f.h.window(), Qt::Key_Escape);
        } else {
            // Starts 12 pixels below the panel's upper edge, halfway across.
            const QPoint start = panel->mapToScene({panel->width() / 2, 12}).toPoint();
            QTest::mousePress(f.h.window(), Qt::LeftButton, {}, start);
            // Well past the share of its height that dismisses, still inside the window.
            const int distance = int(panel->height() * 0.6);
            // Moves in steps of 5 pixels, so the panel sees a drag made of many small moves and
            // not one jump.
            for (int dy = 5; dy <= distance; dy += 5)
                QTest::mouseMove(f.h.window(), start + QPoint(0, dy));
            QTest::mouseRelease(f.h.window(), Qt::LeftButton, {}, start + QPoint(0, distance));
        }
        QTRY_VERIFY(result.done());
        QCOMPARE(result.value(), expected);
        // The sheet's route has left the navigator, and the home page does not count as something
        // to pop.
        QVERIFY(!f.nav->canPop());
        QTRY_VERIFY(!f.h.find("modalBottomSheet")); // closed and gone
        QCOMPARE(f.text("homeState"), QStringLiteral("current"));
    }

    void undismissibleSheetStaysOnScrimTap()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        Result result(f.nav->showModalBottomSheet(Route::page(f.component("pickerSheet")),
                                                  {.dismissible = false}));
        QTRY_VERIFY(f.h.find("modalBottomSheet")->property("opened").toBool());
        QTest::mouseClick(f.h.window(), Qt::LeftButton, {}, QPoint(20, 20));
        // Neither the scrim nor Escape may close this sheet, and both are tried before the one
        // check that follows.
        QTest::keyClick(f.h.window(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        // The sheet's route is still there. Its own buttons can close it, as the next click shows.
        QVERIFY(f.nav->canPop());
        click(f.h, f.h.find("pickBlue"));
        QTRY_VERIFY(result.done());
        QCOMPARE(result.value(), QVariant(QStringLiteral("blue")));
    }

    void pageOpenedFromASheetCoversItUntilPopped()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        Result sheetResult(f.nav->showModalBottomSheet(Route::page(f.component("pickerSheet"))));
        // Kept to check that this very sheet is hidden and shown again, and not closed and
        // rebuilt.
        auto *sheet = f.h.find("modalBottomSheet");
        QTRY_VERIFY(sheet->property("opened").toBool());
        click(f.h, f.h.find("pushFromSheet"));
        QTRY_COMPARE(f.stackTop()->objectName(), QStringLiteral("detailPage"));
        // Hidden and not closed: the caller of the sheet is still waiting.
        QVERIFY(!sheet->isVisible());
        QCOMPARE(f.text("detailState"), QStringLiteral("current"));

        // Takes off the page that the sheet opened. The sheet comes back with its task still open,
        // so a value can yet be chosen.
        f.nav->pop();
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(f.stackTop()->objectName(), QStringLiteral("homePage"));
        QVERIFY(!sheetResult.done());
    }

    void dialogButtonsCloseWithTheirValue_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("accept") << "appDialogAccept" << QVariant(true);
        // Rejecting gives no value, not false, so a caller can't tell it from a tap on the scrim.
        QTest::newRow("reject") << "appDialogReject" << QVariant();
        QTest::newRow("scrim") << "" << QVariant();
    }

    void dialogButtonsCloseWithTheirValue()
    {
        QFETCH(QString, press);
        QFETCH(QVariant, expected);
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        // Built from a QML file's address here, where the other routes use a component. The map
        // fills the dialog's title, text and button labels.
        Result result(f.nav->showDialog(Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                                    {{QStringLiteral("title"), QStringLiteral("Xóa tin nhắn?")},
                                                     {QStringLiteral("text"), QStringLiteral("Không thể hoàn tác.")},
                                                     {QStringLiteral("acceptText"), QStringLiteral("Xóa")},
                                                     {QStringLiteral("rejectText"), QStringLiteral("Hủy")}})));
        QTRY_VERIFY(f.h.find("appDialog"));
        QCOMPARE(f.text("appDialogTitle"), QStringLiteral("Xóa tin nhắn?"));
        // Waits until the layer has fully faded in, so the press lands on a finished dialog.
        QTRY_COMPARE(f.h.find("dialogLayer")->property("opacity").toReal(), 1.0);
        if (press.isEmpty())
            QTest::mouseClick(f.h.window(), Qt::LeftButton, {}, QPoint(10, 10));
        else
            click(f.h, f.h.find(press));
        QTRY_VERIFY(result.done());
        QCOMPARE(result.value(), expected);
        // The dialog goes away after its result has arrived, once its closing animation is over.
        QTRY_VERIFY(!f.h.find("appDialog"));
    }

    void snackBarShowsItsTextAndRunsItsAction()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        int undone = 0;
        // An hour is far longer than the test, so a bar goes away because of the test and not
        // because its time is up.
        f.bars->show(QStringLiteral("Đã lưu thay đổi"), std::chrono::hours(1), QStringLiteral("Hoàn tác"), [&] { ++undone; });
        // Waits behind the first bar, whose text is still the one on show below.
        f.bars->show(QStringLiteral("Đã gửi"), std::chrono::hours(1));
        auto *bar = f.h.find("snackBar");
        QTRY_COMPARE(bar->opacity(), 1.0);
        QCOMPARE(f.text("snackBarText"), QStringLiteral("Đã lưu thay đổi"));
        QCOMPARE(f.text("snackBarAction"), QStringLiteral("Hoàn tác"));

        click(f.h, f.h.find("snackBarAction"));
        // Checked without polling: the action runs within the click.
        QCOMPARE(undone, 1);
        // Pressing the action also ends the first bar, which lets the waiting one in. The same
        // item shows both texts.
        QTRY_COMPARE(f.text("snackBarText"), QStringLiteral("Đã gửi"));
        // The second bar was given no action, so the button has to be hidden and not keep its old
        // label.
        QVERIFY(!f.h.find("snackBarAction")->isVisible());

        f.bars->hideCurrent();
        QTRY_VERIFY(!bar->isVisible());
    }

    // Closing, a sheet or a dialog still takes the presses that land on it: a quick second
    // click never reaches the page beneath.
    void closingOverlayKeepsCatchingPresses_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("sheet") << false;
        QTest::newRow("dialog") << true;
    }
    void closingOverlayKeepsCatchingPresses()
    {
        QFETCH(bool, dialog);
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        // Filled in one of the two branches below; a Result can't be made without the task it
        // collects.
        std::optional<Result> result;
        if (dialog) {
            result.emplace(f.nav->showDialog(Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                                         {{QStringLiteral("title"), QStringLiteral("Lưu mẫu?")},
                                                          {QStringLiteral("acceptText"), QStringLiteral("Lưu")}})));
            QTRY_COMPARE(f.h.find("dialogLayer")->property("opacity").toReal(), 1.0);
        } else {
            result.emplace(f.nav->showModalBottomSheet(Route::page(f.component("pickerSheet"))));
            QTRY_VERIFY(f.h.find("modalBottomSheet")->property("opened").toBool());
        }
        QQuickItem *button = f.h.find(dialog ? "appDialogAccept" : "pickRed");
        // Worked out before the first click, because the button may move or vanish while the
        // overlay closes.
        const QPoint at = centerOf(button).toPoint();
        QTest::mouseClick(f.h.window(), Qt::LeftButton, {}, at);
        // The overlay is still there, on its way out: the second click of a double click.
        QVERIFY(f.h.find(dialog ? "dialogLayer" : "modalBottomSheet"));
        // Lands where the button was, and the next click lands on the scrim. Neither may change
        // the result or get through to the page.
        QTest::mouseClick(f.h.window(), Qt::LeftButton, {}, at);
        QTest::mouseClick(f.h.window(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(result->done());
        // The value of the first click stands.
        QCOMPARE(result->value(), dialog ? QVariant(true) : QVariant(QStringLiteral("red")));
        QTRY_VERIFY(!f.h.find(dialog ? "dialogLayer" : "modalBottomSheet"));
        // The home page's button fills the whole page, so a press that slipped through at either
        // point would have been counted.
        QCOMPARE(f.h.findObject(QStringLiteral("homePage"))->property("presses").toInt(), 0);
    }

    // A bar raised while a sheet is open is drawn and pressed above it.
    void snackBarStandsAboveAnOpenSheet()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        // The sheet has to be open before the bar is raised, as the test is about which of them
        // lies on top.
        Result result(f.nav->showModalBottomSheet(Route::page(f.component("pickerSheet"))));
        QTRY_VERIFY(f.h.find("modalBottomSheet")->property("opened").toBool());
        int pressed = 0;
        f.bars->show(QStringLiteral("Máy chủ đang tạm dừng"), std::chrono::hours(1), QStringLiteral("Thử lại"), [&] { ++pressed; });
        QTRY_COMPARE(f.h.find("snackBar")->opacity(), 1.0);
        click(f.h, f.h.find("snackBarAction"));
        QCOMPARE(pressed, 1);
        // The press on the bar was not also taken as a tap on the sheet's scrim, which would have
        // closed the sheet.
        QVERIFY(!result.done());
    }

    void followsTheSystemBrightness()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        // One instance serves the whole process, so the override is taken off again at the end and
        // later tests see the real setting.
        auto *system = vudar::SystemBrightness::instance();
        const auto pageColor = [&] { return f.h.window()->color(); };
        system->setOverride(vudar::Brightness::Light);
        // QColor ignores the missing alpha byte and makes the colour opaque. The window's colour
        // is polled, since it may follow the setting a little later.
        QTRY_COMPARE(pageColor(), QColor(0xF4F7FB));
        QVERIFY(!f.h.root()->property("dark").toBool());
        system->setOverride(vudar::Brightness::Dark);
        // Checked without polling: the flag has to flip inside setOverride(), even if the colour
        // comes after it.
        QVERIFY(f.h.root()->property("dark").toBool());
        QTRY_COMPARE(pageColor(), QColor(0x0E1622));
        system->setOverride(std::nullopt);
    }
};

// Needs the full GUI application, as the tests open a window and send it mouse and key events.
QTEST_MAIN(AppFrameTest)
#include "app_frame_test.moc"
