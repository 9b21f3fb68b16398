// The management pages in real QML, offscreen, over the fake server's sample data: the home's
// tiles open the officer list, its filter sheet applies, its create button opens the editor with
// everything it needs, the resignation dialog opens and cancels, and an officer's detail shows
// the tab tapped and opens the screen of the tile tapped.

#include "features/management/detail/management_detail_state.h"
#include "features/management/management_resignation_dialog.h"
#include "management_demo.h"
#include "support/page_host.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The management home itself, its tiles live.
const HostedPage home{.page = R"(Item {
    required property ContainerHandle container
    ManagementScreen { objectName: "home"; container: parent.container; anchors.fill: parent; active: true }
})",
                      .imports = {"Vudar.Management"}};

// Holds what one test needs. h is declared after d, so it is destroyed first: the QML pages go
// while the container they read is still there.
struct Pages {
    ManagementDemo d;
    QmlHarness h{QSize(1100, 760)};

    // The && keeps the page from loading, and d.handle from being read, unless the sign-in
    // succeeded. A false result covers both steps, so callers print h.errors() beside it.
    bool load(const QString &login)
    {
        return d.signIn(login) && loadHostedPage(h, d.handle.get(), home);
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    // Looks the name up again on every poll, because a page that was just pushed may not have
    // built its items yet. The result of pumpUntil is dropped, so visibility is tested once more:
    // after a timeout, item may be null or may point at something hidden, and both come back as
    // nullptr.
    QObject *shown(const QString &name)
    {
        QObject *item = nullptr;
        pumpUntil([&] {
            item = h.findObject(name);
            auto *quick = qobject_cast<QQuickItem *>(item);
            return quick && quick->isVisible();
        });
        auto *quick = qobject_cast<QQuickItem *>(item);
        return quick && quick->isVisible() ? item : nullptr;
    }
    // Invokes clicked by name instead of sending a mouse event, so the item's place and size on
    // the offscreen window do not matter. It is false when the item never became visible or has no
    // clicked to invoke.
    bool click(const QString &name)
    {
        QObject *item = shown(name);
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
};

} // namespace

class ManagementPagesDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void anOfficerTabThenATileOpensTheAccountEditor()
    {
        Pages p;
        QVERIFY2(p.load(QStringLiteral("quantri")), qPrintable(p.h.errors()));
        // Counts the runs of the callback given to the detail route below.
        int changes = 0;
        p.navigator()->push(managementDetailRoute(p.d.handle.get(), p.d.session, ManagementModule::officers, 9103, {},
                                                  ManagementOfficerSection::profile, [&changes] { ++changes; }));
        QVERIFY(p.shown(QStringLiteral("officerTile_attendance")));
        QVERIFY(p.shown(QStringLiteral("officerOffboard")));
        // Read with findObject, not shown(): the card must already exist but be hidden behind
        // another tab, and shown() would wait for it until the timeout. The null check stops a
        // missing card from passing as a hidden one.
        auto *account = qobject_cast<QQuickItem *>(p.h.findObject(QStringLiteral("officerAccountCard")));
        QVERIFY(account && !account->isVisible());
        QVERIFY(p.click(QStringLiteral("managementDetailTab_2")));
        QVERIFY(p.shown(QStringLiteral("officerAccountCard")));
        QVERIFY(p.click(QStringLiteral("officerTile_accountStatus")));
        // The hosted home is not counted in the depth: the detail is entry 0 and the screen opened
        // by the tile is entry 1.
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 2; }));
        QCOMPARE(p.navigator()->entry(1).value(QStringLiteral("name")).toString(), QStringLiteral("management/officer-account"));
        // Closing the editor with true tells the detail that something was saved; the detail then
        // runs the callback passed in its route.
        p.navigator()->pop(true);
        QVERIFY(pumpUntil([&] { return changes == 1; }));
        // Back on the same tab, read again.
        QVERIFY(p.shown(QStringLiteral("officerAccountCard")));
        QVERIFY(p.click(QStringLiteral("managementDetailTab_1")));
        // The number is shown masked, with bullets for everything before its last four digits.
        QCOMPARE(p.shown(QStringLiteral("officerIdentityNumber"))->property("text").toString(), QStringLiteral("••••••••1234"));
        // Read again at the end, since the pages opened after load() can add errors of their own.
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    void fromTheHomeToTheEditor()
    {
        Pages p;
        QVERIFY2(p.load(QStringLiteral("quantri")), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("managementTile_0")));
        QVERIFY(p.shown(QStringLiteral("managementListPage")));
        QObject *count = p.shown(QStringLiteral("managementListCount"));
        QVERIFY(count);
        // The list page is visible before its count is filled in, so the text is polled. Once it
        // is there, the pager is read straight away: 47 records make 3 pages.
        QVERIFY(pumpUntil([&] { return count->property("text").toString() == QStringLiteral("47 hồ sơ"); }));
        QCOMPARE(p.shown(QStringLiteral("managementPageText"))->property("text").toString(), QStringLiteral("Trang 1/3"));

        QVERIFY(p.click(QStringLiteral("managementOfficerFilters")));
        QVERIFY(p.shown(QStringLiteral("managementOfficerFilterSheet")));
        QVERIFY(p.click(QStringLiteral("managementFilterApply")));
        // Depth 1 is the list with nothing above it. Waiting for that makes sure the sheet has
        // closed before the create button is tapped.
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 1; }));

        QVERIFY(p.click(QStringLiteral("managementListCreate")));
        QVERIFY(p.shown(QStringLiteral("managementEditorPage")));
        QCOMPARE(p.shown(QStringLiteral("managementEditorTitle"))->property("text").toString(), QStringLiteral("Thêm hồ sơ nhân sự"));
        QVERIFY(p.shown(QStringLiteral("managementField_display_name")));
        QVERIFY(p.shown(QStringLiteral("managementChoice_branch")));
        QVERIFY(p.shown(QStringLiteral("managementAccountSection")));
        QCOMPARE(p.shown(QStringLiteral("managementEditorSave"))->property("text").toString(), QStringLiteral("Lưu hồ sơ nhân sự"));
        // Saving the empty form must keep the editor open and put the error on the name field.
        QVERIFY(p.click(QStringLiteral("managementEditorSave")));
        // The QML item hands out its FormField through the field property. Both the item and that
        // pointer are tested for null on every poll, so a field that is not ready means another
        // try, not a crash.
        QVERIFY(pumpUntil([&] {
            QObject *field = p.h.findObject(QStringLiteral("managementField_display_name"));
            return field && field->property("field").value<widgets::FormField *>()
                && field->property("field").value<widgets::FormField *>()->error() == QStringLiteral("Hãy nhập họ và tên.");
        }));
        // Nothing was typed, so the editor lets itself be left without a question and the list is
        // on top again.
        p.navigator()->maybePop();
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 1; }));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    void theResignationDialogOpensAndCancels()
    {
        Pages p;
        QVERIFY2(p.load(QStringLiteral("quantri")), qPrintable(p.h.errors()));
        QObject *home = p.shown(QStringLiteral("home"));
        QVERIFY(home);
        // The task is kept, not awaited: the dialog has to stay open while the lines below work in
        // it, and its answer is collected at the end.
        QCoro::Task<std::optional<ManagementResignation>> task
            = openResignationDialog(home, QPointer<rt::ContainerHandle>(p.d.handle.get()), p.d.session, true);
        QVERIFY(p.shown(QStringLiteral("managementResignationDialog")));
        QVERIFY(p.shown(QStringLiteral("resignationNotice")));
        // Confirming without a day leaves the dialog open with an error beside the date.
        QVERIFY(p.click(QStringLiteral("resignationConfirm")));
        QCOMPARE(p.shown(QStringLiteral("resignationDateError"))->property("text").toString(), QStringLiteral("Hãy chọn ngày nghỉ việc."));
        QVERIFY(p.click(QStringLiteral("resignationCancel")));
        // waitForTask gives back the optional the dialog closed with. Cancelling must leave it
        // empty; a day and reason pair would make this fail.
        QVERIFY(!waitForTask(std::move(task)));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }
};

// The test class sits in a .cpp file, so its moc output has to be included after it for Q_OBJECT
// to link.
QTEST_MAIN(ManagementPagesDemoServerTest)
#include "management_pages_demo_server_test.moc"
