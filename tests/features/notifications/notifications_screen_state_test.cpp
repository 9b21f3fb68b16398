// The notification centre's state over the real provider graph and the fake backend: the merged
// feeds under each filter, the owner lock, the order of marking read and opening, the relative
// times around Vietnamese midnight, and a branch director's filters.

#include "features/notifications/notifications_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;


// Drives the centre's state object directly through Centre, with no QML. Each test scripts the
// backend, signs in and opens the centre, then acts on the state and waits for it to settle before
// comparing rows, counts, requests sent and targets opened. Where an opening pushes a page, the
// test waits on the navigator instead, because the entry counts as opening until that page is
// popped. Functions ending in _data supply the rows for the test of the same name.
class NotificationsScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row too. The lifecycle is one shared instance, so a state
    // left by one test would carry over into the next.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // The general feed and the attendance events, merged newest first, under each filter.
    void filtersNarrowTheMergedFeeds_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        // The announcement, note 7, appears here and under no other filter; the seven other rows
        // are divided among the six narrower filters.
        QTest::newRow("all") << "all"
                             << QStringList{"1", "2", "3", "4", "5", "6", "7", "smart-attendance:ev-1"};
        QTest::newRow("messages") << "messages" << QStringList{"1"};
        QTest::newRow("inboxWork") << "inboxWork" << QStringList{"2"};
        QTest::newRow("vudar") << "vudar" << QStringList{"3"};
        QTest::newRow("attendance") << "attendance" << QStringList{"4", "smart-attendance:ev-1"};
        // Types starting with "internal." are split in two: the chat message, note 6, belongs here
        // and the assigned task, note 5, under tasks.
        QTest::newRow("internal") << "internal" << QStringList{"6"};
        QTest::newRow("tasks") << "tasks" << QStringList{"5"};
    }

    void filtersNarrowTheMergedFeeds()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        Centre c;
        QVERIFY(c.openAs(staff, everyType(), 6));
        QVERIFY(!c.state->locked());
        QCOMPARE(c.filterKeys().size(), 7);
        // The total adds both feeds: 6 from the general feed's meta and 1 from the attendance
        // event.
        QCOMPARE(c.state->unreadTotal(), 7);
        c.state->selectFilter(filter);
        // Waiting again after the switch keeps the rows from being read while a load is still
        // running.
        QVERIFY(c.settled());
        QCOMPARE(c.state->selectedFilter(), filter);
        QCOMPARE(c.rows(), rows);
        QCOMPARE(c.state->listState(), NotificationsScreenState::ListState::Entries);
    }

    void emptyTextsByFilter()
    {
        Centre c;
        QVERIFY(c.openAs(staff, {}, 0));
        // The attendance event does not come from the general feed, so "all" still has a row when
        // that feed is empty.
        QCOMPARE(c.rows(), QStringList{QStringLiteral("smart-attendance:ev-1")});
        // The message follows the chosen filter and can be read even while the list has entries.
        QCOMPARE(c.state->emptyMessage(), QStringLiteral("Bạn chưa có thông báo mới."));
        c.state->selectFilter(QStringLiteral("messages"));
        QVERIFY(c.settled());
        // The event is no message, so this filter leaves nothing and the list turns from Entries
        // to Empty.
        QCOMPARE(c.state->listState(), NotificationsScreenState::ListState::Empty);
        QCOMPARE(c.state->emptyMessage(), QStringLiteral("Chưa có thông báo thuộc nhóm này."));
        QCOMPARE(c.state->model()->rowCount(), 0);
    }

    // Another sign-in while the centre is open: nothing of the first user is left on it.
    void aChangeOfAccountLocksTheCentre()
    {
        Centre c;
        QVERIFY(c.openAs(staff, everyType(), 6));
        QVERIFY(c.state->model()->rowCount() > 0);

        // The centre belongs to the user it was opened for, so a second sign-in on the same
        // container has to lock it and must not show it refilled for the new user.
        c.signIn(otherStaff, QStringLiteral("t2"));
        QVERIFY(pumpUntil([&] { return c.state->locked(); }));
        QCOMPARE(c.state->model()->rowCount(), 0);
        QCOMPARE(c.state->unreadTotal(), 0);
        QVERIFY(c.state->filters().isEmpty());
        // Note 1 was on the list a moment ago. Once locked, neither opening it nor marking all may
        // reach the backend or the callbacks.
        c.state->open(QStringLiteral("1"));
        c.state->markAllRead();
        // Gives queued work a chance to run; without it the empty request list below would prove
        // nothing.
        pumpEvents();
        QVERIFY(c.backend.requestsTo(api(QStringLiteral("/notifications/read-all"))).isEmpty());
        QVERIFY(c.opened.isEmpty());
    }
    // Marked read before it opens; a failure to mark is reported and the opening goes on.
    void marksReadBeforeOpening_data()
    {
        QTest::addColumn<int>("markStatus");
        QTest::addColumn<QString>("snackBar");
        QTest::newRow("marked") << 200 << QString();
        // Just the start of the text is compared, so what follows the colon is free to vary.
        QTest::newRow("mark fails") << 500 << QStringLiteral("Chưa đồng bộ trạng thái đã đọc: ");
    }

    void marksReadBeforeOpening()
    {
        QFETCH(int, markStatus);
        QFETCH(QString, snackBar);
        Centre c;
        // Scripted before the centre opens. The same body serves both rows, with ok and the HTTP
        // status agreeing.
        c.backend.on("POST", api(QStringLiteral("/notifications/3/read")),
                     Response::json(json::object{{"ok", markStatus == 200}, {"message", "Lỗi máy chủ"}}, markStatus));
        QVERIFY(c.openAs(staff, everyType(), 6));
        // Opening the centre has already read the feed, so a new read can be told only by the
        // number growing.
        const qsizetype readsBefore = c.backend.requestsTo(api(QStringLiteral("/notifications"))).size();
        c.state->open(QStringLiteral("3"));
        // Set before open() returns, which is what makes the second press on the next line meet a
        // busy centre.
        QCOMPARE(c.state->openingId(), QStringLiteral("3"));
        c.state->open(QStringLiteral("1")); // a second press while one opens does nothing
        QVERIFY(c.settled());
        QCOMPARE(c.opened, QStringList{QStringLiteral("lead:3001")});
        // Holds in both rows: a mark answered with 500 was still sent before the lead opened.
        QCOMPARE(c.marksSeenAtOpening, 1);
        // The second press was dropped, not queued; otherwise note 1 would be marked once note 3
        // had finished.
        QVERIFY(c.backend.requestsTo(api(QStringLiteral("/notifications/1/read"))).isEmpty());
        if (snackBar.isEmpty()) {
            QVERIFY(!c.snackBars.showing());
            // Marked: the feed is read again.
            QVERIFY(pumpUntil([&] { return c.backend.requestsTo(api(QStringLiteral("/notifications"))).size() > readsBefore; }));
        } else {
            QVERIFY2(c.snackBars.text().startsWith(snackBar), qPrintable(c.snackBars.text()));
        }
    }

    // Where each kind of entry leads; read entries are opened without marking.
    void opensWhatAnEntryPointsTo_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("reminder selects attendance") << "4" << QStringList{"attendance"};
        // Employee and day come from the event's attendanceTarget, 41 and 2026-01-01, joined by
        // the callback in Centre.
        QTest::newRow("check-in opens the day") << "smart-attendance:ev-1" << QStringList{"day:41@2026-01-01"};
        QTest::newRow("internal task") << "5" << QStringList{"internal:77"};
        // Note 7 is already read and points nowhere, so pressing it calls no callback.
        QTest::newRow("system without target") << "7" << QStringList{};
    }

    void opensWhatAnEntryPointsTo()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, opened);
        Centre c;
        c.answerCapabilities({});
        json::array items = everyType();
        // Index 4 is note 5. The internal callback reports the task id first and falls back to the
        // message id, which gives "internal:77".
        items[4].as_object()["task_id"] = "77";
        c.backend.on("GET", api(QStringLiteral("/notifications")), Response::json(feedAnswer(items, 6)));
        // One pattern answers the marking of any numeric id. The attendance event does not pass
        // through here; its marking goes to the overridden marker.
        c.backend.on("POST", QRegularExpression(QStringLiteral("^/api/v1/notifications/[0-9]+/read$")),
                     Response::json(json::object{{"ok", true}, {"data", json::object{}}}));
        c.signIn(staff);
        c.open();
        QVERIFY(c.settled());
        c.state->open(id);
        QVERIFY(c.settled());
        QCOMPARE(c.opened, opened);
        // The marker must get the event's own id, with the list's prefix taken off.
        if (id.startsWith(NotificationsScreenState::attendancePrefix))
            QCOMPARE(c.marks->events, QStringList{QStringLiteral("ev-1")});
        // An entry that came with a read_at is not marked a second time.
        if (id == u"7")
            QVERIFY(c.backend.requestsTo(api(QStringLiteral("/notifications/7/read"))).isEmpty());
    }

    // A message of another type that carries a conversation opens the chat of that conversation.
    void aConversationOpensTheChat()
    {
        Centre c;
        c.answerCapabilities({});
        json::array items = everyType();
        // Index 1 is note 2, of type conversation_assigned: the conversation id decides where it
        // leads, not the type.
        items[1].as_object()["conversation_id"] = "501";
        c.backend.on("GET", api(QStringLiteral("/notifications")), Response::json(feedAnswer(items, 6)));
        c.backend.on("POST", api(QStringLiteral("/notifications/2/read")), Response::json(json::object{{"ok", true}}));
        c.backend.on("GET", api(QStringLiteral("/conversations/501")),
                     Response::json(json::object{{"ok", true},
                                                 {"data", json::object{{"conversation",
                                                                        json::object{{"id", 501}, {"customer_name", "Lê Văn Cường"}}}}}}));
        c.signIn(staff);
        c.open();
        QVERIFY(c.settled());
        c.state->open(QStringLiteral("2"));
        // settled() would time out here, since it needs an empty openingId and the entry stays in
        // opening for as long as the chat is on the navigator.
        QVERIFY(pumpUntil([&] { return c.navigator.find(QStringLiteral("chat/501")).has_value(); }));
        QVERIFY(c.opened.isEmpty());
        QCOMPARE(c.state->openingId(), QStringLiteral("2"));
        // Popping the chat ends the opening, and from then on settled() can succeed.
        c.navigator.pop();
        QVERIFY(c.settled());
    }

    // Mark all: the general feed at once, then each unread attendance event.
    void marksEverythingRead()
    {
        Centre c;
        c.backend.on("POST", api(QStringLiteral("/notifications/read-all")), Response::json(json::object{{"ok", true}}));
        QVERIFY(c.openAs(staff, everyType(), 6));
        c.state->markAllRead();
        // True as soon as markAllRead() returns, so the second call finds the first still running
        // and is ignored: one request is sent, not two.
        QVERIFY(c.state->markingAll());
        c.state->markAllRead();
        QVERIFY(c.settled());
        QCOMPARE(c.backend.requestsTo(api(QStringLiteral("/notifications/read-all")), "POST").size(), 1);
        // The general feed is marked by a single request, while attendance events go one by one
        // through the marker.
        QCOMPARE(c.marks->events, QStringList{QStringLiteral("ev-1")});
        QVERIFY(!c.snackBars.showing());

        c.marks->fail = true;
        c.state->markAllRead();
        QVERIFY(c.settled());
        QCOMPARE(c.snackBars.text(), QStringLiteral("Chưa đánh dấu được thông báo: Mất kết nối"));
    }

    // The clock time of an evening entry turns into "Hôm qua" at Vietnamese midnight.
    void relativeTimesFollowTheDisplayClock()
    {
        Centre c;
        // The clock starts at 00:00 UTC on 1 January; 16 h 58 min later it is 23:58 in Vietnam,
        // seven hours ahead. It is moved before sign-in so that the first labels are already
        // worked out for the evening.
        c.clock->advance(std::chrono::hours(16) + std::chrono::minutes(58)); // 23:58 in Vietnam
        c.answerCapabilities({});
        c.backend.on("GET", api(QStringLiteral("/notifications")),
                     Response::json(feedAnswer(json::array{note(1, "message_received", "2026-01-01 15:10:00"),
                                                           note(2, "message_received", "2026-01-01 16:57:30")},
                                               2)));
        c.signIn(staff);
        c.open();
        QVERIFY(c.settled());
        const auto label = [&](int row) { return c.state->model()->index(row).data(NotificationListModel::TimeRole).toString(); };
        // Row 0 is note 2, the newer one: sent at 16:57:30 UTC, it is 30 seconds old.
        QCOMPARE(label(0), QStringLiteral("Vừa xong"));
        // 15:10 UTC is 22:10 in Vietnam. At 1 h 48 min old and on the same day, the entry shows
        // its clock time.
        QCOMPARE(label(1), QStringLiteral("22:10"));
        c.clock->advance(std::chrono::seconds(60)); // 16:59 UTC: still the same day in Vietnam
        pumpEvents();
        QCOMPARE(label(1), QStringLiteral("22:10"));
        // 16:59:00 plus 90 seconds is 17:00:30 UTC, half a minute past midnight in Vietnam. The
        // labels have to change with the clock alone, as no feed has changed.
        c.clock->advance(std::chrono::seconds(90)); // past 17:00 UTC: the next day in Vietnam
        QVERIFY(pumpUntil([&] { return label(1) == u"Hôm qua"; }));
        // 16:57:30 to 17:00:30 is three minutes. A recent entry keeps its age even though it too
        // was sent on what is now yesterday.
        QCOMPARE(label(0), QStringLiteral("3 phút trước"));
    }

    // A branch director sees the bell's messages only while a bell scope exists.
    void aDirectorsFilters()
    {
        Centre c;
        // Branch 12 with the bell allowed is what gives this director a bell scope, and with it
        // the messages filter.
        c.answerCapabilities(json::object{{"role_code", "branch_director"}, {"branch_crm_read", true}, {"view_inbox", true},
                                          {"view_workspace", false}, {"read_scope", "assigned"},
                                          {"branch_crm_branch_id", 12}, {"branch_crm_bell", true}});
        c.backend.on("GET", api(QStringLiteral("/notifications")),
                     Response::json(json::object{
                         {"ok", true},
                         {"data", json::array{json::object{{"id", 31}, {"type", "message_received"}, {"conversation_id", 501},
                                                           {"summary", "Khách hỏi lương"}, {"created_at", "2026-01-01 00:00:00"},
                                                           {"read_at", nullptr}}}},
                         {"meta", json::object{{"branch_crm_branch_id", 12}, {"unread_count", 1}}}}));
        c.signIn(director);
        // The capabilities are waited for before the centre opens, so it does not start out
        // without the bell scope.
        waitForSettled(*c.container, mobileCapabilitiesProvider);
        c.open();
        // One unread message from the bell and one attendance event.
        QVERIFY(pumpUntil([&] { return c.state->unreadTotal() == 2; }));
        // Three filters where staff get seven, and their order is checked too.
        QCOMPARE(c.filterKeys(), (QStringList{QStringLiteral("all"), QStringLiteral("messages"), QStringLiteral("attendance")}));
        c.state->selectFilter(QStringLiteral("messages"));
        QVERIFY(c.settled());
        QCOMPARE(c.rows(), QStringList{QStringLiteral("31")});
        // A bell entry is marked read under its scope, then its branch conversation opens.
        c.backend.on("POST", api(QStringLiteral("/notifications/31/read")),
                     Response::json(json::object{{"ok", true},
                                                 {"data", json::object{{"id", 31}, {"read_at", "2026-01-01T00:05:00Z"}}},
                                                 {"meta", json::object{{"branch_crm_branch_id", 12}, {"unread_count", 0}}}}));
        // The conversation is 501, as in the staff test, but under a bell scope the route is
        // branch-crm/501 and not chat/501.
        c.state->open(QStringLiteral("31"));
        QVERIFY(pumpUntil([&] { return c.navigator.find(QStringLiteral("branch-crm/501")).has_value(); }));
        QCOMPARE(c.state->openingId(), QStringLiteral("31"));
        // As with the chat, the entry stays in opening until its page is popped.
        c.navigator.pop();
        QVERIFY(c.settled());
        // Every request of the bell carried its branch.
        for (const auto &r : c.backend.requestsTo(api(QStringLiteral("/notifications"))))
            QCOMPARE(r.header("X-VUR-Branch-CRM-Scope"), QByteArray("12"));

        // Going offline takes the bell scope away, and the messages filter goes with it.
        c.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return c.filterKeys().size() == 2; }));
        QCOMPARE(c.filterKeys(), (QStringList{QStringLiteral("all"), QStringLiteral("attendance")}));
        // "messages" was selected and no longer exists, so the selection falls back to "all"
        // instead of keeping a key that is not on the list.
        QCOMPARE(c.state->selectedFilter(), QStringLiteral("all"));
        // Offline, the attendance feed is empty too.
        QVERIFY(pumpUntil([&] { return c.state->unreadTotal() == 0; }));
    }
};

QTEST_MAIN(NotificationsScreenStateTest)
#include "notifications_screen_state_test.moc"
