// The notification centre's state over the real provider graph and the fake backend: the merged
// feeds under each filter, the owner lock, the order of marking read and opening, the relative
// times around Vietnamese midnight, and a branch director's filters.

#include "core/notifications/branch_crm_bell.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "features/notifications/notification_sources.h"
#include "features/notifications/notifications_screen_state.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace vudar;
using namespace vudar::test;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

const UserSpec staff{.id = QStringLiteral("7")};
const UserSpec otherStaff{.id = QStringLiteral("8"), .name = QStringLiteral("Chị Hoa")};
const UserSpec director{.id = QStringLiteral("9"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director")};

json::object note(int id, const char *type, const char *createdAt, bool unread = true)
{
    return json::object{{"id", std::to_string(id)},
                        {"type", type},
                        {"summary", std::string("Thông báo số ") + std::to_string(id)},
                        {"created_at", createdAt},
                        {"read_at", unread ? json::value(nullptr) : json::value("2026-01-01T00:00:00Z")}};
}

// One notification of each group but the internal ones, newest first by id.
json::array everyType()
{
    json::array items{note(1, "message_received", "2026-01-01 10:00:00"),
                      note(2, "conversation_assigned", "2026-01-01 09:00:00"),
                      note(3, "lead_created", "2026-01-01 08:00:00"),
                      note(4, "attendance_checkin_reminder", "2026-01-01 07:00:00"),
                      note(5, "internal.task.assigned", "2026-01-01 06:00:00"),
                      note(6, "internal.chat.message", "2026-01-01 05:00:00"),
                      note(7, "system_announcement", "2026-01-01 04:00:00", false)};
    items[2].as_object()["lead_id"] = "3001";
    return items;
}

json::object feedAnswer(json::array items, int unread)
{
    return json::object{{"ok", true}, {"data", std::move(items)}, {"meta", json::object{{"unread_count", unread}}}};
}

AppNotification attendanceEvent()
{
    AppNotification n;
    n.id = NotificationsScreenState::attendancePrefix + QStringLiteral("ev-1");
    n.type = QStringLiteral("smart_attendance_check_in");
    n.summary = QStringLiteral("Trần Thị Bình đã đến lúc 07:58");
    n.attendanceTarget = SmartAttendanceTarget{QStringLiteral("41"), QStringLiteral("2026-01-01")};
    n.createdAt = QDateTime(QDate(2026, 1, 1), QTime(3, 0), Qt::UTC);
    return n;
}

struct Marks {
    QStringList events;
    bool fail = false;
};

struct Centre : GraphFixture {
    explicit Centre(std::shared_ptr<Marks> marks = std::make_shared<Marks>())
        : GraphFixture({rt::overrideWith(notificationCentreAttendanceFeedProvider,
                                         [](rt::Ref) -> QCoro::Task<NotificationFeed> {
                                             NotificationFeed feed;
                                             feed.items.push_back(attendanceEvent());
                                             feed.unreadCount = 1;
                                             co_return feed;
                                         }),
                        rt::overrideWithValue(attendanceEventMarkerProvider,
                                              AttendanceEventMarker([marks](AuthSessionPtr, QString id) -> QCoro::Task<> {
                                                  marks->events << id;
                                                  if (marks->fail)
                                                      throw ApiFailure(QStringLiteral("Mất kết nối"));
                                                  co_return;
                                              }))}),
          marks(marks)
    {
        connectivity->set(true);
        backend.on("GET", api(QStringLiteral("/internal/notifications")),
                   Response::json(json::object{{"ok", true}, {"data", json::array{}}}));
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
        hostLink->setSnackBars(&snackBars);
    }

    void open()
    {
        handle = std::make_unique<rt::ContainerHandle>(*container);
        state = std::make_unique<NotificationsScreenState>(&host);
        tester = std::make_unique<QAbstractItemModelTester>(state->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setContainer(handle.get());
        state->setCallbacks({[this](QString id) {
                                 opened << QStringLiteral("lead:") + id;
                                 marksSeenAtOpening = backend.requestsTo(api(QStringLiteral("/notifications/3/read"))).size();
                             },
                             [this] { opened << QStringLiteral("attendance"); },
                             [this](SmartAttendanceTarget t) { opened << QStringLiteral("day:") + t.employeeId + u'@' + t.workDate; },
                             [this](InternalNotificationTarget t) { opened << QStringLiteral("internal:") + t.taskId.value_or(t.messageId.value_or(QString())); }});
        state->componentComplete();
    }

    // Signs `user` in with `items` as the general feed and opens the centre.
    bool openAs(const UserSpec &user, const json::array &items, int unread = 6)
    {
        answerCapabilities({});
        backend.on("GET", api(QStringLiteral("/notifications")), Response::json(feedAnswer(items, unread)));
        signIn(user);
        open();
        return settled();
    }

    bool settled()
    {
        const bool done = pumpUntil([this] {
            return state->listState() != NotificationsScreenState::ListState::Loading && !state->reloading()
                   && state->openingId().isEmpty() && !state->markingAll();
        });
        if (!done)
            qWarning() << "not settled: locked" << state->locked() << "state" << int(state->listState()) << state->reloading() << state->openingId()
                       << state->markingAll();
        return done;
    }

    QStringList rows() const
    {
        QStringList ids;
        for (int i = 0; i < state->model()->rowCount(); ++i)
            ids << state->model()->index(i).data(NotificationListModel::IdRole).toString();
        return ids;
    }

    QStringList filterKeys() const
    {
        QStringList keys;
        for (const QVariant &f : state->filters())
            keys << f.toMap().value(QStringLiteral("key")).toString();
        return keys;
    }

    std::shared_ptr<Marks> marks;
    QObject host;
    rt::HostLink *hostLink = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<NotificationsScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList opened;
    qsizetype marksSeenAtOpening = -1;
};

} // namespace

class NotificationsScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // The general feed and the attendance events, merged newest first, under each filter.
    void filtersNarrowTheMergedFeeds_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all") << "all"
                             << QStringList{"1", "2", "3", "4", "5", "6", "7", "smart-attendance:ev-1"};
        QTest::newRow("messages") << "messages" << QStringList{"1"};
        QTest::newRow("inboxWork") << "inboxWork" << QStringList{"2"};
        QTest::newRow("vudar") << "vudar" << QStringList{"3"};
        QTest::newRow("attendance") << "attendance" << QStringList{"4", "smart-attendance:ev-1"};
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
        QCOMPARE(c.state->unreadTotal(), 7);
        c.state->selectFilter(filter);
        QVERIFY(c.settled());
        QCOMPARE(c.state->selectedFilter(), filter);
        QCOMPARE(c.rows(), rows);
        QCOMPARE(c.state->listState(), NotificationsScreenState::ListState::Entries);
    }

    void emptyTextsByFilter()
    {
        Centre c;
        QVERIFY(c.openAs(staff, {}, 0));
        QCOMPARE(c.rows(), QStringList{QStringLiteral("smart-attendance:ev-1")});
        QCOMPARE(c.state->emptyMessage(), QStringLiteral("Bạn chưa có thông báo mới."));
        c.state->selectFilter(QStringLiteral("messages"));
        QVERIFY(c.settled());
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

        c.signIn(otherStaff, QStringLiteral("t2"));
        QVERIFY(pumpUntil([&] { return c.state->locked(); }));
        QCOMPARE(c.state->model()->rowCount(), 0);
        QCOMPARE(c.state->unreadTotal(), 0);
        QVERIFY(c.state->filters().isEmpty());
        c.state->open(QStringLiteral("1"));
        c.state->markAllRead();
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
        QTest::newRow("mark fails") << 500 << QStringLiteral("Chưa đồng bộ trạng thái đã đọc: ");
    }

    void marksReadBeforeOpening()
    {
        QFETCH(int, markStatus);
        QFETCH(QString, snackBar);
        Centre c;
        c.backend.on("POST", api(QStringLiteral("/notifications/3/read")),
                     Response::json(json::object{{"ok", markStatus == 200}, {"message", "Lỗi máy chủ"}}, markStatus));
        QVERIFY(c.openAs(staff, everyType(), 6));
        const qsizetype readsBefore = c.backend.requestsTo(api(QStringLiteral("/notifications"))).size();
        c.state->open(QStringLiteral("3"));
        QCOMPARE(c.state->openingId(), QStringLiteral("3"));
        c.state->open(QStringLiteral("1")); // a second press while one opens does nothing
        QVERIFY(c.settled());
        QCOMPARE(c.opened, QStringList{QStringLiteral("lead:3001")});
        QCOMPARE(c.marksSeenAtOpening, 1);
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
        QTest::newRow("check-in opens the day") << "smart-attendance:ev-1" << QStringList{"day:41@2026-01-01"};
        QTest::newRow("internal task") << "5" << QStringList{"internal:77"};
        QTest::newRow("system without target") << "7" << QStringList{};
    }

    void opensWhatAnEntryPointsTo()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, opened);
        auto marks = std::make_shared<Marks>();
        Centre c(marks);
        c.answerCapabilities({});
        json::array items = everyType();
        items[4].as_object()["task_id"] = "77";
        c.backend.on("GET", api(QStringLiteral("/notifications")), Response::json(feedAnswer(items, 6)));
        c.backend.on("POST", QRegularExpression(QStringLiteral("^/api/v1/notifications/[0-9]+/read$")),
                     Response::json(json::object{{"ok", true}, {"data", json::object{}}}));
        c.signIn(staff);
        c.open();
        QVERIFY(c.settled());
        c.state->open(id);
        QVERIFY(c.settled());
        QCOMPARE(c.opened, opened);
        if (id.startsWith(NotificationsScreenState::attendancePrefix))
            QCOMPARE(marks->events, QStringList{QStringLiteral("ev-1")});
        if (id == u"7")
            QVERIFY(c.backend.requestsTo(api(QStringLiteral("/notifications/7/read"))).isEmpty());
    }

    // A message of another type that carries a conversation opens the chat of that conversation.
    void aConversationOpensTheChat()
    {
        Centre c;
        c.answerCapabilities({});
        json::array items = everyType();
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
        QVERIFY(pumpUntil([&] { return c.navigator.find(QStringLiteral("chat/501")).has_value(); }));
        QVERIFY(c.opened.isEmpty());
        QCOMPARE(c.state->openingId(), QStringLiteral("2"));
        c.navigator.pop();
        QVERIFY(c.settled());
    }

    // Mark all: the general feed at once, then each unread attendance event.
    void marksEverythingRead()
    {
        auto marks = std::make_shared<Marks>();
        Centre c(marks);
        c.backend.on("POST", api(QStringLiteral("/notifications/read-all")), Response::json(json::object{{"ok", true}}));
        QVERIFY(c.openAs(staff, everyType(), 6));
        c.state->markAllRead();
        QVERIFY(c.state->markingAll());
        c.state->markAllRead();
        QVERIFY(c.settled());
        QCOMPARE(c.backend.requestsTo(api(QStringLiteral("/notifications/read-all")), "POST").size(), 1);
        QCOMPARE(marks->events, QStringList{QStringLiteral("ev-1")});
        QVERIFY(!c.snackBars.showing());

        marks->fail = true;
        c.state->markAllRead();
        QVERIFY(c.settled());
        QCOMPARE(c.snackBars.text(), QStringLiteral("Chưa đánh dấu được thông báo: Mất kết nối"));
    }

    // The clock time of an evening entry turns into "Hôm qua" at Vietnamese midnight.
    void relativeTimesFollowTheDisplayClock()
    {
        Centre c;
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
        QCOMPARE(label(0), QStringLiteral("Vừa xong"));
        QCOMPARE(label(1), QStringLiteral("22:10"));
        c.clock->advance(std::chrono::seconds(60)); // 16:59 UTC: still the same day in Vietnam
        pumpEvents();
        QCOMPARE(label(1), QStringLiteral("22:10"));
        c.clock->advance(std::chrono::seconds(90)); // past 17:00 UTC: the next day in Vietnam
        QVERIFY(pumpUntil([&] { return label(1) == u"Hôm qua"; }));
        QCOMPARE(label(0), QStringLiteral("3 phút trước"));
    }

    // A branch director sees the bell's messages only while a bell scope exists.
    void aDirectorsFilters()
    {
        Centre c;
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
        waitForSettled(*c.container, mobileCapabilitiesProvider);
        c.open();
        QVERIFY(pumpUntil([&] { return c.state->unreadTotal() == 2; }));
        QCOMPARE(c.filterKeys(), (QStringList{QStringLiteral("all"), QStringLiteral("messages"), QStringLiteral("attendance")}));
        c.state->selectFilter(QStringLiteral("messages"));
        QVERIFY(c.settled());
        QCOMPARE(c.rows(), QStringList{QStringLiteral("31")});
        // Every request of the bell carried its branch.
        for (const auto &r : c.backend.requestsTo(api(QStringLiteral("/notifications"))))
            QCOMPARE(r.header("X-VUR-Branch-CRM-Scope"), QByteArray("12"));

        c.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return c.filterKeys().size() == 2; }));
        QCOMPARE(c.filterKeys(), (QStringList{QStringLiteral("all"), QStringLiteral("attendance")}));
        QCOMPARE(c.state->selectedFilter(), QStringLiteral("all"));
        QCOMPARE(c.state->unreadTotal(), 1);
    }
};

QTEST_MAIN(NotificationsScreenStateTest)
#include "notifications_screen_state_test.moc"
