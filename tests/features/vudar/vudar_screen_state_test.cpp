// The leads screen's state against the fake backend: the empty and failure rules, a search that
// overtakes an older one, paging, the offline snapshot, opening a lead after a fresh read, the
// phone's reveal, a contact whose number changed, the detail sheet's stage change and assignment,
// and the lock after a change of account.

#include "features/vudar/vudar_fixture.h"

#include "core/providers/lead_navigation.h"
#include "shared/widgets/sheets/assignee_picker.h"

#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;
using namespace std::chrono_literals;

// Each test builds its own VudarFixture, scripts the backend, drives the state as the screen
// would, and pumps the event loop until the result shows. To prove that something does not happen,
// a test pumps a few more rounds and then compares request counts or names.
class VudarScreenStateTest : public QObject {
    Q_OBJECT

    // Opens the list with one lead and taps it; the detail answer is `detail`.
    static void openSheet(VudarFixture &f, Response detail, json::object lead = leadJson(1, "Anh Minh"))
    {
        // The list and the detail are answered separately, so a test can let the detail differ
        // from the row that was tapped.
        f.g.backend.on("GET", leadsPath(), leadsAnswer(json::array{lead}));
        f.g.backend.on("GET", api(QStringLiteral("/vudar/1")), std::move(detail));
        f.open();
        // A failed check returns from this helper only, so callers still wait for the sheet or the
        // snack bar themselves.
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        f.state->openLead(QStringLiteral("1"));
    }

private slots:
    void pageRules_data()
    {
        // A total of -1 means that the answer carries no total at all.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 200 << -1 << "empty" << "Chưa có Lead được phân công cho bạn.";
        // Zero rows with a total of 3 contradict each other, so the screen must not claim that the
        // user has no leads.
        QTest::newRow("total without rows") << 200 << 3 << "unverified"
                                            << "Máy chủ báo có Lead nhưng chưa trả về danh sách.";
        QTest::newRow("forbidden") << 403 << -1 << "forbidden" << "Tài khoản này chưa được cấp quyền xem Lead.";
    }
    void pageRules()
    {
        QFETCH(int, status);
        QFETCH(int, total);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        VudarFixture f;
        if (status == 200)
            f.g.backend.on("GET", leadsPath(),
                           leadsAnswer(json::array{}, nullptr, "assigned", total < 0 ? std::nullopt : std::optional<qint64>(total)));
        else
            f.g.backend.on("GET", leadsPath(), Response::json(json::object{{"message", "Cấm"}}, status));
        f.open();
        QVERIFY(f.waitForStatus(shown));
        // Only the "empty" status has its words in emptyText(); the other two rows are told
        // through error().
        QCOMPARE(shown == u"empty" ? f.state->emptyText() : f.state->error().toString(), text);
        QCOMPARE(f.state->title(), QStringLiteral("Lead"));
    }

    // "an" then " anh " within 350 ms asks once, for "anh"; an older search answered late never
    // replaces the newer one.
    void aNewerSearchOvertakesAnOlderOne()
    {
        VudarFixture f;
        // Queued for the first load alone; the searches below get answers of their own.
        f.g.backend.queue("GET", leadsPath(), leadsAnswer(json::array{leadJson(1, "Mọi người")}));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        // The second text restarts the wait: typed at 200 ms, it is due at 550 ms. At 549 ms the
        // first load is still the only request, and the last millisecond sends the search.
        f.state->setSearch(QStringLiteral("an"));
        f.g.clock->advance(200ms);
        f.state->setSearch(QStringLiteral(" anh "));
        f.g.clock->advance(349ms);
        pumpEvents();
        QCOMPARE(f.requestsTo(leadsPath()), 1);
        // The hold is placed before that last millisecond, so it catches the search instead of
        // letting it be answered at once.
        auto held = f.g.backend.hold("GET", leadsPath());
        f.g.clock->advance(1ms);
        QVERIFY(held->waitForRequest());
        // The query is trimmed before it is sent.
        QCOMPARE(held->request()->queryValue(QStringLiteral("q")), QStringLiteral("anh"));

        // The second search gets this answer while the first is still waiting, which puts the two
        // answers in the wrong order.
        f.g.backend.on("GET", leadsPath(), leadsAnswer(json::array{leadJson(3, "Anh Tuấn")}));
        f.state->setSearch(QStringLiteral("anh t"));
        f.g.clock->advance(350ms);
        QVERIFY(pumpUntil([&] { return f.names() == QStringList{u"Anh Tuấn"_qs}; }));
        // The older answer arrives last. The extra pumping after its release gives the state time
        // to apply it, so the unchanged names show that it was dropped.
        held->respond(leadsAnswer(json::array{leadJson(2, "Anh Cũ")}));
        QVERIFY(pumpUntil([&] { return !held->isHeld(); }));
        pumpEvents(10);
        QCOMPARE(f.names(), QStringList{u"Anh Tuấn"_qs});
    }

    // Pages append, a lead already listed stays at its first position, a cursor equal to the one
    // just used ends the paging, and the chip already chosen changes nothing.
    void pagingAppendsOnceAndEnds()
    {
        VudarFixture f;
        // The first page holds leads 1 and 2. The second repeats lead 2, lists lead 3 twice and
        // returns the cursor it was asked with, so one loadMore() meets a duplicate across pages,
        // a duplicate within a page and a cursor that does not advance.
        f.g.backend.on("GET", leadsPath(), [](const RecordedRequest &r) {
            const QString cursor = r.queryValue(QStringLiteral("cursor"));
            if (cursor.isEmpty())
                return leadsAnswer(json::array{leadJson(1, "Một"), leadJson(2, "Hai")}, "p2");
            return leadsAnswer(json::array{leadJson(2, "Hai"), leadJson(3, "Ba"), leadJson(3, "Ba")}, "p2");
        });
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        // The spy starts after the first load, so it sees only what paging does to the model.
        QSignalSpy resets(f.state->model(), &QAbstractItemModel::modelReset);
        QVERIFY(f.state->hasMore());
        f.state->loadMore();
        // The flag is up before loadMore() returns, so the wait below cannot pass before the page
        // has been asked for.
        QVERIFY(f.state->loadingMore());
        QVERIFY(pumpUntil([&] { return !f.state->loadingMore(); }));
        QCOMPARE(f.names(), (QStringList{u"Một"_qs, u"Hai"_qs, u"Ba"_qs}));
        // The page was asked for with "p2" and answered "p2" again; following it would fetch the
        // same page without end.
        QVERIFY(!f.state->hasMore());
        // Rows must be inserted, not reset: a reset would make an attached view drop its place in
        // the list.
        QCOMPARE(resets.size(), 0);

        // "all" is the filter in force from the start, so choosing it must neither ask again nor
        // clear the three names.
        const qsizetype asked = f.requestsTo(leadsPath());
        f.state->chooseFilter(QStringLiteral("all"));
        pumpEvents(10);
        QCOMPARE(f.requestsTo(leadsPath()), asked);
        QCOMPARE(f.names().size(), 3);
    }

    // A page that arrives after another account signed in is dropped.
    void aChangeOfAccountDropsALatePage()
    {
        VudarFixture f;
        f.g.backend.on("GET", leadsPath(), [](const RecordedRequest &r) {
            // The answer follows the account in the request's header, so seeing the second list
            // proves that it was asked for with the new account's token. Only the first account's
            // list has a next page.
            const bool seven = r.header("Authorization").contains("access-7");
            return seven ? leadsAnswer(json::array{leadJson(1, "Của 7")}, "p2") : leadsAnswer(json::array{leadJson(2, "Của 8")});
        });
        f.open();
        QVERIFY(pumpUntil([&] { return f.names() == QStringList{u"Của 7"_qs}; }));
        // Placed after the first page has loaded, so the request it holds is the next page of
        // account 7; the list asked for after the sign-in below is answered normally.
        auto held = f.g.backend.hold("GET", leadsPath());
        f.state->loadMore();
        QVERIFY(held->waitForRequest());
        f.g.signIn({.id = QStringLiteral("8")});
        QVERIFY(pumpUntil([&] { return f.names() == QStringList{u"Của 8"_qs}; }));
        // Lead 9 is in neither list, so it would show as an extra row if the late page were
        // appended.
        held->respond(leadsAnswer(json::array{leadJson(9, "Của người cũ")}));
        QVERIFY(pumpUntil([&] { return !held->isHeld(); }));
        pumpEvents(10);
        QCOMPARE(f.names(), QStringList{u"Của 8"_qs});
    }

    // Offline, the stored page is shown as a snapshot without contact buttons; a stored empty
    // page is not taken as "no leads".
    void snapshotRules_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("rows") << false;
        QTest::newRow("empty") << true;
    }
    void snapshotRules()
    {
        QFETCH(bool, empty);
        VudarFixture f;
        // The first load takes the queued page, which is then stored; each later request gets the
        // 503, so reload() has to fall back on the stored page.
        f.g.backend.queue("GET", leadsPath(), leadsAnswer(empty ? json::array{} : json::array{leadJson(1, "Một")}));
        f.g.backend.on("GET", leadsPath(), Response::json(json::object{{"message", "Bảo trì"}}, 503));
        f.open();
        QVERIFY(f.waitForStatus(empty ? QStringLiteral("empty") : QStringLiteral("data")));
        // Contact is offered on a confirmed page even without rows, so its absence further down
        // comes from the snapshot alone.
        QVERIFY(f.state->contactShown());
        f.state->reload();
        QVERIFY(pumpUntil([&] { return f.state->fromSnapshot(); }));
        QVERIFY(!f.state->contactShown());
        // The time of the snapshot is kept, so the screen can tell how old the rows are.
        QVERIFY(f.state->snapshotAt().isValid());
        // The same empty page that gave "empty" while confirmed gives "unverified" from storage,
        // because leads may have been assigned since.
        if (empty) {
            QCOMPARE(f.state->status(), QStringLiteral("unverified"));
            QCOMPARE(f.state->error().toString(), QStringLiteral("Chưa thể xác minh danh sách Lead khi mất kết nối."));
        } else {
            QCOMPARE(f.names(), QStringList{u"Một"_qs});
        }
    }

    // A tap reads the lead again: a refusal opens nothing; any other failure opens the list's copy,
    // unverified, which offers no reveal, contact, Messenger, assignment or stage change.
    void openingAfterAFreshRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("sheet");
        // An empty snack stands for no message at all. Only the last row expects both a message
        // and a sheet.
        QTest::newRow("fresh") << 200 << "" << true;
        QTest::newRow("forbidden") << 403 << "Bạn chưa có quyền xem Lead này." << false;
        QTest::newRow("not found") << 404 << "Không tìm thấy Lead trong phạm vi của bạn." << false;
        QTest::newRow("server down") << 500 << "Chưa tải được lịch sử mới nhất: Hỏng" << true;
    }
    void openingAfterAFreshRead()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        QFETCH(bool, sheet);
        VudarFixture f;
        // The list and the fresh answer use the same lead, conversation included, so any action
        // missing from the sheet is missing because the read failed and not because the lead lacks
        // data.
        json::object lead = leadJson(1, "Anh Minh", {{"conversation_id", "501"}});
        openSheet(f, status == 200 ? leadAnswer(lead) : Response::json(json::object{{"message", "Hỏng"}}, status), lead);
        // Either result ends the wait. The server error produces both, so a few more rounds let
        // the second one arrive.
        QVERIFY(pumpUntil([&] { return f.snackBars.showing() || f.sheet(); }));
        pumpEvents(5);
        QCOMPARE(f.snackBars.text(), snack);
        QCOMPARE(f.sheet() != nullptr, sheet);
        // A refusal leaves no sheet to look into.
        if (!sheet)
            return;
        leads::LeadDetailSheetState *s = f.sheet();
        QCOMPARE(s->verified(), status == 200);
        QCOMPARE(s->phoneRevealable(), status == 200);
        QCOMPARE(s->contactShown(), status == 200);
        QCOMPARE(s->conversationShown(), status == 200);
        QCOMPARE(s->stageEnabled(), status == 200);
        // The mask keeps the first four and the last three digits: 0912345678 becomes 0912 ***
        // 678. A verified sheet starts masked as well.
        QCOMPARE(s->phoneText(), QStringLiteral("0912 *** 678"));
        // On the unverified copy the toggle does nothing, so the number stays masked through both
        // calls; on a verified lead the second call hides it again.
        s->togglePhone();
        QCOMPARE(s->phoneText(), status == 200 ? QStringLiteral("0912345678") : QStringLiteral("0912 *** 678"));
        s->togglePhone();
        QCOMPARE(s->phoneText(), QStringLiteral("0912 *** 678"));
    }

    // The number is read again before dialling: a changed number is not dialled, and a machine
    // that takes no such link is told so.
    void contactReadsThePhoneAgain_data()
    {
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("snack");
        QTest::newRow("call") << "0912345678" << true << "call" << "tel:0912345678" << "";
        // The international form is the same number as the one in the list: +84 gives way to the
        // leading 0 and the spaces go, so it does not count as changed and the link carries the
        // local form.
        QTest::newRow("zalo with +84") << "+84 912 345 678" << true << "zalo" << "https://zalo.me/0912345678" << "";
        // An empty link means that nothing may reach the opener.
        QTest::newRow("changed") << "0987654321" << true << "call" << "" << "SĐT đã thay đổi. Làm mới Lead rồi thử lại.";
        // The link is expected here too: the opener was asked, recorded it and then answered that
        // it could not open it.
        QTest::newRow("no handler") << "0912345678" << false << "call" << "tel:0912345678"
                                    << "Thiết bị chưa hỗ trợ thao tác Gọi điện.";
    }
    void contactReadsThePhoneAgain()
    {
        QFETCH(QString, fresh);
        QFETCH(bool, opens);
        QFETCH(QString, action);
        QFETCH(QString, link);
        QFETCH(QString, snack);
        VudarFixture f;
        f.opens = opens;
        // The list always shows 0912345678; only the lead read at the moment of the press carries
        // `fresh`.
        f.g.backend.on("GET", leadsPath(), leadsAnswer(json::array{leadJson(1, "Anh Minh")}));
        f.g.backend.on("GET", api(QStringLiteral("/vudar/1")),
                       leadAnswer(leadJson(1, "Anh Minh", {{"phone_normalized", fresh.toStdString()}})));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        f.state->contact(QStringLiteral("1"), action);
        // The busy mark is set before contact() returns, which is what makes the second press
        // harmless.
        QVERIFY(f.state->contactBusy());
        // A second press while the first runs does nothing.
        f.state->contact(QStringLiteral("1"), action);
        QVERIFY(pumpUntil([&] { return !f.state->contactBusy(); }));
        // One read for two presses shows that the second never started a flow of its own.
        QCOMPARE(f.requestsTo(api(QStringLiteral("/vudar/1"))), 1);
        QCOMPARE(f.opened, link.isEmpty() ? QStringList{} : QStringList{link});
        QCOMPARE(f.snackBars.text(), snack);
    }

    // A fresh read answered for another lead is refused by each flow in its own words, never as
    // an answer of the wrong shape, and nothing is opened on it.
    void anotherLeadsAnswerIsRefused_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("snack");
        // The tap reports the wrong lead as one that was not found, just as it does for a 404.
        QTest::newRow("tap") << "tap" << "Không tìm thấy Lead trong phạm vi của bạn.";
        QTest::newRow("notification") << "notification" << "Không mở được Lead từ thông báo: Hồ sơ Lead trả về không đúng.";
        QTest::newRow("messenger") << "messenger" << "Không xác minh được hội thoại Messenger của Lead.";
        QTest::newRow("contact") << "contact" << "SĐT đã thay đổi. Làm mới Lead rồi thử lại.";
    }
    void anotherLeadsAnswerIsRefused()
    {
        QFETCH(QString, flow);
        QFETCH(QString, snack);
        VudarFixture f;
        const json::object lead = leadJson(1, "Anh Minh", {{"conversation_id", "501"}});
        // The other lead has the same conversation, 501, so only its id gives it away; a check of
        // the conversation alone would accept it.
        const Response other = leadAnswer(leadJson(2, "Chị Lan", {{"conversation_id", "501"}}));
        f.g.backend.on("GET", leadsPath(), leadsAnswer(json::array{lead}));
        // The Messenger flow starts from an open sheet, so its first read must be the right lead.
        // The answer is switched once the sheet is up.
        f.g.backend.on("GET", api(QStringLiteral("/vudar/1")), flow == u"messenger" ? leadAnswer(lead) : other);
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        if (flow == u"tap") {
            f.state->openLead(QStringLiteral("1"));
        } else if (flow == u"notification") {
            // This flow enters through the navigation provider and not through a method of the
            // screen, as a notification would.
            f.g.container->read(leadNavigationProvider.notifier())->open(QStringLiteral("1"));
        } else if (flow == u"contact") {
            f.state->contact(QStringLiteral("1"), QStringLiteral("call"));
        } else {
            f.state->openLead(QStringLiteral("1"));
            QVERIFY(pumpUntil([&] { return f.sheet() != nullptr; }));
            // Confirms that the button is on offer, so the refusal that follows comes from the
            // second read.
            QVERIFY(f.sheet()->conversationShown());
            f.g.backend.on("GET", api(QStringLiteral("/vudar/1")), other);
            f.sheet()->openMessenger();
        }
        QVERIFY(pumpUntil([&] { return f.snackBars.showing(); }));
        QCOMPARE(f.snackBars.text(), snack);
        // The Messenger refusal leaves the sheet where it was; the other flows never open one.
        QCOMPARE(f.navigator.depth(), flow == u"messenger" ? 1 : 0);
        QVERIFY(f.opened.isEmpty());
        // The conversation must not even be asked for, since its id came from an answer that was
        // refused.
        QCOMPARE(f.requestsTo(api(QStringLiteral("/conversations/501"))), 0);
    }

    // A lead asked for by a notification opens only once the leads section is shown.
    void aRequestedLeadWaitsForTheSection()
    {
        VudarFixture f;
        f.g.backend.on("GET", leadsPath(), leadsAnswer(json::array{leadJson(1, "Một")}));
        f.g.backend.on("GET", api(QStringLiteral("/vudar/5")), leadAnswer(leadJson(5, "Năm")));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        // The section is hidden before the request is made, so the request has to be kept and not
        // acted on.
        f.state->setActive(false);
        // The spaces around the id are trimmed: the reads counted below are for "/vudar/5".
        f.g.container->read(leadNavigationProvider.notifier())->open(QStringLiteral(" 5 "));
        pumpEvents(10);
        QCOMPARE(f.requestsTo(api(QStringLiteral("/vudar/5"))), 0);
        // Showing the section is enough to start the kept request; nothing asks for the lead a
        // second time.
        f.state->setActive(true);
        QVERIFY(pumpUntil([&] { return f.sheet() != nullptr; }));
        // Lead 5 is not in the loaded list, so its name can only come from the fresh read.
        QCOMPARE(f.sheet()->name(), QStringLiteral("Năm"));
        QVERIFY(f.sheet()->verified());
        // The request is used up once the sheet is open, so showing the section again does not
        // open the lead again.
        QVERIFY(!f.g.container->read(leadNavigationProvider).has_value());
    }

    // A stage change carries the lead's lock; the server's echo closes the sheet, a refusal is
    // told and the field shows the lead's stage again.
    void stageChange_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("confirmed") << 200;
        QTest::newRow("conflict") << 409;
    }
    void stageChange()
    {
        QFETCH(int, status);
        VudarFixture f;
        json::object lead = leadJson(1, "Anh Minh");
        openSheet(f, leadAnswer(lead), lead);
        QVERIFY(pumpUntil([&] { return f.sheet() != nullptr; }));
        leads::LeadDetailSheetState *s = f.sheet();
        // The echo differs from the lead in its stage alone, which is how the server confirms the
        // change.
        json::object updated = lead;
        updated["stage_key"] = "contacted";
        f.g.backend.on("PATCH", api(QStringLiteral("/vudar/1")),
                       status == 200 ? leadAnswer(updated)
                                     : Response::json(json::object{{"message", "Hồ sơ vừa được cập nhật."}}, 409));
        // Called with the id of the stage, not with its key; the body checked below carries the
        // key "contacted".
        s->pickStage(int(LeadStage::contacted.id()));
        QVERIFY(s->saving());
        // The depth is tested first, so `s` is not read once the route has closed: a confirmed
        // change takes the sheet off the navigator, while a refused one keeps it open and only
        // ends saving.
        QVERIFY(pumpUntil([&] { return f.requestsTo(api(QStringLiteral("/vudar/1")), "PATCH") == 1 && (f.navigator.depth() == 0 || !s->saving()); }));
        const json::object body = f.g.backend.requestsTo(api(QStringLiteral("/vudar/1")), "PATCH").first().json()->as_object();
        // The lock of 3 and the conversation 501 (500 + id 1) come from leadJson(). They tie the
        // change to the version of the lead that the user was looking at.
        QCOMPARE(body.at("stage_key").as_string(), "contacted");
        QCOMPARE(body.at("stage_lock_version").as_int64(), 3);
        QCOMPARE(body.at("stage_conversation_id").as_int64(), 501);
        if (status == 200) {
            QVERIFY(pumpUntil([&] { return f.navigator.depth() == 0; }));
        } else {
            QVERIFY(pumpUntil([&] { return !s->saving(); }));
            // A refusal keeps the sheet open, so the user can read the message and choose again.
            QCOMPARE(f.navigator.depth(), 1);
            // The version moves so that the field drops the refused choice and takes the lead's
            // stage again.
            QCOMPARE(s->stageFieldVersion(), 1);
            QCOMPARE(f.snackBars.text(), QStringLiteral("Hồ sơ vừa được cập nhật."));
        }
    }

    // Signing in as another account while the sheet is open locks it; coming back does not unlock it.
    void theSheetLocksForGood()
    {
        VudarFixture f;
        json::object lead = leadJson(1, "Anh Minh");
        openSheet(f, leadAnswer(lead), lead);
        QVERIFY(pumpUntil([&] { return f.sheet() != nullptr; }));
        // The same sheet is followed through both sign-ins; nothing closes or reopens it in
        // between.
        leads::LeadDetailSheetState *s = f.sheet();
        QVERIFY(!s->lost());
        QVERIFY(s->ownsDetail());
        f.g.signIn({.id = QStringLiteral("8")});
        QVERIFY(pumpUntil([&] { return s->lost(); }));
        // The account id is the same as at the start, but this is a new sign-in, so a lock that
        // compared ids alone would open again here.
        f.g.signIn({.id = QStringLiteral("7")});
        pumpEvents(10);
        QVERIFY(s->lost());
        QVERIFY(!s->ownsDetail());
        // The count is taken just before the attempt, so the comparison below speaks of this
        // pickStage() alone.
        const qsizetype patches = f.requestsTo(api(QStringLiteral("/vudar/1")), "PATCH");
        s->pickStage(int(LeadStage::contacted.id()));
        pumpEvents(10);
        QCOMPARE(f.requestsTo(api(QStringLiteral("/vudar/1")), "PATCH"), patches);
    }
};

// The class is declared in a source file, so the moc output has to be included after it; without
// it the Q_OBJECT class has no meta-object and does not link.
QTEST_MAIN(VudarScreenStateTest)
#include "vudar_screen_state_test.moc"
