// The schedule and archive pages in real QML, offscreen, over the fake server's samples: the
// form's controls drive the draft, Escape over unsaved edits asks first, a batch applied from its
// page closes it with true, and a restore confirmed from the archive's row.

#include "management_pages_fixture.h"
#include "features/management/officers/officer_archive_state.h"
#include "features/management/officers/officer_schedule_state.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Pages = ManagementPages;

} // namespace

// Each test gets its own fixture, loads it, pushes one route and works the page by object name, as
// a user would through its controls. The checks then read the navigator, the snack bar and the
// requests the fake server recorded. Every test ends by requiring that the harness collected no
// errors, so a QML warning it gathered fails the test even when the visible result is right.
class OfficerSchedulePagesTest : public QObject {
    Q_OBJECT

private slots:
    void escapeOverUnsavedEditsAsksFirst()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        t.navigator()->push(officerScheduleRoute(t.d.handle.get(), t.d.session, 102, QStringLiteral("Lê Văn Hùng")));
        QQuickItem *inherit = t.shown(QStringLiteral("officerScheduleInherit"));
        QVERIFY(inherit);
        QMetaObject::invokeMethod(inherit, "toggle");
        // In Qt Quick Controls toggle() changes the checked state without emitting toggled, which
        // is kept for user interaction. The signal is raised by hand so that a handler on it runs
        // as after a tap.
        QMetaObject::invokeMethod(inherit, "toggled");
        QQuickItem *start = t.shown(QStringLiteral("officerScheduleStart_0"));
        QVERIFY(start);
        QCOMPARE(start->property("text").toString(), QStringLiteral("08:00"));
        QVERIFY(t.click(QStringLiteral("officerScheduleDay_6")));
        // Escape and Back go through the page's guard.
        QVERIFY(!t.navigator()->maybePop());
        QVERIFY(t.shown(QStringLiteral("appDialogAccept")));
        // The refused pop has put the discard dialog on top of the stack, and the top entry sits
        // at depth() - 1.
        QCOMPARE(t.navigator()->entry(t.navigator()->depth() - 1).value(QStringLiteral("name")).toString(),
                 QStringLiteral("management/officer-schedule-discard"));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        // Accepting must take away both entries, the dialog and the schedule page under it, so the
        // depth goes to 0 and not to 1.
        QVERIFY(pumpUntil([&] { return t.navigator()->depth() == 0; }));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void aBatchAppliedFromItsPageClosesWithTrue()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        // The task is kept because it completes with the value the page is popped with, which is
        // how the caller learns that the batch was saved.
        QCoro::Task<QVariant> closed = t.navigator()->push(officerScheduleBatchRoute(
            t.d.handle.get(), t.d.session, {{105, QStringLiteral("Vũ Ngọc Ánh")}, {106, QStringLiteral("Bùi Thanh Tâm")}}));
        QVERIFY(t.shown(QStringLiteral("officerScheduleChipBranch")));
        QVERIFY(!t.shown(QStringLiteral("officerScheduleSave"))->isEnabled());
        QVERIFY(t.click(QStringLiteral("officerScheduleChipOwn")));
        QVERIFY(t.click(QStringLiteral("officerScheduleDay_7")));
        QVERIFY(t.click(QStringLiteral("officerScheduleSave")));
        QVERIFY(t.shown(QStringLiteral("officerScheduleConfirmDialog")));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        const QVariant result = waitForTask(std::move(closed));
        QCOMPARE(result, QVariant(true));
        QCOMPARE(t.snackBars()->text(), QStringLiteral("Đã xác nhận lịch cho 2 hồ sơ từ 04/01/2027."));
        const boost::json::object body = t.d.requests(QStringLiteral("/officers/attendance-schedule/batch"), "PATCH").constLast().json()->as_object();
        // Only day 7 was clicked, so 1 to 5 were already chosen and the click added to them:
        // [1,2,3,4,5] becomes [1,2,3,4,5,7].
        QCOMPARE(boost::json::serialize(body.at("weekdays")), std::string("[1,2,3,4,5,7]"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void aRestoreFromTheArchivesRow()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        t.navigator()->push(officerArchiveRoute(t.d.handle.get(), t.d.session));
        QVERIFY(t.shown(QStringLiteral("officerArchiveRestore_0")));
        QCOMPARE(t.shown(QStringLiteral("officerArchivePage"))->property("text").toString(), QStringLiteral("Trang 1/3"));
        QVERIFY(t.click(QStringLiteral("officerArchiveRestore_0")));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        QVERIFY(pumpUntil([&] { return t.snackBars()->text() == QStringLiteral("Đã khôi phục hồ sơ."); }));
        // Exactly one POST: confirming must not send the restore twice.
        QCOMPARE(t.d.requests(QStringLiteral("/officers/801"), "POST").size(), 1);
        QVERIFY(t.shown(QStringLiteral("officerArchiveRestore_0")));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }
};

QTEST_MAIN(OfficerSchedulePagesTest)
#include "officer_schedule_pages_test.moc"
