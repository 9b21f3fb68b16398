/*
 * Checks which lifecycle states are reported as a window is shown, minimised, hidden, closed or
 * destroyed, and as the application quits. Some tests drive real windows and let the event loop
 * deliver the changes; others feed states straight into the object, with no window system
 * involved. Listeners collect what was reported, and the collected lists are compared whole, so an
 * extra or repeated report fails just as a missing one does.
 */
#include "runtime/app_lifecycle.h"

#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using vudar::rt::AppLifecycle;
using vudar::rt::AppLifecycleState;

namespace {

// Turns states into text so that a failed comparison shows readable names. There is no default
// case, which lets compilers warn when a new state is not handled; a value outside the enum gives
// an empty string.
QString name(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::resumed: return QStringLiteral("resumed");
    case AppLifecycleState::inactive: return QStringLiteral("inactive");
    case AppLifecycleState::hidden: return QStringLiteral("hidden");
    case AppLifecycleState::paused: return QStringLiteral("paused");
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// first to fill the table for the test of the same name.
class AppLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the steps to perform, the changes expected from them and the state left at
    // the end. The starting state, resumed, is not listed because it is not a change.
    void windowTransitions_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QString>("finalState");

        QTest::newRow("first show reports nothing") << QStringList{"show"} << QStringList{} << "resumed";
        QTest::newRow("focus moves away and back (Alt+Tab)")
            << QStringList{"show", "activate", "focusOther", "activate", "focusOther"} << QStringList{} << "resumed";
        QTest::newRow("minimise and restore")
            << QStringList{"show", "minimize", "normal"} << QStringList{"hidden", "resumed"} << "resumed";
        QTest::newRow("minimise while another window has focus")
            << QStringList{"show", "focusOther", "minimize", "normal"} << QStringList{"hidden", "resumed"} << "resumed";
        QTest::newRow("hide and show again") << QStringList{"show", "hide", "show"} << QStringList{"hidden", "resumed"} << "resumed";
        // Both steps lead to hidden, so the second one adds no report.
        QTest::newRow("minimise then hide is one change")
            << QStringList{"show", "minimize", "hide"} << QStringList{"hidden"} << "hidden";
        QTest::newRow("maximise and full screen stay resumed")
            << QStringList{"show", "maximize", "fullscreen", "normal"} << QStringList{} << "resumed";
        QTest::newRow("restored straight to maximised")
            << QStringList{"show", "minimize", "maximize"} << QStringList{"hidden", "resumed"} << "resumed";
        // Minimising a window that was never shown does report hidden, unlike the plain hide in
        // the next row.
        QTest::newRow("starts minimised") << QStringList{"minimize"} << QStringList{"hidden"} << "hidden";
        QTest::newRow("hidden before it was ever shown") << QStringList{"hide"} << QStringList{} << "resumed";
        // Closing keeps the window object alive, so the state stops at hidden; the destroy rows go
        // on to paused.
        QTest::newRow("closed") << QStringList{"show", "close"} << QStringList{"hidden"} << "hidden";
        QTest::newRow("destroyed") << QStringList{"show", "destroy"} << QStringList{"hidden", "paused"} << "paused";
        // Hidden comes from the minimise step here, so the destruction adds only paused.
        QTest::newRow("destroyed while minimised")
            << QStringList{"show", "minimize", "destroy"} << QStringList{"hidden", "paused"} << "paused";
    }

    void windowTransitions() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, reported);
        QFETCH(QString, finalState);

        // The listener and the signal are two separate ways to hear of a change; both must give
        // the same list.
        QStringList events, signalled;
        AppLifecycle lifecycle;
        auto sub = lifecycle.listen([&](AppLifecycleState s) { events << name(s); });
        connect(&lifecycle, &AppLifecycle::stateChanged, this, [&](AppLifecycleState s) { signalled << name(s); });
        // Declared after the lifecycle: the windows go first, while everything they report to exists.
        auto window = std::make_unique<QWindow>();
        window->resize(200, 100);
        QWindow other;
        other.resize(100, 100);
        other.setPosition(300, 0);
        lifecycle.attach(window.get());

        for (const QString &step : std::as_const(steps)) {
            if (step == "show") {
                window->show();
                // Showing is asynchronous, so this runs the event loop until the window system has
                // exposed the window.
                QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            } else if (step == "minimize") {
                window->showMinimized();
            } else if (step == "normal") {
                window->showNormal();
            } else if (step == "maximize") {
                window->showMaximized();
            } else if (step == "fullscreen") {
                window->showFullScreen();
            } else if (step == "hide") {
                window->hide();
            } else if (step == "close") {
                window->close();
            } else if (step == "activate") {
                window->requestActivate();
                QVERIFY(QTest::qWaitForWindowActive(window.get()));
            } else if (step == "focusOther") {
                other.show();
                other.requestActivate();
                QVERIFY(QTest::qWaitForWindowActive(&other));
                // Makes sure the focus really left, otherwise the focus rows would pass without
                // testing anything.
                QVERIFY(!window->isActive());
            } else if (step == "destroy") {
                // Leaves the pointer null, so destroy has to be the last step of a row.
                window.reset();
            } else {
                // A misspelt step in the table fails the test instead of being skipped.
                QFAIL(qPrintable("unknown step " + step));
            }
            // Delivers pending window events before the next step, so that changes are not merged
            // or left unseen at the comparison.
            QCoreApplication::processEvents();
        }
        QCOMPARE(events, reported);
        QCOMPARE(signalled, reported);
        QCOMPARE(name(lifecycle.state()), finalState);
    }

    void fedWindowStates_data() {
        QTest::addColumn<QList<int>>("visibleAndMinimised"); // pairs: visible, minimised
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("not shown yet") << QList<int>{0, 0, 0, 1} << QStringList{};
        // As pairs: (1,0) is resumed already and reports nothing, (1,1) reports hidden, (1,0)
        // reports resumed.
        QTest::newRow("shown, minimised, restored") << QList<int>{1, 0, 1, 1, 1, 0} << QStringList{"hidden", "resumed"};
        // The second (1,0) repeats the first; (0,0) reports hidden and (0,1) is still hidden; the
        // next (1,0) reports resumed and the last one repeats it.
        QTest::newRow("repeated reports") << QList<int>{1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0} << QStringList{"hidden", "resumed"};
    }

    void fedWindowStates() {
        QFETCH(QList<int>, visibleAndMinimised);
        QFETCH(QStringList, reported);
        AppLifecycle lifecycle;
        QStringList events;
        auto sub = lifecycle.listen([&](AppLifecycleState s) { events << name(s); });
        // Six values give i = 0, 2 and 4. The bound i + 1 keeps an odd value at the end from being
        // read as half a pair. The call takes the minimised part first, the reverse of the table's
        // order.
        for (qsizetype i = 0; i + 1 < visibleAndMinimised.size(); i += 2)
            lifecycle.applyWindow(visibleAndMinimised[i + 1] ? Qt::WindowMinimized : Qt::WindowNoState, visibleAndMinimised[i]);
        QCOMPARE(events, reported);
    }

    void reportOnlyChanges() {
        AppLifecycle lifecycle;
        QCOMPARE(lifecycle.state(), AppLifecycleState::resumed); // unknown counts as resumed
        QStringList events;
        auto sub = lifecycle.listen([&](AppLifecycleState s) { events << name(s); });
        // Equals the starting state, so it is not reported; of the two inactive reports below only
        // the first counts.
        lifecycle.report(AppLifecycleState::resumed);
        lifecycle.report(AppLifecycleState::inactive);
        lifecycle.report(AppLifecycleState::inactive);
        lifecycle.report(AppLifecycleState::resumed);
        // Hidden would be a real change, so its absence from the list shows that cancelling works.
        sub.cancel();
        lifecycle.report(AppLifecycleState::hidden);
        QCOMPARE(events, (QStringList{"inactive", "resumed"}));
    }

    void attachingAnotherWindowLetsTheFirstGo() {
        QStringList events;
        AppLifecycle lifecycle;
        QWindow first, second;
        lifecycle.attach(&first);
        first.show();
        lifecycle.attach(&second);
        second.show();
        // Listening starts after both windows are shown, so only the minimising below can add
        // entries.
        auto sub = lifecycle.listen([&](AppLifecycleState s) { events << name(s); });
        first.showMinimized();
        QVERIFY(events.isEmpty());
        second.showMinimized();
        QCOMPARE(events, QStringList{"hidden"});
    }

    // Focus is no lifecycle change, but it is told: each real change once, with the new value.
    void windowActiveFollowsFocus() {
        AppLifecycle lifecycle;
        QList<bool> told;
        connect(&lifecycle, &AppLifecycle::windowActiveChanged, this, [&](bool active) { told << active; });
        QStringList states;
        // Must stay empty to the end: focus changes may reach the signal but not the lifecycle
        // listeners.
        auto sub = lifecycle.listen([&](AppLifecycleState s) { states << name(s); });
        QWindow window, other;
        window.resize(200, 100);
        other.resize(100, 100);
        other.setPosition(300, 0);
        lifecycle.attach(&window);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
        QVERIFY(lifecycle.windowActive());
        // Drops whatever was told while the first activation settled, so the list starts from a
        // known active window.
        told.clear();
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCoreApplication::processEvents();
        QVERIFY(!lifecycle.windowActive());
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
        QVERIFY(lifecycle.windowActive());
        QCOMPARE(told, (QList<bool>{false, true}));
        QVERIFY(states.isEmpty());
    }

    void windowActiveReportsOnlyChanges() {
        AppLifecycle lifecycle;
        QList<bool> told;
        connect(&lifecycle, &AppLifecycle::windowActiveChanged, this, [&](bool active) { told << active; });
        QVERIFY(lifecycle.windowActive());
        // Starting from active, true is no change, false is told, the second false is not, true is
        // told, its repeat is not, and the last false is told.
        for (const bool active : {true, false, false, true, true, false})
            lifecycle.reportWindowActive(active);
        QCOMPARE(told, (QList<bool>{false, true, false}));
        // Following a window starts from active again.
        QWindow window;
        // The value was left at false, so going back to active is itself a change and adds the
        // fourth entry. The window need not be shown for this.
        lifecycle.attach(&window);
        QCOMPARE(told, (QList<bool>{false, true, false, true}));
        QVERIFY(lifecycle.windowActive());
    }

    void instanceIsOneObject() { QCOMPARE(&AppLifecycle::instance(), &AppLifecycle::instance()); }

    // Last: it runs the application's event loop to its end.
    void quittingPauses() {
        QStringList events;
        AppLifecycle lifecycle;
        QWindow window;
        lifecycle.attach(&window);
        window.show();
        auto sub = lifecycle.listen([&](AppLifecycleState s) { events << name(s); });
        // The zero timer fires once the loop is running; a quit() called before exec() would have
        // no effect and the loop would not end.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        // quit() closes the windows first, then the loop ends.
        QCOMPARE(events, (QStringList{"hidden", "paused"}));
    }
};

// Supplies main() and creates the application object that the windows and qApp need. The moc
// output is included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(AppLifecycleTest)
#include "app_lifecycle_test.moc"
