// The workers list over the fake server's sample data: 45 workers over three pages for the
// administrator, the search pause and Enter, the status chips, the advanced filter sheet and what
// it returns, the cards, the reconciliation entry, and the session-changed page.

#include "features/management/workers/worker_filter_sheet.h"
#include "features/management/workers/workers_list_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Drives the list's state object directly, without QML, and judges it by its properties, by the
// GET requests the demo server recorded and by the entries on the demo's navigator. Workers signs
// in, builds the state and waits for the first load; a test then acts, settles and compares.
// Filter choices travel in a loop: openFilters puts a sheet on the navigator, sheet() fetches it
// from there, apply or reset gives it a result, and pop(true) hands that back to the list. The
// search pause runs on the demo's clock, so it passes only when a test advances it.
struct Workers {
    ManagementDemo d;
    QObject page;
    std::unique_ptr<ManagementWorkersState> state;

    // With `onRoute` the list stands on a route of its own, which the pages it opens cover.
    explicit Workers(const QString &login, bool onRoute = false)
    {
        // The page is a plain member, so the host must not be left owning it; the destructor takes
        // it out again.
        page.setParent(&d.host);
        // A failed sign-in leaves state null, which is why the tests check w.state before anything
        // else.
        if (!d.signIn(login))
            return;
        // The route is pushed before the state exists, so the list starts at depth 1 and a page it
        // opens makes depth 2. Without a route the navigator starts empty and the first thing
        // opened is entry 0.
        if (onRoute) {
            rt::HostLink *link = rt::HostLink::attach(&page);
            link->setNavigator(&d.navigator);
            link->setRouteId(d.navigator.pushPage(QStringLiteral("qrc:/qt/qml/Vudar/Management/WorkersPage.qml")));
        }
        state = std::make_unique<ManagementWorkersState>(&page);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        // QML calls this hook itself once an object's properties are set. No QML engine creates
        // the state here, so it is called by hand, after the container and session it works with.
        state->componentComplete();
        settle();
    }
    ~Workers()
    {
        // The state goes first, while the page and container it was given still exist. The events
        // pumped afterwards then run with the state gone but the demo still standing.
        state.reset();
        page.setParent(nullptr);
        pumpEvents();
    }
    // Tells only that nothing is loading now: a load that has not started yet looks the same as
    // one that has finished. Where a reload begins later, as after a pop, tests first wait for the
    // new request and settle after that.
    bool settle() { return pumpUntil([this] { return !state->loading(); }); }
    QList<RecordedRequest> gets() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : d.server->backend().requestsTo(QStringLiteral("/api/erp-mobile/v1/workers"), "GET")) {
            // Filter options are fetched from the same path with a filter_options query. Leaving
            // them out makes the counts in the tests mean loads of the list alone.
            if (r.queryValue(QStringLiteral("filter_options")).isEmpty())
                out.push_back(r);
        }
        return out;
    }
    // The sheet the list opened, once it is on the navigator.
    ManagementWorkerFilterSheet *sheet()
    {
        // Waits for a depth of exactly 1, so this suits a list built without onRoute; with a route
        // of its own, entry 0 would be the list. A null return means no sheet came, so callers
        // check it before use.
        if (!pumpUntil([this] { return d.navigator.depth() == 1; }))
            return nullptr;
        const QVariantMap properties = d.navigator.entry(0).value(QStringLiteral("properties")).toMap();
        return properties.value(QStringLiteral("sheet")).value<ManagementWorkerFilterSheet *>();
    }
};

// Reads through the model as a view would. A value that is no number comes back as 0, so a lower
// bound on an id also catches a missing one.
int cardRole(ManagementWorkersState &state, int row, int role)
{
    return state.cards()->data(state.cards()->index(row), role).toInt();
}

QString cardText(ManagementWorkersState &state, int row, int role)
{
    return state.cards()->data(state.cards()->index(row), role).toString();
}

} // namespace

class WorkersListDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row, also after a failed one. The
    // lifecycle object is shared by the whole process, so a test that stopped while hidden would
    // otherwise leave the next one hidden.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void fortyFiveWorkersOverThreePages()
    {
        Workers w(QStringLiteral("quantri"));
        QVERIFY(w.state);
        for (int page = 1; page <= 3; ++page) {
            QCOMPARE(w.state->body(), ManagementWorkersState::Body::Cards);
            QCOMPARE(w.state->totalText(), QStringLiteral("45 lao động"));
            QCOMPARE(w.state->pageText(), QStringLiteral("Trang %1/3").arg(page));
            // 45 workers at 20 a page give 20, 20 and 5 cards.
            QCOMPARE(w.state->cards()->rowCount(), page < 3 ? 20 : 5);
            QCOMPARE(w.state->previousEnabled(), page > 1);
            QCOMPARE(w.state->nextEnabled(), page < 3);
            // Also called on the last round, where nextEnabled is false; the state must still
            // settle.
            w.state->nextPage();
            QVERIFY(w.settle());
        }
        QCOMPARE(w.gets().last().queryValue(QStringLiteral("per_page")), QStringLiteral("20"));
        QVERIFY(w.state->createShown());
        // The director sees the home branch's 30 only.
        Workers director(QStringLiteral("giamdoc"));
        QVERIFY(director.state);
        QCOMPARE(director.state->totalText(), QStringLiteral("30 lao động"));
        QCOMPARE(director.state->pageText(), QStringLiteral("Trang 1/2"));
    }

    void cardsShowTheirRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("working");
        QTest::newRow("badge and date") << R"({"id":5,"full_name":"A","factory_badge_code":"SM-1","worker_code":"LD5","start_date":"2024-03-05","source_name":"Mai","status":"Đang làm"})"
                                        << "Mã thẻ: SM-1" << "Vào làm: 05/03/2024 · Người tuyển: Mai" << true << true;
        // A badge of blanks counts as none, so the worker code takes its place. The id is a string
        // here and still opens, and the all-zero date shows as a dash.
        QTest::newRow("the worker code stands in") << R"({"id":"6","factory_badge_code":" ","worker_code":"LD6","start_date":"0000-00-00","status":"Tạm nghỉ"})"
                                                   << "Mã thẻ: LD6" << "Vào làm: — · Người tuyển: —" << true << false;
        // The date is only rearranged, not checked against a calendar: 2024-13-40 becomes
        // 40/13/2024. The id 0 cannot be opened, and a missing status does not count as working.
        QTest::newRow("no badge, id zero") << R"({"id":0,"start_date":"2024-13-40"})" << "Chưa có mã thẻ"
                                           << "Vào làm: 40/13/2024 · Người tuyển: —" << false << false;
        // A numeric worker code is shown as text, while an id that is not a number leaves the card
        // without a page to open.
        QTest::newRow("id not a number") << R"({"id":"bảy","worker_code":7})" << "Mã thẻ: 7" << "Vào làm: — · Người tuyển: —" << false << false;
    }

    void cardsShowTheirRows()
    {
        QFETCH(QString, row);
        QFETCH(QString, badge);
        QFETCH(QString, start);
        QFETCH(bool, openable);
        QFETCH(bool, working);
        ManagementWorkerCardModel model;
        // The row goes from JSON through workerCard into a model on its own, so no server or
        // sign-in is involved.
        model.setCards({workerCard(json::parse(row.toStdString()).as_object())});
        const QModelIndex first = model.index(0);
        QCOMPARE(model.data(first, ManagementWorkerCardModel::BadgeTextRole).toString(), badge);
        QCOMPARE(model.data(first, ManagementWorkerCardModel::StartRole).toString(), start);
        QCOMPARE(model.data(first, ManagementWorkerCardModel::OpenableRole).toBool(), openable);
        QCOMPARE(model.data(first, ManagementWorkerCardModel::WorkingRole).toBool(), working);
    }

    void typingPausesAndEnterSendsAtOnce()
    {
        Workers w(QStringLiteral("quantri"));
        QVERIFY(w.state);
        // Starts from page 2, so that page=1 in the request below shows the search going back to
        // the first page.
        w.state->nextPage();
        QVERIFY(w.settle());
        w.d.server->backend().clearRequests();
        w.state->setSearchText(QStringLiteral("N"));
        w.d.clock->advance(std::chrono::milliseconds(100));
        w.state->setSearchText(QStringLiteral("Ng"));
        w.d.clock->advance(std::chrono::milliseconds(100));
        w.state->setSearchText(QStringLiteral(" Ngu "));
        // Each change starts the pause again: 549 ms have passed since "N" but only 349 since the
        // last text, so nothing has been sent. One more millisecond completes the 350, and a
        // single request goes with the text trimmed to "Ngu".
        w.d.clock->advance(std::chrono::milliseconds(349));
        QVERIFY(w.gets().isEmpty());
        w.d.clock->advance(std::chrono::milliseconds(1));
        QVERIFY(w.settle());
        QCOMPARE(w.gets().size(), 1);
        QCOMPARE(w.gets()[0].queryValue(QStringLiteral("q")), QStringLiteral("Ngu"));
        QCOMPARE(w.gets()[0].queryValue(QStringLiteral("page")), QStringLiteral("1"));

        // Enter before the pause is over: one request at once, none after.
        w.d.server->backend().clearRequests();
        w.state->setSearchText(QStringLiteral("Lý"));
        w.state->submitSearch(QStringLiteral("Lý"));
        QVERIFY(w.settle());
        // Twice the pause goes by to show that submitting also dropped the wait started by
        // setSearchText; otherwise a second request would be counted.
        w.d.clock->advance(ManagementWorkersState::searchPause * 2);
        pumpEvents();
        QCOMPARE(w.gets().size(), 1);
        QCOMPARE(w.state->cards()->rowCount(), 1);
        // At most 190 characters go.
        w.state->submitSearch(QString(300, u'a'));
        QVERIFY(w.settle());
        QCOMPARE(w.gets().last().queryValue(QStringLiteral("q")).size(), 190);
        // No worker matches the long text, and the list then has a body of its own for having no
        // cards.
        QCOMPARE(w.state->body(), ManagementWorkersState::Body::Empty);
    }

    void chipsReloadTheFirstPage()
    {
        Workers w(QStringLiteral("quantri"));
        QVERIFY(w.state);
        w.state->nextPage();
        QVERIFY(w.settle());
        w.state->chooseStatus(QStringLiteral("Nghỉ việc"));
        QVERIFY(w.settle());
        QCOMPARE(w.gets().last().queryValue(QStringLiteral("status")), QStringLiteral("Nghỉ việc"));
        QCOMPARE(w.state->page(), 1);
        QCOMPARE(w.state->totalText(), QStringLiteral("8 lao động"));
        // Eight workers fit on one page of 20, so there is nothing to page through.
        QVERIFY(!w.state->pagerShown());
        // The chip already chosen reloads too.
        const qsizetype before = w.gets().size();
        w.state->chooseStatus(QStringLiteral("Nghỉ việc"));
        QVERIFY(w.settle());
        QCOMPARE(w.gets().size(), before + 1);
        // An empty status stands for no status filter, and the request then carries no value for
        // it.
        w.state->chooseStatus(QString());
        QVERIFY(w.settle());
        QVERIFY(w.gets().last().queryValue(QStringLiteral("status")).isEmpty());
    }

    void theSheetsResultNarrowsTheList()
    {
        Workers w(QStringLiteral("quantri"));
        QVERIFY(w.state);
        w.state->nextPage();
        QVERIFY(w.settle());
        w.state->openFilters();
        ManagementWorkerFilterSheet *sheet = w.sheet();
        QVERIFY(sheet);
        // Row 0 is the choice that sets no filter, followed by three factories. With nothing
        // chosen yet the current index is -1, not 0.
        QCOMPARE(sheet->company()->options()->rowCount(), 4);
        QCOMPARE(sheet->company()->currentIndex(), -1);
        QCOMPARE(sheet->dateText(QStringLiteral("start_from")), QStringLiteral("Vào làm từ"));
        sheet->company()->select(1);
        sheet->badge()->select(2);
        sheet->pickDate(QStringLiteral("start_from"), QStringLiteral("2026-03-01"));
        QCOMPARE(sheet->dateText(QStringLiteral("start_from")), QStringLiteral("Vào làm từ: 01/03/2026"));
        sheet->apply();
        // The true handed to pop is what accepts the sheet's result; apply alone changes nothing
        // in the list. The dismissal further down pops without it.
        w.d.navigator.pop(true);
        // Waits for the request itself, since settling right after the pop could succeed before
        // the new load had begun.
        QVERIFY(pumpUntil([&] { return w.gets().last().queryValue(QStringLiteral("company_id")) == u"201"; }));
        QVERIFY(w.settle());
        const RecordedRequest sent = w.gets().last();
        QCOMPARE(sent.queryValue(QStringLiteral("has_badge")), QStringLiteral("no"));
        QCOMPARE(sent.queryValue(QStringLiteral("start_from")), QStringLiteral("2026-03-01"));
        QCOMPARE(sent.queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QVERIFY(w.state->filtered());

        // Dismissed: nothing changes.
        const qsizetype before = w.gets().size();
        w.state->openFilters();
        QVERIFY(w.sheet());
        w.d.navigator.pop();
        pumpEvents();
        QCOMPARE(w.gets().size(), before);

        // "Đặt lại": the plain list again.
        w.state->openFilters();
        sheet = w.sheet();
        QVERIFY(sheet);
        // A reopened sheet starts from the filters in force, so the factory chosen earlier is at
        // row 1 again.
        QCOMPARE(sheet->company()->currentIndex(), 1);
        sheet->reset();
        w.d.navigator.pop(true);
        // The earlier count still serves, as the dismissed sheet sent no request.
        QVERIFY(pumpUntil([&] { return w.gets().size() > before; }));
        QVERIFY(w.settle());
        QVERIFY(!w.state->filtered());
        QVERIFY(w.gets().last().queryValue(QStringLiteral("company_id")).isEmpty());
        QCOMPARE(w.state->totalText(), QStringLiteral("45 lao động"));
    }

    void theSheetEditsOnlyItsDraft()
    {
        // The 7 is no object and is skipped, and the repeated id 201 replaces the label of the
        // first. That leaves 201 and 202, which with row 0 make three rows.
        const json::object options = json::parse(R"({"companies":[{"id":201,"name":"A"},7,{"id":" 202 ","name":"B"},{"id":201,"name":"A mới"}],
                                                      "branches":{"id":3},"sources":[{"name":"Không mã"}]})").as_object();
        ManagementWorkerFilterSheet sheet(options, {{QStringLiteral("company_id"), QStringLiteral("999")},
                                                    {QStringLiteral("branch_id"), QStringLiteral("3")}},
                                          QStringLiteral("2027-01-01"));
        // Two factories, the later label in the first one's place; a branch list that is no list.
        QCOMPARE(sheet.company()->options()->rowCount(), 3);
        QCOMPARE(sheet.company()->options()->data(sheet.company()->options()->index(1), widgets::ChoiceListModel::LabelRole).toString(), QStringLiteral("A mới"));
        QCOMPARE(sheet.branch()->options()->rowCount(), 1);
        // A value no longer offered shows no choice but stays.
        QCOMPARE(sheet.company()->currentIndex(), -1);
        QCOMPARE(sheet.branch()->currentIndex(), -1);
        sheet.source()->select(1);
        QCOMPARE(sheet.draft().value(QStringLiteral("source_user_id"), QStringLiteral("<none>")), QStringLiteral("<none>"));
        sheet.badge()->select(1);
        QCOMPARE(sheet.draft().value(QStringLiteral("has_badge")), QStringLiteral("yes"));
        sheet.badge()->select(0);
        QVERIFY(!sheet.draft().contains(QStringLiteral("has_badge")));
        // With no date picked, the picker starts from the day handed to the constructor.
        QCOMPARE(sheet.dateStart(QStringLiteral("end_to")), QStringLiteral("2027-01-01"));
        // Ranges are not compared.
        sheet.pickDate(QStringLiteral("end_from"), QStringLiteral("2026-05-02"));
        sheet.pickDate(QStringLiteral("end_to"), QStringLiteral("2026-05-01"));
        // This date is refused, and the one picked before it stays, as the text below shows.
        sheet.pickDate(QStringLiteral("end_to"), QStringLiteral("2101-01-01"));
        QCOMPARE(sheet.dateText(QStringLiteral("end_to")), QStringLiteral("Nghỉ việc đến: 01/05/2026"));
        // There is no result until apply or reset, however much the draft has changed.
        QVERIFY(!sheet.result());
        sheet.apply();
        QCOMPARE(sheet.result()->value(QStringLiteral("company_id")), QStringLiteral("999"));
        // The four are company_id, branch_id, end_from and end_to; has_badge left the draft when
        // row 0 was chosen.
        QCOMPARE(sheet.result()->size(), 4);
        sheet.reset();
        // A reset gives a result that is present but empty, meaning no filters, which differs from
        // having no result at all.
        QVERIFY(sheet.result() && sheet.result()->isEmpty());
    }

    void aReturnToTheWindowKeepsTheSheetAnInvalidationDropsIt()
    {
        Workers w(QStringLiteral("quantri"));
        QVERIFY(w.state);
        w.state->openFilters();
        ManagementWorkerFilterSheet *sheet = w.sheet();
        QVERIFY(sheet);
        sheet->company()->select(2);
        // Leaving the window and coming back while the sheet is open must not cost the user the
        // choice; applied afterwards, it still reaches the list.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        pumpEvents();
        sheet->apply();
        w.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return w.state->filters().value(QStringLiteral("company_id")) == u"202"; }));

        w.state->openFilters();
        sheet = w.sheet();
        QVERIFY(sheet);
        sheet->reset();
        // Access is invalidated after the reset but before the pop. The empty result is then
        // ignored although pop accepts it, so factory 202 stays in the filters.
        w.d.invalidateAccess();
        pumpEvents();
        w.d.navigator.pop(true);
        pumpEvents();
        QCOMPARE(w.state->filters().value(QStringLiteral("company_id")), QStringLiteral("202"));
    }

    void aCardOpensItsWorker()
    {
        Workers w(QStringLiteral("quantri"), true);
        QVERIFY(w.state);
        QCOMPARE(w.d.navigator.depth(), 1);
        // The sample workers have ids from 701 up, so this also shows that the first card holds a
        // real row.
        QVERIFY(cardRole(*w.state, 0, ManagementWorkerCardModel::IdRole) >= 701);
        w.state->openCard(0);
        QVERIFY(pumpUntil([&] { return w.d.navigator.depth() == 2; }));
        QCOMPARE(w.d.navigator.entry(1).value(QStringLiteral("name")).toString(),
                 QStringLiteral("management/worker/") + cardText(*w.state, 0, ManagementWorkerCardModel::IdRole));
        // Back from it: the same page again.
        const qsizetype before = w.gets().size();
        w.d.navigator.pop();
        QVERIFY(pumpUntil([&] { return w.gets().size() > before; }));
        QVERIFY(w.settle());

        // Covered, a moved revision loads nothing; back on top, the same page once.
        w.state->openCard(1);
        QVERIFY(pumpUntil([&] { return w.d.navigator.depth() == 2; }));
        const qsizetype covered = w.gets().size();
        w.d.invalidateAccess();
        pumpEvents();
        QCOMPARE(w.gets().size(), covered);
        // Until it reloaded, nothing opens.
        w.d.navigator.pop();
        // The reload may start only once events run, so the first settle can return too early;
        // pumping and settling again catches it. The count then shows that uncovering the list and
        // the moved revision together cost one request, not two.
        QVERIFY(w.settle());
        pumpEvents();
        QVERIFY(w.settle());
        QCOMPARE(w.gets().size(), covered + 1);
        w.state->openCard(0);
        QVERIFY(pumpUntil([&] { return w.d.navigator.depth() == 2; }));
    }

    void onlyAnAdministratorWithTheGrantSeesReconciliation()
    {
        Workers admin(QStringLiteral("quantri"));
        QVERIFY(admin.state);
        // The entry may appear later than the first page of workers, so it is waited for, not read
        // at once.
        QVERIFY(pumpUntil([&] { return admin.state->reconciliationShown(); }));
        admin.state->openReconciliation();
        QVERIFY(pumpUntil([&] { return admin.d.navigator.depth() == 1; }));
        QCOMPARE(admin.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("management/worker-reconciliation"));

        Workers director(QStringLiteral("giamdoc"));
        QVERIFY(director.state);
        pumpEvents();
        QVERIFY(!director.state->reconciliationShown());
        // Called although the entry is hidden: the method itself must refuse, not just the button
        // that would call it.
        director.state->openReconciliation();
        pumpEvents();
        QCOMPARE(director.d.navigator.depth(), 0);
    }

    void aChangedAccountEndsTheListForGood()
    {
        Workers w(QStringLiteral("giamdoc"));
        QVERIFY(w.state);
        QVERIFY(w.d.signIn(QStringLiteral("quantri")));
        QVERIFY(pumpUntil([&] { return w.state->sessionChanged(); }));
        // Signing back in as the first account does not revive the list. Once sessionChanged is
        // true, paging and opening a card neither send a request nor push a page.
        QVERIFY(w.d.signIn(QStringLiteral("giamdoc")));
        pumpEvents();
        QVERIFY(w.state->sessionChanged());
        const qsizetype before = w.gets().size();
        w.state->nextPage();
        w.state->openCard(0);
        pumpEvents();
        QCOMPARE(w.gets().size(), before);
        QCOMPARE(w.d.navigator.depth(), 0);
    }
};

QTEST_MAIN(WorkersListDemoServerTest)
#include "workers_list_demo_server_test.moc"
