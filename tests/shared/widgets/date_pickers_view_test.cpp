// The date pickers in real QML, tapped with the mouse: the 1st, the 15th and the last day of a
// month are the days picked, in whatever zone the machine is (CI runs this west and east of UTC),
// and a deadline's bounds come from the composer's Vietnam days.

#include "features/internal/tasks/internal_task_states.h"
#include "runtime/clock.h"
#include "support/calendar_taps.h"
#include "support/provider_test_support.h"
#include "support/qml_harness.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::internal::InternalTaskComposerState;

namespace {

// The two plain popups write to `picked` on the root, while the deadline picker goes through the
// composer and leaves `picked` empty. `composer` is a required property, so it has to be supplied
// when the component is created.
const QByteArray kPickers = R"(
import QtQuick
import Vudar.Widgets
import Vudar.Internal
Item {
    id: root
    required property InternalTaskComposerState composer
    property string picked: ""
    DatePickerPopup {
        objectName: "plain"
        from: "2027-03-01"
        to: "2027-03-31"
        onPicked: day => root.picked = day
    }
    DatePickerPopup {
        objectName: "confirming"
        confirm: true
        from: "2027-03-01"
        to: "2027-03-31"
        onPicked: day => root.picked = day
    }
    InternalDeadlinePicker {
        objectName: "deadline"
        firstDay: root.composer.firstDay
        lastDay: root.composer.lastDay
        onPicked: (day, hour, minute) => root.composer.pickDeadline(day, hour, minute)
    }
}
)";

// The popup's own grid, once it is laid out (both date pickers name theirs alike).
QQuickItem *gridOf(QObject *popup, const char *name)
{
    // The tap needs a grid that is visible and has a width, and a popup gets there only after
    // events have run. The null check inside the wait keeps a missing grid from being
    // dereferenced; null is then returned.
    QQuickItem *grid = popup->findChild<QQuickItem *>(QString::fromLatin1(name));
    pumpUntil([&] { return grid && grid->isVisible() && grid->width() > 0; });
    return grid;
}

} // namespace

class DatePickersViewTest : public QObject {
    Q_OBJECT

private slots:
    void tapPicksThatDay_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("day");
        // Three pickers times three days give nine rows, named like "plain-1". March has 31 days,
        // so the last row sits on the month's end, where a shift of one day would land in April;
        // from the 1st it would land in February.
        for (const QString &picker : {QStringLiteral("plain"), QStringLiteral("confirming"), QStringLiteral("deadline")}) {
            for (int day : {1, 15, 31})
                QTest::newRow(qPrintable(picker + QLatin1Char('-') + QString::number(day))) << picker << day;
        }
    }
    void tapPicksThatDay()
    {
        QFETCH(QString, picker);
        QFETCH(int, day);
        const QDate tapped(2027, 3, day);
        // Declared before the harness so that it is destroyed after it: the QML bindings hold a
        // pointer to this composer.
        InternalTaskComposerState composer;
        // 10:00 on 1 March in Vietnam: the deadline's first day is the 1st.
        composer.setClock(std::make_shared<rt::ManualClock>(QDateTime(QDate(2027, 3, 1), QTime(3, 0), Qt::UTC)));
        QmlHarness h;
        QVERIFY2(h.loadInline(kPickers, {{QStringLiteral("composer"), QVariant::fromValue(&composer)}}), qPrintable(h.errors()));
        QObject *popup = h.findObject(picker);
        QVERIFY(popup);
        if (picker == u"deadline") {
            // Opens on the 10th, which is none of the tapped days, so a result equal to the tapped
            // day cannot be left over from opening. The 9 and 30 are the hour and minute that must
            // survive the day step.
            QVERIFY(QMetaObject::invokeMethod(popup, "openAt", Q_ARG(QVariant, QStringLiteral("2027-03-10")),
                                              Q_ARG(QVariant, 9), Q_ARG(QVariant, 30)));
            QVERIFY(tapCalendarDay(gridOf(popup, "deadlineGrid"), tapped));
            // Tapping a day does not finish this picker; it moves on to the time step, and the
            // chosen day is held as ISO text such as "2027-03-31".
            QVERIFY(pumpUntil([&] { return popup->property("timeStep").toBool(); }));
            QCOMPARE(popup->property("chosen").toString(), tapped.toString(Qt::ISODate));
            auto *choose = popup->findChild<QQuickItem *>(QStringLiteral("deadlineChoose"));
            // The button belongs to the second step, so wait until it shows before triggering it.
            QVERIFY(pumpUntil([&] { return choose->isVisible(); }));
            QVERIFY(QMetaObject::invokeMethod(choose, "clicked"));
            // For the 1st this reads "01/03/2027 09:30": the tapped day joined with the time given
            // at opening.
            QCOMPARE(composer.deadlineLabel(), tapped.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 09:30"));
            // The rest of the test reads `picked`, which the deadline picker never sets.
            return;
        }
        QVERIFY(QMetaObject::invokeMethod(popup, "openOn", Q_ARG(QVariant, QStringLiteral("2027-03-10"))));
        QVERIFY(tapCalendarDay(gridOf(popup, "datePickerGrid"), tapped));
        // With `confirm` set, a tap only moves the selection. `picked` must still be empty here
        // and is filled once the confirm button is clicked.
        if (picker == u"confirming") {
            QVERIFY(pumpUntil([&] { return popup->property("selected").toString() == tapped.toString(Qt::ISODate); }));
            QVERIFY(h.root()->property("picked").toString().isEmpty());
            QVERIFY(QMetaObject::invokeMethod(popup->findChild<QObject *>(QStringLiteral("datePickerConfirm")), "clicked"));
        }
        // The wait ends on any non-empty value, and the comparison after it decides whether it is
        // the right day. A picker that converted through UTC would be a day off in some zones.
        QVERIFY(pumpUntil([&] { return !h.root()->property("picked").toString().isEmpty(); }));
        QCOMPARE(h.root()->property("picked").toString(), tapped.toString(Qt::ISODate));
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    // A day before the deadline's first day picks nothing.
    void tapOutsideTheBoundsPicksNothing()
    {
        InternalTaskComposerState composer;
        // 10:00 on 15 March in Vietnam: the deadline can no longer be the 14th.
        composer.setClock(std::make_shared<rt::ManualClock>(QDateTime(QDate(2027, 3, 15), QTime(3, 0), Qt::UTC)));
        QmlHarness h;
        QVERIFY2(h.loadInline(kPickers, {{QStringLiteral("composer"), QVariant::fromValue(&composer)}}), qPrintable(h.errors()));
        QObject *deadline = h.findObject(QStringLiteral("deadline"));
        // Opens on the composer's own `baseDay` instead of a fixed date, so the grid starts from
        // the month the composer works with.
        QVERIFY(QMetaObject::invokeMethod(deadline, "openAt", Q_ARG(QVariant, composer.property("baseDay")),
                                          Q_ARG(QVariant, 9), Q_ARG(QVariant, 30)));
        QQuickItem *grid = gridOf(deadline, "deadlineGrid");
        // The tap itself is expected to succeed even on a day out of bounds; the refusal shows in
        // the picker not moving to its time step.
        QVERIFY(tapCalendarDay(grid, QDate(2027, 3, 14)));
        QVERIFY(!deadline->property("timeStep").toBool());
        // The same grid then accepts the first allowed day. Without this second tap, the check
        // above would also hold if taps never reached the picker at all.
        QVERIFY(tapCalendarDay(grid, QDate(2027, 3, 15)));
        QVERIFY(pumpUntil([&] { return deadline->property("timeStep").toBool(); }));
        QCOMPARE(deadline->property("chosen").toString(), QStringLiteral("2027-03-15"));
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }
};

QTEST_MAIN(DatePickersViewTest)
#include "date_pickers_view_test.moc"
