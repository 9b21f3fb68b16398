// The record list over the fake server's sample data: 47 officers over three pages, the one
// fallback from a page past the end, the search pause, the status chips, the 20-officer
// selection, creating through the editor, and the session-changed page.

#include "features/management/management_list_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// A list page bound to the session of the account that signed in. As with the home screen, a
// failed sign-in leaves state null, and the tests check for that first.
struct List {
    ManagementDemo d;
    std::unique_ptr<ManagementListState> state;

    List(const QString &login, ManagementModule module)
    {
        if (!d.signIn(login))
            return;
        state = std::make_unique<ManagementListState>(&d.host);
        // Container, session and module are all in place before componentComplete(), so the first
        // load already has what it needs to ask for the right list.
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setModule(module);
        state->componentComplete();
        settle();
    }
    // Same order as for the other fixtures: the state is dropped, then its pending events run
    // while its host is alive.
    ~List()
    {
        state.reset();
        pumpEvents();
    }
    // Only looks at loading. During the search pause nothing is loading yet, so a search test has
    // to advance the clock before it calls this.
    bool settle() { return pumpUntil([this] { return !state->loading(); }); }
    QString path() const { return QStringLiteral("/") + managementModuleSegment(state->module()); }
    // The requests recorded for the list itself, oldest first, so last() is the newest. Tests
    // either clear the record or note its size before the step they want to count.
    QList<RecordedRequest> gets() const { return d.requests(path(), "GET"); }
};

} // namespace

class ManagementListDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, also after a failed one. AppLifecycle is a single instance
    // for the whole process, so a test that stopped while it was hidden would otherwise pass that
    // state on to the next.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void fortySevenOfficersOverThreePages()
    {
        List l(QStringLiteral("quantri"), ManagementModule::officers);
        QVERIFY(l.state);
        // 47 records at 20 a page give 20, 20 and 7 rows. The header keeps the total of 47 on
        // every page, and the arrows are off only at the two ends.
        for (int page = 1; page <= 3; ++page) {
            QCOMPARE(l.state->headerText(), QStringLiteral("47 hồ sơ"));
            QCOMPARE(l.state->pageText(), QStringLiteral("Trang %1/3").arg(page));
            QCOMPARE(l.state->rows()->rowCount(), page < 3 ? 20 : 7);
            QCOMPARE(l.state->previousEnabled(), page > 1);
            QCOMPARE(l.state->nextEnabled(), page < 3);
            l.state->nextPage();
            QVERIFY(l.settle());
        }
        QCOMPARE(l.gets().last().queryValue(QStringLiteral("per_page")), QStringLiteral("20"));
        QVERIFY(l.state->createShown());
        QCOMPARE(l.state->createText(), QStringLiteral("Thêm hồ sơ nhân sự"));
    }

    void pastTheEndFallsBackToTheLastPageOnce()
    {
        List l(QStringLiteral("quantri"), ManagementModule::officers);
        QVERIFY(l.state);
        l.d.server->backend().clearRequests();
        // Page 5 of 3 takes two requests: the first asks for page 5 and finds it past the end, the
        // second asks for page 3 and its rows are shown.
        l.state->reloadPage(5);
        QVERIFY(l.settle());
        QCOMPARE(l.state->page(), 3);
        QCOMPARE(l.state->body(), ManagementListState::Body::Rows);
        const QList<RecordedRequest> gets = l.gets();
        QCOMPARE(gets.size(), 2);
        QCOMPARE(gets[0].queryValue(QStringLiteral("page")), QStringLiteral("5"));
        QCOMPARE(gets[1].queryValue(QStringLiteral("page")), QStringLiteral("3"));

        // Typed meanwhile: the empty page stays.
        l.d.server->backend().clearRequests();
        // The text is typed before the answer for page 5 has been handled, and that cancels the
        // fallback. The clock is not advanced, so the search sends nothing either: one request in
        // all, and the page number stays 5.
        l.state->reloadPage(5);
        l.state->setSearchText(QStringLiteral("Trần"));
        QVERIFY(l.settle());
        QCOMPARE(l.gets().size(), 1);
        QCOMPARE(l.state->body(), ManagementListState::Body::Empty);
        QCOMPARE(l.state->page(), 5);
    }

    void threeKeystrokesMakeOneRequest()
    {
        List l(QStringLiteral("quantri"), ManagementModule::officers);
        QVERIFY(l.state);
        // Starts from page 2 so that page=1 in the search request proves that a new query goes
        // back to the first page.
        l.state->nextPage();
        QVERIFY(l.settle());
        l.d.server->backend().clearRequests();
        // The keystrokes fall at 0, 100 and 200 ms on the test clock, which moves only when
        // advanced. Each one restarts the pause, so nothing has been sent by the third.
        l.state->setSearchText(QStringLiteral("T"));
        l.d.clock->advance(std::chrono::milliseconds(100));
        l.state->setSearchText(QStringLiteral("Tr"));
        l.d.clock->advance(std::chrono::milliseconds(100));
        l.state->setSearchText(QStringLiteral("Trầ "));
        QVERIFY(l.gets().isEmpty());
        l.d.clock->advance(ManagementListState::searchPause);
        QVERIFY(l.settle());
        const QList<RecordedRequest> gets = l.gets();
        QCOMPARE(gets.size(), 1);
        // The typed text ended in a space; the query is sent without it.
        QCOMPARE(gets[0].queryValue(QStringLiteral("q")), QStringLiteral("Trầ"));
        QCOMPARE(gets[0].queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QVERIFY(l.state->rows()->rowCount() > 0);
    }

    void theTwentyFirstOfficerCannotBeChosen()
    {
        List l(QStringLiteral("quantri"), ManagementModule::officers);
        QVERIFY(l.state);
        QVERIFY(l.state->scheduleMenuShown());
        l.state->startSelection();
        QVERIFY(l.state->selecting());
        QVERIFY(!l.state->reviewEnabled());
        // Fills the selection with the whole first page, which is exactly the limit of 20.
        for (int row = 0; row < 20; ++row)
            l.state->toggleRow(row);
        QCOMPARE(l.state->selectionText(), QStringLiteral("20/20 đã chọn"));
        l.state->nextPage();
        QVERIFY(l.settle());
        QVERIFY(l.state->selecting());
        const QModelIndex first = l.state->rows()->index(0);
        QVERIFY(!l.state->rows()->data(first, ManagementRecordListModel::CheckEnabledRole).toBool());
        // With the limit reached, tapping an unchosen row neither adds a 21st target nor opens the
        // officer's page, because the list is still selecting.
        l.state->openRow(0);
        QCOMPARE(l.state->targets().size(), size_t(20));
        // The navigator must still be empty while the choice stands.
        QCOMPARE(l.d.navigator.depth(), 0);
        // A return to the window reloads the page and keeps the choice.
        const qsizetype before = l.gets().size();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QVERIFY(pumpUntil([&] { return l.gets().size() > before && !l.state->loading(); }));
        QCOMPARE(l.state->targets().size(), size_t(20));
        // Going offline ends the selection.
        l.d.g.connectivity->set(false);
        // Ending the selection must also empty the targets, so nothing chosen before the break is
        // carried over.
        QVERIFY(pumpUntil([&] { return !l.state->selecting(); }));
        QVERIFY(l.state->targets().empty());
    }

    void theArchiveAndTheBatchScheduleOpenTheirPages()
    {
        List l(QStringLiteral("quantri"), ManagementModule::officers);
        QVERIFY(l.state);
        QVERIFY(l.state->officerArchiveShown());
        l.state->openOfficerArchive();
        QVERIFY(pumpUntil([&] { return l.d.navigator.depth() == 1; }));
        QCOMPARE(l.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("management/officer-archive"));
        // Taken before the pop, because returning from the archive is what makes the list ask
        // again.
        const qsizetype before = l.gets().size();
        l.d.navigator.pop();
        QVERIFY(pumpUntil([&] { return l.gets().size() > before && !l.state->loading(); }));

        // Waits until the reload above is finished, since the rows toggled next are addressed by
        // their position in the list.
        l.state->startSelection();
        l.state->toggleRow(1);
        l.state->toggleRow(0);
        l.state->reviewSelection();
        QVERIFY(pumpUntil([&] { return l.d.navigator.depth() == 1; }));
        const QVariantMap batch = l.d.navigator.entry(0);
        QCOMPARE(batch.value(QStringLiteral("name")).toString(), QStringLiteral("management/batch-schedule"));
        // Both chosen rows must reach the schedule page through its "targets" property.
        QCOMPARE(batch.value(QStringLiteral("properties")).toMap().value(QStringLiteral("targets")).toList().size(), 2);
        // Closing with true as the result ends the selection, which the reviewed batch has used
        // up.
        l.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !l.state->selecting(); }));
    }

    void statusChipsStayOnceReceived()
    {
        List l(QStringLiteral("quantri"), ManagementModule::contracts);
        QVERIFY(l.state);
        QVERIFY(l.state->chipsShown());
        QCOMPARE(l.state->chips()->rowCount(), 4);
        // The status goes to the server as a query value and leaves one row. The chips must remain
        // although the list is now filtered, so that another status can be picked.
        l.state->chooseStatus(QStringLiteral("expired"));
        QVERIFY(l.settle());
        QCOMPARE(l.gets().last().queryValue(QStringLiteral("status")), QStringLiteral("expired"));
        QCOMPARE(l.state->rows()->rowCount(), 1);
        QVERIFY(l.state->chipsShown());
        // A search that matches nothing, made with the status still chosen, gives the empty body
        // with the message for a search without results.
        l.state->setSearchText(QStringLiteral("không có"));
        l.d.clock->advance(ManagementListState::searchPause);
        QVERIFY(l.settle());
        QCOMPARE(l.state->body(), ManagementListState::Body::Empty);
        QCOMPARE(l.state->emptyMessage(), QStringLiteral("Không tìm thấy kết quả phù hợp."));
    }

    void aChangedAccountEndsThePageForGood()
    {
        List l(QStringLiteral("giamdoc"), ManagementModule::companies);
        QVERIFY(l.state);
        QVERIFY(!l.state->sessionChanged());
        QVERIFY(l.d.signIn(QStringLiteral("quantri")));
        QVERIFY(pumpUntil([&] { return l.state->sessionChanged(); }));
        // Signing in with the first login again must not revive the page. Events are pumped before
        // the final check, so a state that wrongly recovered would have had the chance to do so.
        QVERIFY(l.d.signIn(QStringLiteral("giamdoc")));
        pumpEvents();
        QVERIFY(l.state->sessionChanged());
    }
};

QTEST_MAIN(ManagementListDemoServerTest)
#include "management_list_demo_server_test.moc"
