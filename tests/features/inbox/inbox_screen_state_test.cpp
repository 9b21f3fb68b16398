// The inbox screen's state against the fake backend: the first page, a search that overtakes an
// older one, paging, realtime bursts, the offline snapshot, and a change of account.

#include "features/inbox/inbox_fixture.h"

#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"
#include "core/network/realtime_client.h"
#include "features/inbox/conversations/inbox_filter_draft.h"
#include "support/fake_websocket.h"

#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::FakeSocket;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
using vudar::testing::WebSocketAnswer;
namespace json = boost::json;
using namespace std::chrono_literals;

// Time comes from the fixture's clock: a test advances it and then pumps events, so delays of 300
// ms or 15 s pass without waiting. Where a test proves that nothing happens, it pumps a little
// longer so that a wrong result would have time to appear.
class InboxScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    void firstPageShowsItsRowsAndCounts()
    {
        InboxFixture f;
        // The older conversation is answered first (08:05 before 08:09), so the order checked
        // below comes from the list itself and not from the backend.
        f.g.backend.on("GET", conversationsPath(),
                       listAnswer(json::array{conversationJson(1, "Anh Minh", 5), conversationJson(2, "Chị Lan", 9)},
                                  "p2", json::object{{"unread", 4}}));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        // Newest activity first.
        QCOMPARE(f.names(), (QStringList{u"Chị Lan"_qs, u"Anh Minh"_qs}));
        // The answer carried the cursor "p2", which is what makes a further page available.
        QVERIFY(f.state->hasMore());
        QCOMPARE(f.state->title(), QStringLiteral("Inbox"));
        // Without workspace reading: five chips, starting on "Của tôi", the assigned scope.
        QCOMPARE(f.state->chips().size(), 5);
        QCOMPARE(f.state->filter(), QStringLiteral("mine"));
        const RecordedRequest request = f.g.backend.requestsTo(conversationsPath(), "GET").last();
        QCOMPARE(request.queryValue(QStringLiteral("scope")), QStringLiteral("assigned"));
        QCOMPARE(request.queryValue(QStringLiteral("filter")), QStringLiteral("mine"));
        QVERIFY(!f.state->fromSnapshot());
    }

    // A failed first page shows the error; "Thử lại" loads it again.
    void failedThenEmptyFirstPage()
    {
        InboxFixture f;
        // A queued answer is used once and before the standing one set with on(). The first load
        // gets the 500 and the reload gets the empty list.
        f.g.backend.queue("GET", conversationsPath(), Response::json(json::object{{"message", "Lỗi máy chủ"}}, 500));
        f.g.backend.on("GET", conversationsPath(), listAnswer(json::array{}));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("error")));
        QCOMPARE(f.state->model()->rowCount(), 0);
        f.state->reload();
        QVERIFY(f.waitForStatus(QStringLiteral("empty")));
        // The text names assigned conversations because the user, without workspace reading, sees
        // the assigned scope.
        QCOMPARE(f.state->emptyText(), QStringLiteral("Chưa có hội thoại được phân công cho bạn."));
    }

    // "an" then "anh" within 350 ms asks once, for "anh"; an older search answered late is never
    // applied over the newer one.
    void aNewerSearchOvertakesAnOlderOne()
    {
        InboxFixture f;
        f.g.backend.queue("GET", conversationsPath(), listAnswer(json::array{conversationJson(1, "Mọi người", 1)}));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));

        f.state->setSearch(QStringLiteral("an"));
        // Each change of the search restarts the 350 ms. "an" would be due at 350 ms, but "anh"
        // typed at 200 moves that to 550. After 200 + 349 = 549 ms nothing has been asked, and the
        // one request is still the first page.
        f.g.clock->advance(200ms);
        f.state->setSearch(QStringLiteral(" anh "));
        f.g.clock->advance(349ms);
        pumpEvents();
        QCOMPARE(f.listRequests(), 1);
        // Set before the last millisecond, because that is what sends the search. Holding its
        // answer keeps it in flight while a newer search starts and finishes.
        auto held = f.g.backend.hold("GET", conversationsPath());
        f.g.clock->advance(1ms);
        QVERIFY(held->waitForRequest());
        // The search was set as " anh " with blanks around it; they are trimmed before it is sent.
        QCOMPARE(held->request()->queryValue(QStringLiteral("q")), QStringLiteral("anh"));

        f.g.backend.on("GET", conversationsPath(), listAnswer(json::array{conversationJson(3, "Anh Tuấn", 3)}));
        f.state->setSearch(QStringLiteral("anh t"));
        f.g.clock->advance(350ms);
        QVERIFY(pumpUntil([&] { return f.names() == QStringList{u"Anh Tuấn"_qs}; }));

        // The older answer arrives after the newer one has been shown. Waiting until it is no
        // longer held and then pumping gives it every chance to be applied wrongly.
        held->respond(listAnswer(json::array{conversationJson(2, "Anh Cũ", 2)}));
        QVERIFY(pumpUntil([&] { return !held->isHeld(); }));
        pumpEvents(10);
        QCOMPARE(f.names(), QStringList{u"Anh Tuấn"_qs});
        // The first page, "anh" and "anh t" make three; "an" was overtaken before it was due and
        // never asked.
        QCOMPARE(f.listRequests(), 3);
    }

    // Pages append once each, a conversation already listed is not listed twice, and a failed
    // page leaves rows and cursor for another try.
    void pagingAppendsWithoutDuplicates()
    {
        InboxFixture f;
        // Acts as three pages: no cursor gives "p2", "p2" gives "p3", and "p3" fails with a 500.
        // Conversation 2 is on both of the first two pages, as happens when the list shifts
        // between requests.
        f.g.backend.on("GET", conversationsPath(), [](const RecordedRequest &r) {
            const QString cursor = r.queryValue(QStringLiteral("cursor"));
            if (cursor.isEmpty())
                return listAnswer(json::array{conversationJson(1, "Một", 50), conversationJson(2, "Hai", 40)}, "p2");
            if (cursor == u"p2")
                return listAnswer(json::array{conversationJson(2, "Hai", 40), conversationJson(3, "Ba", 30)}, "p3");
            return Response::json(json::object{{"message", "Hỏng"}}, 500);
        });
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        // Watched from after the first page, so a reset while appending would be counted. A reset
        // would make a view lose its scroll position.
        QSignalSpy resets(f.state->model(), &QAbstractItemModel::modelReset);

        f.state->loadMore();
        // The flag is set within loadMore() itself, before any answer, so the wait below can't end
        // before the loading has begun.
        QVERIFY(f.state->loadingMore());
        QVERIFY(pumpUntil([&] { return !f.state->loadingMore(); }));
        // Three rows from four answered: conversation 2 came twice and is listed once.
        QCOMPARE(f.names(), (QStringList{u"Một"_qs, u"Hai"_qs, u"Ba"_qs}));
        QVERIFY(f.state->hasMore());

        f.state->loadMore();
        QVERIFY(pumpUntil([&] { return !f.state->loadingMore(); }));
        QCOMPARE(f.names(), (QStringList{u"Một"_qs, u"Hai"_qs, u"Ba"_qs}));
        // The failed page leaves "p3" in place, so more can still be loaded; the rows are the same
        // as before the attempt.
        QVERIFY(f.state->hasMore());
        QCOMPARE(resets.size(), 0);
    }

    // A page that arrives after the search changed is dropped.
    void aPageForAnOlderQueryIsDropped()
    {
        InboxFixture f;
        f.g.backend.queue("GET", conversationsPath(), listAnswer(json::array{conversationJson(1, "Một", 50)}, "p2"));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        // Holds the second page so that the search can change while it is on its way.
        auto held = f.g.backend.hold("GET", conversationsPath());
        f.state->loadMore();
        QVERIFY(held->waitForRequest());
        f.g.backend.on("GET", conversationsPath(), listAnswer(json::array{conversationJson(5, "Năm", 10)}));
        f.state->setSearch(QStringLiteral("năm"));
        f.g.clock->advance(350ms);
        QVERIFY(pumpUntil([&] { return f.names() == QStringList{u"Năm"_qs}; }));
        held->respond(listAnswer(json::array{conversationJson(2, "Hai", 40)}));
        // The loading flag has to fall for a dropped page too, otherwise the list would go on
        // showing that it loads.
        QVERIFY(pumpUntil([&] { return !f.state->loadingMore() && !held->isHeld(); }));
        pumpEvents(10);
        QCOMPARE(f.names(), QStringList{u"Năm"_qs});
    }

    // Fifty events within the 300 ms window cost one refresh of the first page.
    void aRealtimeBurstCostsOneRefresh()
    {
        // Replaces the scope provider with one that gives the signed-in session a CRM scope and
        // gives nothing when signed out. It watches the session, so the scope follows a sign-in.
        InboxFixture f({rt::overrideWith(realtimeScopeProvider, [](rt::Ref &ref) -> std::optional<RealtimeScope> {
            const AuthSessionPtr session = ref.watch(currentSessionProvider);
            if (!session)
                return std::nullopt;
            return RealtimeScope::of(*session, RealtimeAudience::crm);
        })});
        // Stands in for the ticket step of the handshake. The ticket needs the prefix for its
        // kind, a dot and a body, the address must be the fake socket's, and the protocol must be
        // the one that the socket accepts below.
        f.g.backend.on("POST", api(QStringLiteral("/realtime/ticket")),
                       Response::json(json::object{
                           {"ticket", (RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::companyInbox) +
                                       u'.' + QString(200, u'k'))
                                          .toStdString()},
                           {"url", f.g.backend.wsUrl(QStringLiteral("/inbox-ws")).toString().toStdString()},
                           {"protocol", "zoviri.realtime.v2"}}));
        f.g.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({QStringLiteral("zoviri.realtime.v2")}));
        f.g.backend.on("GET", conversationsPath(), listAnswer(json::array{conversationJson(1, "Một", 50)}));
        QList<RealtimeEvent> heard;
        f.open();
        // Collects events in the test as well, so it can tell when all fifty have been delivered
        // before it moves the clock. The subscription is kept in a variable to stay open for the
        // whole test.
        auto listening = f.g.container->listen(realtimeEventsProvider, [&heard](const rt::AsyncValue<RealtimeEvent> &v) {
            if (v.hasData())
                heard << v.value();
        });
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        QVERIFY(f.g.backend.waitForWebSockets(1));
        FakeSocket *socket = f.g.backend.lastWebSocket();
        // The client sends a text first; the ready message is sent after it, as a server would
        // answer.
        QVERIFY(socket->waitForTexts(1));
        socket->sendReady(0);
        QVERIFY(pumpUntil([&] { return f.g.container->read(realtimeClientProvider)->hasLiveInboxConnection(); }));
        // The ready event asks for a refresh of its own.
        f.g.clock->advance(300ms);
        // This refresh has to be over before the counts below are taken, or it would be added to
        // those of the burst.
        QVERIFY(pumpUntil([&] { return f.state->refreshCount() == 1; }));
        const qsizetype before = f.listRequests();
        const int refreshesBefore = f.state->refreshCount();
        heard.clear();

        // Ids and cursors all differ, so the listener gets fifty separate events and none can pass
        // for a repeat of another. All of them concern the same conversation.
        for (int i = 1; i <= 50; ++i) {
            socket->sendJson(json::object{{"id", QStringLiteral("e-%1").arg(i).toStdString()},
                                          {"type", "message.created"},
                                          {"cursor", i},
                                          {"data", json::object{{"conversation_id", "1"}}}});
        }
        QVERIFY(pumpUntil([&] { return heard.size() == 50; }));
        pumpEvents();
        // The clock has stood still since the burst, so the 300 ms haven't passed and nothing may
        // have been asked yet.
        QCOMPARE(f.listRequests(), before);
        f.g.clock->advance(300ms);
        QVERIFY(pumpUntil([&] { return f.state->refreshCount() == refreshesBefore + 1; }));
        pumpEvents(10);
        // A second more than covers another window, so a second refresh left waiting by the burst
        // would show up in the counts below.
        f.g.clock->advance(1000ms);
        pumpEvents(10);
        QCOMPARE(f.listRequests(), before + 1);
        QCOMPARE(f.state->refreshCount(), refreshesBefore + 1);
    }

    // Under a feed the list polls every 15 s instead of following realtime events; a poll while
    // the feed no longer allows it asks nothing.
    void aFeedPollsEveryFifteenSeconds()
    {
        InboxFixture f;
        f.g.backend.on("GET", conversationsPath(), listAnswer(json::array{conversationJson(1, "Một", 50)}));
        // Shared with the callback, which reads it at each call, so the test can withdraw the
        // permission later without replacing the feed.
        auto allowed = std::make_shared<bool>(true);
        inbox::InboxFeed feed;
        feed.allowed = [allowed] { return *allowed; };
        inbox::InboxFeedHandle handle(feed);
        f.open(QStringLiteral("7"), &handle);
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        QCOMPARE(f.listRequests(), 1);

        // At 14 s nothing is asked; one more second brings the poll. The two steps show that the
        // interval isn't shorter than 15 s.
        f.g.clock->advance(14s);
        pumpEvents(10);
        QCOMPARE(f.listRequests(), 1);
        f.g.clock->advance(1s);
        pumpEvents(10);
        // The poll's request waits out the usual 300 ms of a refresh.
        f.g.clock->advance(300ms);
        QVERIFY(pumpUntil([&] { return f.state->refreshCount() == 1; }));
        QCOMPARE(f.listRequests(), 2);

        f.g.clock->advance(15s);
        pumpEvents(10);
        f.g.clock->advance(300ms);
        QVERIFY(pumpUntil([&] { return f.state->refreshCount() == 2; }));
        QCOMPARE(f.listRequests(), 3);

        *allowed = false;
        f.g.clock->advance(15s);
        pumpEvents(10);
        f.g.clock->advance(300ms);
        pumpEvents(10);
        // The same steps as before, 15 s and then 300 ms, now leave both counts unchanged: the
        // permission is read at the time of the poll, not just when the feed is opened.
        QCOMPARE(f.state->refreshCount(), 2);
        QCOMPARE(f.listRequests(), 3);
    }

    // Events while the host shows another section are dropped.
    void eventsWhileHiddenAreDropped()
    {
        InboxFixture f;
        f.g.backend.on("GET", conversationsPath(), listAnswer(json::array{conversationJson(1, "Một", 50)}));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        f.state->setActive(false);
        // Called directly, as no socket is needed to show this. A second is well past the 300 ms
        // window, so a refresh that was merely delayed would have run; the one request is the
        // first page.
        f.state->scheduleRealtimeRefresh();
        f.g.clock->advance(1000ms);
        pumpEvents(10);
        QCOMPARE(f.state->refreshCount(), 0);
        QCOMPARE(f.listRequests(), 1);
    }

    // Offline with a stored list: the snapshot is shown with its time, and rows fetch no pictures.
    void snapshotWhenOffline()
    {
        InboxFixture f;
        json::object picture{{"last_message_type", "image"}, {"last_message_thumbnail_attachment_id", "77"}};
        // The first load succeeds and leaves a list to fall back on. Later loads get the standing
        // 503, which is how this test brings about the offline case.
        f.g.backend.queue("GET", conversationsPath(),
                          listAnswer(json::array{conversationJson(1, "Một", 50, picture)}));
        f.g.backend.on("GET", conversationsPath(), Response::json(json::object{{"message", "Bảo trì"}}, 503));
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        QVERIFY(!f.state->fromSnapshot());
        f.state->reload();
        QVERIFY(pumpUntil([&] { return f.state->fromSnapshot(); }));
        // The failed reload doesn't turn into an error: with stored rows to show, the status stays
        // "data" and fromSnapshot() tells the difference.
        QCOMPARE(f.state->status(), QStringLiteral("data"));
        QVERIFY(f.state->snapshotAt().isValid());
        QCOMPARE(f.names(), QStringList{u"Một"_qs});
        const QModelIndex row = f.state->model()->index(0);
        // The row has a picture with attachment 77, which would show a thumbnail when live. From a
        // snapshot the box is hidden, so there is nothing to fetch.
        QVERIFY(!row.data(inbox::ConversationListModel::ThumbnailShownRole).toBool());
    }

    // After another user signs in, the old user's late page is dropped and only the new user's
    // conversations are listed.
    void aChangeOfAccountDropsLateAnswers()
    {
        InboxFixture f;
        // The Authorization header tells the two users apart. Any request with a cursor gets a row
        // of the old user, so such a row in the list would give away a page that should have been
        // dropped.
        f.g.backend.on("GET", conversationsPath(), [](const RecordedRequest &r) {
            const bool seven = r.header("Authorization").contains("access-7");
            if (!r.queryValue(QStringLiteral("cursor")).isEmpty())
                return listAnswer(json::array{conversationJson(9, "Của người cũ", 1)});
            return seven ? listAnswer(json::array{conversationJson(1, "Khách của 7", 50)}, "p2")
                         : listAnswer(json::array{conversationJson(2, "Khách của 8", 40)});
        });
        f.open();
        QVERIFY(pumpUntil([&] { return f.names() == QStringList{u"Khách của 7"_qs}; }));
        // The old user's second page is held across the change of account, so its answer comes
        // when the new user's list is already shown.
        auto held = f.g.backend.hold("GET", conversationsPath());
        f.state->loadMore();
        QVERIFY(held->waitForRequest());

        f.g.signIn({.id = QStringLiteral("8")});
        QVERIFY(pumpUntil([&] { return f.names() == QStringList{u"Khách của 8"_qs}; }));
        held->respond(listAnswer(json::array{conversationJson(9, "Của người cũ", 1)}));
        QVERIFY(pumpUntil([&] { return !f.state->loadingMore(); }));
        pumpEvents(10);
        QCOMPARE(f.names(), QStringList{u"Khách của 8"_qs});
        // The new user's answer had no cursor. If the old "p2" had survived the change, this would
        // still offer more pages.
        QVERIFY(!f.state->hasMore());
    }

    // A return to the window reloads the capabilities: with the same grants the chosen quick
    // filter and owners stay, nothing narrower is asked, and nothing is asked again at all.
    void aReloadOfTheSameGrantsKeepsTheChosenFilters()
    {
        InboxFixture f;
        const json::object grants{{"view_inbox", true}, {"view_workspace", true}, {"read_scope", "workspace"}};
        // Replaces the fixture's narrower grants and must come before open(), so that the first
        // list is already asked in the workspace scope.
        f.g.answerCapabilities(grants);
        // Answers in the scope that was asked, so the scope in the answer always fits the request.
        // The temporary byte array lives until listAnswer has returned, by which time the text is
        // in the JSON.
        f.g.backend.on("GET", conversationsPath(), [](const RecordedRequest &r) {
            return listAnswer(json::array{conversationJson(1, "Anh Minh", 5)}, nullptr, {},
                              r.queryValue(QStringLiteral("scope")).toUtf8().constData());
        });
        f.open();
        QVERIFY(f.waitForStatus(QStringLiteral("data")));
        // With workspace reading the screen starts on "all", where the assigned scope starts on
        // "mine".
        QCOMPARE(f.state->filter(), QStringLiteral("all"));
        f.state->chooseFilter(QStringLiteral("unassigned"));
        // Chooses an owner through a draft, as the filter sheet would, to have an advanced filter
        // beside the quick one.
        inbox::InboxFilterDraft draft(InboxFilterOptions{}, json::object{}, true, {});
        draft.owners()->chosen = {QStringLiteral("12")};
        f.state->applyDraft(draft);
        // Waits for both the request with the owner and its finished answer. Either alone could
        // leave a request under way, which would disturb the count taken below.
        QVERIFY(pumpUntil([&] {
            const auto requests = f.g.backend.requestsTo(conversationsPath(), "GET");
            return requests.last().queryValue(QStringLiteral("owner_ids")) == u"12" && f.state->status() == u"data";
        }));
        pumpEvents(10);
        const qsizetype before = f.listRequests();

        // Held so that the screen can be looked at between the start of the reload and its answer.
        // In that time the grants aren't confirmed, and the filter must neither fall back nor the
        // list leave "data".
        auto held = f.g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        f.g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(held->waitForRequest());
        pumpEvents(10);
        QCOMPARE(f.state->filter(), QStringLiteral("unassigned"));
        QCOMPARE(f.state->status(), QStringLiteral("data"));
        held->respond(Response::json(grants));
        QVERIFY(pumpUntil([&] { return f.g.container->read(verifiedCapabilitiesProvider).has_value(); }));
        pumpEvents(10);

        QCOMPARE(f.state->filter(), QStringLiteral("unassigned"));
        // The same grants came back, so the list isn't asked again.
        QCOMPARE(f.listRequests(), before);
        // Reloading by hand shows what the screen still holds: the filter, the owner and the scope
        // must go out as they were chosen, not merely be displayed.
        f.state->reload();
        QVERIFY(pumpUntil([&] { return f.listRequests() == before + 1; }));
        const RecordedRequest again = f.g.backend.requestsTo(conversationsPath(), "GET").last();
        QCOMPARE(again.queryValue(QStringLiteral("filter")), QStringLiteral("unassigned"));
        QCOMPARE(again.queryValue(QStringLiteral("owner_ids")), QStringLiteral("12"));
        QCOMPARE(again.queryValue(QStringLiteral("scope")), QStringLiteral("workspace"));
    }

    // "today" has a title of its own and counts as no advanced filter; the other two keep the
    // usual title and count as one each.
    void drilldownPresets_data()
    {
        QTest::addColumn<QString>("drilldown");
        QTest::addColumn<int>("advanced");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("wire");
        QTest::newRow("today") << "today" << 0 << "Hội thoại hôm nay" << "created_today";
        QTest::newRow("unanswered") << "unanswered" << 1 << "Inbox" << "reply";
        QTest::newRow("overdue") << "overdue" << 1 << "Inbox" << "sla_overdue";
    }
    void drilldownPresets()
    {
        QFETCH(QString, drilldown);
        QFETCH(int, advanced);
        QFETCH(QString, title);
        InboxFixture f;
        f.g.backend.on("GET", conversationsPath(), listAnswer(json::array{}));
        // Builds the state by hand instead of calling open(), because the drilldown has to be set
        // before componentComplete().
        f.g.signIn({.id = QStringLiteral("7")});
        f.handle = std::make_unique<rt::ContainerHandle>(*f.g.container);
        f.state = std::make_unique<inbox::InboxScreenState>();
        f.state->setContainer(f.handle.get());
        f.state->setDrilldown(drilldown);
        f.state->componentComplete();
        pumpEvents();
        QCOMPARE(f.state->advancedFilterCount(), advanced);
        QCOMPARE(f.state->title(), title);
        QVERIFY(!f.state->settingsButtonShown());
        // Clearing is tried where there is something to clear, and must bring the count down to 0.
        if (advanced) {
            f.state->clearAdvancedFilters();
            QCOMPARE(f.state->advancedFilterCount(), 0);
        }
    }

    // Seven digits are too few and sixteen too many. A leading plus is accepted, but a blank, a
    // dash or a letter inside makes the number not callable: such characters are refused, not
    // removed.
    void callablePhones_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("callable");
        QTest::newRow("seven digits") << "0912345" << false;
        QTest::newRow("sixteen digits") << "0912345678901234" << false;
        QTest::newRow("plus 84") << "+84912345678" << true;
        QTest::newRow("local") << "0912345678" << true;
        QTest::newRow("inner blank") << "0912 345678" << false;
        QTest::newRow("dash") << "0912-345678" << false;
        QTest::newRow("letters") << "09123abc78" << false;
    }
    void callablePhones()
    {
        QFETCH(QString, phone);
        QFETCH(bool, callable);
        QCOMPARE(inbox::InboxScreenState::isCallable(phone), callable);
    }

    // The phone becomes the path and keeps its plus sign, so the number must already be in the
    // form that the link should carry.
    void zaloLinkIsHttpsWithThePhoneAsPath()
    {
        const QUrl url = inbox::InboxScreenState::zaloLink(QStringLiteral("+84912345678"));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("zalo.me"));
        QCOMPARE(url.path(), QStringLiteral("/+84912345678"));
    }
};

// Unlike the test of the list model, this runs with a GUI application object.
QTEST_MAIN(InboxScreenStateTest)
#include "inbox_screen_state_test.moc"
