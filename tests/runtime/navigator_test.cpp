/*
 * Drives a navigator, a snack bar queue and the frame hooks through their public calls and checks
 * what waiting code sees. Opening a route returns a task; Awaiting starts a coroutine on it, which
 * writes the result and the stack depth into a shared Outcome for the test to read. Results arrive
 * through the event loop, so the tests check the stack right after a call but spin the loop before
 * they expect an Outcome to be filled. The frame tests show real windows and need a GUI
 * application.
 */
#include "runtime/after_next_frame.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using vudar::rt::DialogOptions;
using vudar::rt::HostLink;
using vudar::rt::Navigator;
using vudar::rt::Route;
using vudar::rt::RouteId;
using vudar::rt::SheetOptions;
using vudar::rt::SnackBars;

namespace {

// What an awaiting screen saw: the result, and the stack depth when its code resumed.
struct Outcome {
    // Empty until the coroutine resumes, which keeps a route still open apart from one completed
    // with an invalid QVariant.
    std::optional<QVariant> result;
    // Stays at -1 before resumption, and is set to -1 when the navigator has gone; an empty stack
    // gives 0.
    int depthOnResume = -1;
};

// Parameters are taken by value so that they live in the coroutine frame across the wait. The
// QPointer turns null if the navigator is deleted meanwhile, and the shared Outcome stays valid
// even if the Awaiting that started this is gone.
QCoro::Task<> awaitInto(QCoro::Task<QVariant> task, QPointer<Navigator> nav, std::shared_ptr<Outcome> out)
{
    QVariant r = co_await std::move(task);
    out->depthOnResume = nav ? nav->depth() : -1;
    out->result = std::move(r);
}

// Begins waiting on construction. The outcome must stay declared before the task: members are
// initialised in declaration order, and the task's initialiser copies the outcome pointer.
struct Awaiting {
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    QCoro::Task<> task;
    Awaiting(QCoro::Task<QVariant> t, Navigator *nav) : task(awaitInto(std::move(t), nav, outcome)) {}
    bool done() const { return outcome->result.has_value(); }
    // The placeholder is a valid string, so comparing a pending route with an expected empty
    // result fails instead of matching by accident.
    QVariant result() const { return outcome->result.value_or(QVariant(QStringLiteral("<pending>"))); }
};

// Leaves three states to tell apart: an empty optional while waiting, then true or false as
// nextFrame answered.
QCoro::Task<> recordFrame(QPointer<QQuickWindow> window, std::shared_ptr<std::optional<bool>> out)
{
    const bool presented = co_await vudar::rt::nextFrame(window);
    *out = presented;
}

// The name serves both as the file name in the URL and as the route's own name, which
// Navigator::find looks up. Routes made by separate calls carry separate ids, even with the same
// name.
Route page(const QString &name)
{
    return Route::page(QUrl(QStringLiteral("qrc:/pages/%1.qml").arg(name)), {}, name);
}

} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT

private slots:
    // With a and b open, a pop answers the caller that waits for b and leaves the one that waits
    // for a pending.
    void pushCompletesWithThePoppedResultAfterTheStackChanged()
    {
        Navigator nav;
        Awaiting first(nav.push(page(QStringLiteral("a"))), &nav);
        Awaiting second(nav.push(page(QStringLiteral("b"))), &nav);
        QCOMPARE(nav.depth(), 2);

        QVERIFY(nav.pop(QStringLiteral("picked")));
        // Handed over on the next turn, by when the stack already shows the change.
        QVERIFY(!second.done());
        QTRY_VERIFY(second.done());
        QCOMPARE(second.result(), QVariant(QStringLiteral("picked")));
        // Two routes were open, so a depth of 1 shows that b had already left the stack when its
        // caller's code went on.
        QCOMPARE(second.outcome->depthOnResume, 1);
        QVERIFY(!first.done());

        QVERIFY(nav.pop());
        QTRY_VERIFY(first.done());
        // A pop without a value still completes the route, with an invalid QVariant.
        QVERIFY(!first.result().isValid());
        QVERIFY(!nav.pop()); // the home page never pops
    }

    // The first result wins: after remove hands over 1, the later calls with 2 and 3 find no route
    // to close and return false, so they cannot overwrite it.
    void aRouteIsCompletedOnce()
    {
        Navigator nav;
        Route r = page(QStringLiteral("a"));
        Awaiting a(nav.push(r), &nav);
        QVERIFY(nav.remove(r.id, 1));
        QVERIFY(!nav.remove(r.id, 2));
        QVERIFY(!nav.pop(3));
        QTRY_VERIFY(a.done());
        QCOMPARE(a.result(), QVariant(1));

        // Pushing a route that is already open does not open it twice.
        Route again = page(QStringLiteral("b"));
        Awaiting b1(nav.push(again), &nav);
        // Has to be registered before the push that logs the warning. QTest also fails the test if
        // the message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already on the stack"));
        Awaiting b2(nav.push(again), &nav);
        QCOMPARE(nav.depth(), 1);
        // The duplicate's task completes by itself, so its caller is not left hanging, while the
        // route opened first goes on waiting for its own result.
        QTRY_VERIFY(b2.done());
        QVERIFY(!b1.done());
    }

    // The list of expected flags starts with home and keeps a slot for routes that have since been
    // closed. For "ppx" the ids are home, r1 and r2; after the pop r1 is current, and the closed
    // r2 must report false.
    void isCurrent_data()
    {
        QTest::addColumn<QString>("ops"); // p: push page, s: sheet, d: dialog, x: pop, r: remove the first route
        QTest::addColumn<QList<bool>>("current"); // home, then each route in push order
        QTest::newRow("home only") << "" << QList<bool>{true};
        QTest::newRow("one page") << "p" << QList<bool>{false, true};
        QTest::newRow("two pages") << "pp" << QList<bool>{false, false, true};
        QTest::newRow("popped back") << "ppx" << QList<bool>{false, true, false};
        QTest::newRow("sheet over a page") << "ps" << QList<bool>{false, false, true};
        QTest::newRow("dialog over a sheet") << "psd" << QList<bool>{false, false, false, true};
        QTest::newRow("page pushed from a sheet") << "psp" << QList<bool>{false, false, false, true};
        QTest::newRow("lower route removed") << "ppr" << QList<bool>{false, false, true};
    }

    void isCurrent()
    {
        QFETCH(QString, ops);
        QFETCH(QList<bool>, current);
        Navigator nav;
        // Seeded with home so that the positions match the expected list. It also makes the first
        // route "r1" and puts it at index 1, where the 'r' operation looks for it.
        QList<RouteId> ids{vudar::rt::kHomeRoute};
        // Declared after nav, so the waiting tasks are destroyed before the navigator.
        std::vector<std::unique_ptr<Awaiting>> pending;
        for (const QChar op : ops) {
            Route r = page(QStringLiteral("r%1").arg(ids.size()));
            switch (op.toLatin1()) {
            case 'p':
                ids << r.id;
                pending.push_back(std::make_unique<Awaiting>(nav.push(r), &nav));
                break;
            case 's':
                ids << r.id;
                pending.push_back(std::make_unique<Awaiting>(nav.showModalBottomSheet(r), &nav));
                break;
            case 'd':
                ids << r.id;
                pending.push_back(std::make_unique<Awaiting>(nav.showDialog(r), &nav));
                break;
            case 'x':
                QVERIFY(nav.pop());
                break;
            case 'r':
                // Needs an earlier push in the same row, as index 1 does not exist before one.
                QVERIFY(nav.remove(ids.at(1)));
                break;
            }
        }
        // Guards the loop below, which indexes both lists with one counter.
        QCOMPARE(ids.size(), current.size());
        for (int i = 0; i < ids.size(); ++i)
            QVERIFY2(nav.isCurrent(ids[i]) == current[i], qPrintable(QStringLiteral("route %1").arg(i)));
    }

    // Crosses both overlay kinds with four ways of closing. In the "not dismissible" rows the
    // overlay stays open, so the expected value there is not compared.
    void overlayResults_data()
    {
        QTest::addColumn<Navigator::Kind>("kind");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("close"); // value: popped with a value; dismiss: maybePop (Escape, scrim)
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QVariant>("expected");
        for (auto kind : {Navigator::Kind::BottomSheet, Navigator::Kind::Dialog}) {
            // addRow formats its name as printf does, so "%s" needs a plain C string and not a
            // QString.
            const char *k = kind == Navigator::Kind::BottomSheet ? "sheet" : "dialog";
            QTest::addRow("%s picked", k) << kind << true << "value" << true << QVariant(42);
            QTest::addRow("%s dismissed", k) << kind << true << "dismiss" << true << QVariant();
            QTest::addRow("%s not dismissible", k) << kind << false << "dismiss" << false << QVariant();
            QTest::addRow("%s not dismissible but picked", k) << kind << false << "value" << true << QVariant(42);
        }
    }

    void overlayResults()
    {
        QFETCH(Navigator::Kind, kind);
        QFETCH(bool, dismissible);
        QFETCH(QString, close);
        QFETCH(bool, closed);
        QFETCH(QVariant, expected);

        Navigator nav;
        // A page beneath the overlay, there to show that closing the overlay does not complete the
        // route under it.
        Awaiting under(nav.push(page(QStringLiteral("list"))), &nav);
        Route content = page(QStringLiteral("picker"));
        Awaiting overlay(kind == Navigator::Kind::BottomSheet
                             ? nav.showModalBottomSheet(content, SheetOptions{.dismissible = dismissible})
                             : nav.showDialog(content, DialogOptions{.dismissible = dismissible}),
                         &nav);
        QCOMPARE(nav.kindOf(content.id), kind);
        // Home is not an entry, so index 0 is the list page and index 1 the overlay.
        QCOMPARE(nav.entry(1).value(QStringLiteral("options")).toMap().value(QStringLiteral("dismissible")).toBool(),
                 dismissible);

        // pop closes the overlay whatever its options say, while maybePop respects dismissible and
        // returns false when it is off.
        const bool popped = close == QLatin1String("value") ? nav.pop(42) : nav.maybePop();
        QCOMPARE(popped, closed);
        QCOMPARE(nav.contains(content.id), !closed);
        // Some rows expect the overlay to stay pending, so the loop is run once and the state
        // compared, where QTRY_VERIFY could only wait for a completion.
        QCoreApplication::processEvents();
        QCOMPARE(overlay.done(), closed);
        if (closed)
            QCOMPARE(overlay.result(), expected);
        QVERIFY(!under.done());
    }

    // The stack goes from a, b, s to a, b with popUntil, which keeps the route it is given, and
    // then to empty. Routes closed on the way complete with no value.
    void popUntilRootCompletesEveryRouteEmpty()
    {
        Navigator nav;
        Awaiting a(nav.push(page(QStringLiteral("a"))), &nav);
        Route b = page(QStringLiteral("b"));
        Awaiting bw(nav.push(b), &nav);
        Awaiting s(nav.showModalBottomSheet(page(QStringLiteral("s"))), &nav);

        nav.popUntil(b.id);
        QCOMPARE(nav.currentRoute(), b.id);
        // The lowest entry is a. Its id travels as a QVariant, hence the conversion before the
        // comparison.
        QCOMPARE(nav.find(QStringLiteral("a")), std::optional<RouteId>(nav.entry(0).value("id").toULongLong()));

        nav.popUntilRoot();
        QCOMPARE(nav.depth(), 0);
        QVERIFY(nav.isCurrent(vudar::rt::kHomeRoute));
        QTRY_VERIFY(a.done() && bw.done() && s.done());
        QVERIFY(!a.result().isValid() && !bw.result().isValid() && !s.result().isValid());
    }

    // The navigator is on the heap because it has to go while both tasks still wait.
    void destroyedNavigatorCompletesPendingRoutesEmpty()
    {
        auto *nav = new Navigator;
        Awaiting page1(nav->push(page(QStringLiteral("a"))), nav);
        Awaiting sheet(nav->showModalBottomSheet(page(QStringLiteral("s"))), nav);
        delete nav;
        // Not from inside the destructor, and not into a navigator that is gone.
        QVERIFY(!page1.done());
        QTRY_VERIFY(page1.done() && sheet.done());
        QVERIFY(!page1.result().isValid());
        QVERIFY(!sheet.result().isValid());
        // The coroutine found its QPointer null. The field also starts at -1, so it is the
        // completed task above that shows the code did resume.
        QCOMPARE(page1.outcome->depthOnResume, -1);
    }

    // The chain is frame, hostItem, routeHolder, page, state, with homeHolder as a second branch
    // under hostItem. The snack bars are linked at frame alone, so finding them from state takes a
    // walk through four parents.
    void routeNavigatorAndSnackBarsAreFoundThroughParents()
    {
        Navigator nav;
        SnackBars bars;
        // Parents are declared before their children. Locals are destroyed in reverse order, so
        // each child detaches itself first; otherwise a parent would delete an object that lives
        // on the stack.
        QObject frame;
        HostLink::attach(&frame)->setSnackBars(&bars);
        QObject hostItem(&frame);
        HostLink::attach(&hostItem)->setNavigator(&nav);
        QObject routeHolder(&hostItem);
        HostLink::attach(&routeHolder)->setNavigator(&nav);
        HostLink::attach(&routeHolder)->setRouteId(7);
        QObject homeHolder(&hostItem);
        HostLink::attach(&homeHolder)->setNavigator(&nav);
        HostLink::attach(&homeHolder)->setRouteId(vudar::rt::kHomeRoute);
        QObject page(&routeHolder);
        QObject state(&page);
        QObject homeState(&homeHolder);
        QObject stranger;
        // A property of that name is not a link.
        stranger.setProperty("navigator", QVariant::fromValue(&nav));
        stranger.setProperty("snackBars", QVariant::fromValue(&bars));

        // Attaching again returns the link already there, which is why the set-up above can call
        // attach once per field.
        QCOMPARE(HostLink::attach(&routeHolder), HostLink::on(&routeHolder));
        QCOMPARE(Navigator::of(&state), &nav);
        QCOMPARE(Navigator::routeOf(&state), std::optional<RouteId>(7));
        QCOMPARE(Navigator::routeOf(&homeState), std::optional<RouteId>(vudar::rt::kHomeRoute));
        // A link with a navigator but no route id gives no route, which differs from belonging to
        // the home route.
        QCOMPARE(Navigator::routeOf(&hostItem), std::nullopt);
        QCOMPARE(SnackBars::of(&state), &bars);
        // The lookup goes upwards only: hostItem's navigator is invisible from the frame above it.
        QCOMPARE(Navigator::of(&frame), nullptr);
        QCOMPARE(Navigator::of(&stranger), nullptr);
        QCOMPARE(SnackBars::of(&stranger), nullptr);
    }

    // Bars with an action wait their turn; a bar that only informs is replaced by the next one.
    void snackBarsShowOneAtATimeInOrder()
    {
        SnackBars bars;
        QSignalSpy closed(&bars, &SnackBars::closed);
        int actions = 0;
        // An hour cannot run out during the test, so this bar closes only when the test closes it.
        const auto first = bars.show(QStringLiteral("Đã lưu"), std::chrono::hours(1), QStringLiteral("Hoàn tác"),
                                     [&] { ++actions; });
        const auto second = bars.show(QStringLiteral("Đã gửi"), std::chrono::hours(1), QStringLiteral("Xem"), [] {});
        bars.show(QStringLiteral("Đã xóa"), std::chrono::milliseconds(1));
        QVERIFY(bars.showing());
        QCOMPARE(bars.currentId(), first);
        QCOMPARE(bars.text(), QStringLiteral("Đã lưu"));
        QCOMPARE(bars.actionLabel(), QStringLiteral("Hoàn tác"));
        // The bar on show is not counted: three were requested, one shows and two wait.
        QCOMPARE(bars.queued(), 2);

        // Runs the callback and closes the bar in the same call, so the second bar is up without a
        // turn of the event loop.
        bars.triggerAction();
        QCOMPARE(actions, 1);
        QCOMPARE(bars.currentId(), second);
        QCOMPARE(bars.actionLabel(), QStringLiteral("Xem"));
        bars.dismiss();
        QCOMPARE(bars.text(), QStringLiteral("Đã xóa"));
        QTRY_VERIFY(!bars.showing()); // its duration runs out

        QCOMPARE(closed.count(), 3);
        // The signal carries the bar's id as argument 0 and the reason as argument 1.
        QCOMPARE(closed.at(0).at(1).value<SnackBars::ClosedReason>(), SnackBars::ClosedReason::Action);
        QCOMPARE(closed.at(1).at(1).value<SnackBars::ClosedReason>(), SnackBars::ClosedReason::Dismissed);
        QCOMPARE(closed.at(2).at(1).value<SnackBars::ClosedReason>(), SnackBars::ClosedReason::Timeout);
        QCOMPARE(actions, 1);
    }

    // Failures queued behind a bar with an action, then a success: only the success is left to
    // show; a showing failure gives way to the success at once.
    void snackBarsReplacedByANewerOutcomeAreDropped()
    {
        SnackBars bars;
        QSignalSpy closed(&bars, &SnackBars::closed);
        // Its action lets this bar keep its place, so the failures that follow have to queue.
        bars.show(QStringLiteral("Có bản cập nhật"), std::chrono::hours(1), QStringLiteral("Mở"), [] {});
        for (int i = 0; i < 5; ++i)
            bars.show(QStringLiteral("Máy chủ bận"), std::chrono::hours(1));
        // Each failure takes the place of the one queued before it, so five requests leave one
        // waiting.
        QCOMPARE(bars.queued(), 1);
        bars.show(QStringLiteral("Đã chuyển giai đoạn Lead."), std::chrono::hours(1));
        QCOMPARE(bars.queued(), 1);
        bars.dismiss();
        QCOMPARE(bars.text(), QStringLiteral("Đã chuyển giai đoạn Lead."));

        // The success on show has no action, so this bar replaces it at once and the success is
        // reported as Hidden.
        const auto failure = bars.show(QStringLiteral("Máy chủ bận"), std::chrono::hours(1));
        QCOMPARE(bars.currentId(), failure);
        QCOMPARE(closed.last().at(1).value<SnackBars::ClosedReason>(), SnackBars::ClosedReason::Hidden);
        const auto success = bars.show(QStringLiteral("Đã lưu"), std::chrono::hours(1));
        QCOMPARE(bars.currentId(), success);
        QCOMPARE(bars.queued(), 0);
        QCOMPARE(closed.last().at(0).value<quint64>(), failure);
    }

    // All three bars have actions, so they queue instead of replacing one another. Hiding b takes
    // it out of the queue; hiding a then brings up c directly.
    void snackBarsHideQueuedOrCurrent()
    {
        SnackBars bars;
        const auto a = bars.show(QStringLiteral("a"), std::chrono::hours(1), QStringLiteral("A"), [] {});
        const auto b = bars.show(QStringLiteral("b"), std::chrono::hours(1), QStringLiteral("B"), [] {});
        bars.show(QStringLiteral("c"), std::chrono::hours(1), QStringLiteral("C"), [] {});
        bars.hide(b);
        QCOMPARE(bars.queued(), 1);
        bars.hide(a);
        QCOMPARE(bars.text(), QStringLiteral("c"));
        bars.clear();
        QVERIFY(!bars.showing());
        QCOMPARE(bars.queued(), 0);
    }

    void afterNextFrameRunsOncePerFrameRequest()
    {
        QQuickWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        int calls = 0;
        vudar::rt::afterNextFrame(&window, [&] { ++calls; });
        QTRY_COMPARE(calls, 1);
        window.update();
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        QVERIFY(swapped.wait());
        // Gives a callback that was wrongly kept for a second frame the chance to run before the
        // count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);

        // A callback tied to an object that goes away never runs.
        auto *context = new QObject;
        bool ran = false;
        vudar::rt::afterNextFrame(&window, context, [&] { ran = true; });
        // The context goes before the next frame is asked for, so a frame does come but the
        // callback tied to the context is dropped.
        delete context;
        window.update();
        QVERIFY(swapped.wait());
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // An item a loader has made is placed in its window only after it is complete: what waits
    // for its first frame waits for the window too, instead of running at once.
    void afterShownWaitsForTheItemsWindow()
    {
        QQuickWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QQuickItem item;
        int calls = 0;
        // The item belongs to no window yet, so the frame drawn next by this unrelated window must
        // not release the callback.
        vudar::rt::afterShown(&item, &item, [&] { ++calls; });
        window.update();
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        QVERIFY(swapped.wait());
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);

        // Joining the content item gives the item a window, and from then on a frame of that
        // window counts.
        item.setParentItem(window.contentItem());
        QTRY_COMPARE(calls, 1);
        item.setParentItem(nullptr);
    }

    void nextFrameReportsAWindowThatWentAway()
    {
        auto *window = new QQuickWindow;
        auto presented = std::make_shared<std::optional<bool>>();
        // QCoro tasks start at once, so recordFrame has already called nextFrame when the window
        // is deleted. The wait must then end with false instead of hanging.
        auto task = recordFrame(window, presented);
        delete window; // never shown, so no frame comes
        QTRY_VERIFY(presented->has_value());
        // The first star reaches the optional through the shared pointer, the second its value,
        // which the line above has made sure is there.
        QCOMPARE(**presented, false);
    }
};

QTEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
