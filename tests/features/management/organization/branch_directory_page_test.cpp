// The branch directory and a branch's director accounts in real QML, offscreen, over the fake
// server: the directory's rows and actions, its add dialog with the password typed into the real
// field and emptied as the request starts, and the directors' rows with their action menu.

#include "features/management/organization/branch_directors_state.h"
#include "features/management/organization/branch_directory_state.h"
#include "features/management/organization/organization_routes.h"
#include "features/management/management_demo.h"
#include "support/page_host.h"

#include <QQuickItem>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Gives null both for a name that is not found and for an item that is hidden, so a null result
// reads as "not on screen".
QQuickItem *shownItem(QmlHarness &h, const QString &name)
{
    auto *item = qobject_cast<QQuickItem *>(h.findObject(name));
    return item && item->isVisible() ? item : nullptr;
}

// Sends one key click per byte to the input's window, which hands keys to the item with active
// focus; hence the forced focus first. Since it goes byte by byte, the text has to be plain ASCII,
// as in "Chi nhanh Ben Cat".
void type(QQuickItem *input, const char *text)
{
    input->forceActiveFocus();
    for (const char *c = text; *c; ++c)
        QTest::keyClick(input->window(), *c);
}

// Invokes clicked by name instead of sending a mouse event, so position and overlapping items play
// no part. A null item gives false, which lets callers pass the result of shownItem straight in.
bool click(QQuickItem *item)
{
    return item && QMetaObject::invokeMethod(item, "clicked");
}

} // namespace

// Qt Test runs each private slot as a test of its own. Every one builds its own demo and harness,
// so no branch, session or page carries over.
class BranchDirectoryPageTest : public QObject {
    Q_OBJECT

private slots:
    void theDirectoryShowsItsBranchesAndAddsOneThroughItsDialog()
    {
        // Declared before the harness because locals are destroyed in reverse order: the QML page
        // was given the demo's handle and has to go first.
        ManagementDemo d;
        QmlHarness h{QSize(900, 760)};
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        QVERIFY2(loadHostedPage(h, d.handle.get()), qPrintable(h.errors()));
        auto *navigator = hostNavigator(h);
        QVERIFY(navigator);
        navigator->push(branchDirectoryRoute(d.handle.get(), d.session, true));
        QVERIFY(pumpUntil([&] { return shownItem(h, QStringLiteral("branchName_0")) != nullptr; }));
        QCOMPARE(shownItem(h, QStringLiteral("branchName_0"))->property("text").toString(), QStringLiteral("Chi nhánh Bình Dương"));
        QVERIFY(shownItem(h, QStringLiteral("branchDirectors_0")));
        QVERIFY(shownItem(h, QStringLiteral("branchRename_0")));
        // The fake server holds 22 branches and a page takes 20, which makes two pages.
        QCOMPARE(shownItem(h, QStringLiteral("branchDirectoryPageText"))->property("text").toString(), QStringLiteral("Trang 1/2"));

        QQuickItem *add = shownItem(h, QStringLiteral("branchDirectoryAdd"));
        QVERIFY(add);
        QVERIFY(click(add));
        QQuickItem *nameInput = nullptr;
        // The lambda stores what it finds, so nameInput holds the item from the poll that ended
        // the wait.
        QVERIFY(pumpUntil([&] { return (nameInput = shownItem(h, QStringLiteral("branchNameFieldInput"))) != nullptr; }));
        type(nameInput, "Chi nhanh Ben Cat");
        QQuickItem *passwordInput = shownItem(h, QStringLiteral("branchPasswordFieldInput"));
        QVERIFY(passwordInput);
        // 2 is TextInput.Password in Qt Quick, the mode that masks the typed characters.
        QCOMPARE(passwordInput->property("echoMode").toInt(), 2);
        type(passwordInput, "123456");
        QVERIFY(click(shownItem(h, QStringLiteral("branchNameEditorConfirm"))));
        // Read straight after the click, with no events pumped in between: the field has to be
        // emptied within the click handler itself, not when the answer arrives.
        QCOMPARE(passwordInput->property("text").toString(), QString());
        // Asks findObject, not shownItem, so the dialog has to be gone altogether; one that is
        // merely hidden would keep the wait going.
        QVERIFY(pumpUntil([&] { return !h.findObject(QStringLiteral("branchNameEditorDialog")); }));
        const QList<RecordedRequest> posts = d.requests(QStringLiteral("/organization/branches"), "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromStdString(std::string(posts.first().json()->as_object().at("name").as_string())),
                 QStringLiteral("Chi nhanh Ben Cat"));
        // Checked last so that QML errors raised by the dialog count too, not just those from
        // loading the page.
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    void theDirectorsPageShowsEachAccountWithItsMenu()
    {
        ManagementDemo d;
        QmlHarness h{QSize(900, 760)};
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        QVERIFY2(loadHostedPage(h, d.handle.get()), qPrintable(h.errors()));
        auto *navigator = hostNavigator(h);
        QVERIFY(navigator);
        // The branch is built by hand, without going through the directory. Its last value has 64
        // characters, the length the rename test expects of expected_revision.
        navigator->push(branchDirectorsRoute(d.handle.get(), d.session,
                                             DirectoryBranch{3, QStringLiteral("Chi nhánh Bình Dương"), true, QString(64, u'a')}));
        QVERIFY(pumpUntil([&] { return shownItem(h, QStringLiteral("directorName_1")) != nullptr; }));
        QCOMPARE(shownItem(h, QStringLiteral("directorName_0"))->property("text").toString(), QStringLiteral("Lê Quốc Hùng"));
        QCOMPARE(shownItem(h, QStringLiteral("directorSubtitle_1"))->property("text").toString(),
                 QStringLiteral("gd.binhduong2 · Đang khóa\nCần đổi mật khẩu lần đầu"));
        QVERIFY(shownItem(h, QStringLiteral("branchDirectorsProvision")));
        // Passes whether the page text is hidden or was not created at all.
        QVERIFY(!shownItem(h, QStringLiteral("branchDirectorsPageText")));
        QQuickItem *menu = shownItem(h, QStringLiteral("directorMenu_0"));
        QVERIFY(menu);
        QVERIFY(click(menu));
        // The entries are numbered from 0, so finding 3 and not 4 means the menu of this row ends
        // at its fourth action. The wait has to come first: before the menu is built, the check
        // for 4 would pass for nothing.
        QVERIFY(pumpUntil([&] { return h.findObject(QStringLiteral("directorAction_0_3")) != nullptr; }));
        QVERIFY(!h.findObject(QStringLiteral("directorAction_0_4")));
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    // Follows one move across two pages: the action on the directors' page opens the directory as
    // a chooser, and the choice made there leads to the editor with its note. The steps call the
    // state objects directly, so the menu and the row clicks are not exercised here.
    void aMoveTakesItsTargetFromTheChooserPage()
    {
        ManagementDemo d;
        QmlHarness h{QSize(900, 760)};
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        QVERIFY2(loadHostedPage(h, d.handle.get()), qPrintable(h.errors()));
        auto *navigator = hostNavigator(h);
        QVERIFY(navigator);
        navigator->push(branchDirectorsRoute(d.handle.get(), d.session,
                                             DirectoryBranch{3, QStringLiteral("Chi nhánh Bình Dương"), true, QString(64, u'a')}));
        QVERIFY(pumpUntil([&] { return shownItem(h, QStringLiteral("directorName_0")) != nullptr; }));
        // The page is dereferenced at once, so this relies on the wait above having seen a row of
        // it. The cast gives null if pageState holds another type, which the next check catches.
        auto *directors = h.findObject(QStringLiteral("branchDirectorsPage"))->property("pageState").value<BranchDirectorsState *>();
        QVERIFY(directors);
        // The action's index is looked up in all(), so reordering the actions does not break the
        // test. The serial ties the call to the page of rows now shown.
        directors->act(0, int(branchDirectorAction::all().indexOf(BranchDirectorAction::transfer)), directors->pageSerial());
        QVERIFY(pumpUntil([&] { return shownItem(h, QStringLiteral("branchName_1")) != nullptr; }));
        auto *chooser = h.findObject(QStringLiteral("branchDirectoryPage"))->property("pageState").value<BranchDirectoryState *>();
        QVERIFY(chooser);
        QCOMPARE(chooser->title(), QStringLiteral("Chọn chi nhánh đích"));
        // Row 0 is Chi nhánh Bình Dương, the branch being left, so the target is row 1, Chi nhánh
        // Thủ Đức, which the note below has to name.
        chooser->choose(1, chooser->pageSerial());
        QQuickItem *note = nullptr;
        QVERIFY(pumpUntil([&] { return (note = shownItem(h, QStringLiteral("directorEditorNote"))) != nullptr; }));
        // A wait of its own, since the note may show while the chooser page is still on its way
        // out.
        QVERIFY(pumpUntil([&] { return !shownItem(h, QStringLiteral("branchDirectoryPage")); }));
        QCOMPARE(note->property("text").toString(), QStringLiteral("Đặt Chi nhánh Thủ Đức làm chi nhánh chính, giữ quyền hiện có. "
                                                                   "Giám đốc sẽ đăng nhập lại để nhận phạm vi mới."));
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }
};

// Supplies main with an application object. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(BranchDirectoryPageTest)
#include "branch_directory_page_test.moc"
