// The resignation dialog: a day and a reason, the pair it closes with, and the draft erased for
// good once the session or the access moves (a plain return to the window keeps it).

#include "core/management/management_branch_selection.h"
#include "core/providers/graph_fixture.h"
#include "features/management/management_resignation_dialog.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The dialog's state without any QML. The members build on one another: the handle wraps the
// container in g, and the dialog takes the handle, so their order also gives the right order of
// destruction.
struct Dialog {
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<ManagementResignationDialogState> dialog;

    // The capabilities answer is set before the sign-in, and the session is read after it, so the
    // dialog is tied to the account just signed in. start() comes last, before a test touches the
    // draft.
    explicit Dialog(bool lock = true)
    {
        g.answerCapabilities({});
        g.signIn(TestUser{.id = QStringLiteral("1"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        dialog = std::make_unique<ManagementResignationDialogState>(handle.get(), g.container->read(currentSessionProvider), lock);
        dialog->start();
    }
    // The dialog goes first and the event loop runs once more while g and the handle still exist,
    // so work left in the queue does not meet a destroyed container.
    ~Dialog()
    {
        dialog.reset();
        pumpEvents();
    }
};

} // namespace

class ManagementResignationDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and data row. AppLifecycle is one instance for the whole process, so a
    // test that fails between hidden and resumed would otherwise leave the next one in the
    // background.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void closesWithThePickedDayAndTheTrimmedReason()
    {
        Dialog d;
        QVERIFY(d.dialog->allowed());
        QVERIFY(d.dialog->noticeShown());
        // Asking for the result is also what validates: with nothing filled in, both errors appear
        // at once, not just the first.
        QVERIFY(!d.dialog->result());
        QCOMPARE(d.dialog->dateError(), QStringLiteral("Hãy chọn ngày nghỉ việc."));
        QCOMPARE(d.dialog->reason()->error(), QStringLiteral("Hãy nhập lý do nghỉ việc."));
        // The day goes in and comes out in ISO form; dateText() is the day-first form shown on
        // screen.
        d.dialog->pickDate(QStringLiteral("2025-03-05"));
        QCOMPARE(d.dialog->dateText(), QStringLiteral("05/03/2025"));
        // The reason is trimmed before it is judged, so three spaces count as no reason even
        // though the day is now set.
        d.dialog->reason()->setText(QStringLiteral("   "));
        QVERIFY(!d.dialog->result());
        d.dialog->reason()->setText(QStringLiteral("  Chuyển công tác  "));
        QCOMPARE(d.dialog->result(), std::optional<ManagementResignation>({QStringLiteral("2025-03-05"), QStringLiteral("Chuyển công tác")}));
        // A reason of 2000 characters comes through whole.
        d.dialog->reason()->setText(QString(2000, u'x'));
        QCOMPARE(d.dialog->result()->reason.size(), 2000);
        QVERIFY(!Dialog(false).dialog->noticeShown());
    }

    // The first two rows are the ends of the range and are both taken. The third is the day right
    // after the end, and the fourth is a day that February never has.
    void daysOutsideTheRangeAreNotTaken_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first") << "1900-01-01" << "01/01/1900";
        QTest::newRow("last") << "2100-01-01" << "01/01/2100";
        QTest::newRow("after") << "2100-01-02" << "";
        QTest::newRow("not a day") << "2025-02-30" << "";
    }
    void daysOutsideTheRangeAreNotTaken()
    {
        QFETCH(QString, day);
        QFETCH(QString, shown);
        Dialog d;
        d.dialog->pickDate(day);
        QCOMPARE(d.dialog->dateText(), shown);
    }

    void anAccessChangeErasesTheDraftForGood()
    {
        Dialog d;
        d.dialog->pickDate(QStringLiteral("2026-01-31"));
        d.dialog->reason()->setText(QStringLiteral("Nghỉ hưu"));
        d.g.container->read(managementAccessRevisionProvider.notifier())->invalidate();
        // The change reaches the dialog through the event loop, so it is waited for, not read at
        // once.
        QVERIFY(pumpUntil([&] { return d.dialog->discarded(); }));
        QVERIFY(!d.dialog->allowed());
        QCOMPARE(d.dialog->dateText(), QString());
        QCOMPARE(d.dialog->reason()->text(), QString());
        // A day picked afterwards is not kept.
        d.dialog->pickDate(QStringLiteral("2026-02-01"));
        QCOMPARE(d.dialog->dateText(), QString());
        QVERIFY(!d.dialog->result());
    }

    void anotherAccountErasesTheDraft()
    {
        Dialog d;
        d.dialog->reason()->setText(QStringLiteral("Nghỉ hưu"));
        // The role stays the same and the id alone differs, so a change of account is enough to
        // erase the draft.
        d.g.signIn(TestUser{.id = QStringLiteral("2"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        QVERIFY(pumpUntil([&] { return d.dialog->discarded(); }));
        QCOMPARE(d.dialog->reason()->text(), QString());
    }

    // A return to the window moves the revision, and loses nothing typed.
    void aReturnToTheWindowKeepsTheDraft()
    {
        Dialog d;
        d.dialog->pickDate(QStringLiteral("2026-01-31"));
        d.dialog->reason()->setText(QStringLiteral("Nghỉ hưu"));
        // Taken before the window is hidden. Without the comparison below, the test would also
        // pass if the revision had never moved.
        const qint64 before = d.g.container->read(managementAccessRevisionProvider);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QVERIFY(pumpUntil([&] { return d.g.container->read(managementAccessRevisionProvider) > before; }));
        // Gives a late erase the chance to happen before the draft is checked.
        pumpEvents();
        QVERIFY(d.dialog->allowed());
        QCOMPARE(d.dialog->dateText(), QStringLiteral("31/01/2026"));
        QCOMPARE(d.dialog->reason()->text(), QStringLiteral("Nghỉ hưu"));
    }
};

QTEST_MAIN(ManagementResignationDialogTest)
#include "management_resignation_dialog_test.moc"
