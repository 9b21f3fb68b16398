// The notification centre over the real provider graph and the fake backend: a staff member or a
// director signed in, a general feed of every type, one verified attendance event and the
// navigator and snack bars a page finds through its parents.
#pragma once

#include "core/attendance/attendance_providers.h"
#include "core/notifications/branch_crm_bell.h"
#include "features/notifications/notification_sources.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "features/notifications/notifications_screen_state.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QAbstractItemModelTester>

namespace vudar::testing {

using vudar::testing::Response;
namespace json = boost::json;


inline const TestUser staff{.id = QStringLiteral("7")};
inline const TestUser otherStaff{.id = QStringLiteral("8"), .name = QStringLiteral("Chị Hoa")};
inline const TestUser director{.id = QStringLiteral("9"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director")};

// A null read_at is what makes an entry unread. createdAt carries no zone and is taken as UTC, so
// "2026-01-01 15:10:00" is shown as 22:10 in Vietnam.
inline json::object note(int id, const char *type, const char *createdAt, bool unread = true)
{
    return json::object{{"id", std::to_string(id)},
                        {"type", type},
                        {"summary", std::string("Thông báo số ") + std::to_string(id)},
                        {"created_at", createdAt},
                        {"read_at", unread ? json::value(nullptr) : json::value("2026-01-01T00:00:00Z")}};
}

// One notification of each group but the internal ones, newest first by id.
inline json::array everyType()
{
    // Ids rise while times fall an hour at a step, so newest-first order is also id order. Six
    // entries are unread and note 7 is read, which is where the count of 6 given by the tests
    // comes from.
    json::array items{note(1, "message_received", "2026-01-01 10:00:00"),
                      note(2, "conversation_assigned", "2026-01-01 09:00:00"),
                      note(3, "lead_created", "2026-01-01 08:00:00"),
                      note(4, "attendance_checkin_reminder", "2026-01-01 07:00:00"),
                      note(5, "internal.task.assigned", "2026-01-01 06:00:00"),
                      note(6, "internal.chat.message", "2026-01-01 05:00:00"),
                      note(7, "system_announcement", "2026-01-01 04:00:00", false)};
    // Index 2 is note 3; its lead_id is what comes back as "lead:3001" when the entry is opened.
    items[2].as_object()["lead_id"] = "3001";
    return items;
}

// The unread count is passed in and not counted from the items, so a test has to keep the two in
// step itself.
inline json::object feedAnswer(json::array items, int unread)
{
    return json::object{{"ok", true}, {"data", std::move(items)}, {"meta", json::object{{"unread_count", unread}}}};
}

inline AppNotification attendanceEvent()
{
    AppNotification n;
    // The prefix keeps event ids apart from the numeric ids of the general feed. The centre lists
    // "smart-attendance:ev-1" but hands the marker the bare "ev-1".
    n.id = NotificationsScreenState::attendancePrefix + QStringLiteral("ev-1");
    n.type = QStringLiteral("smart_attendance_check_in");
    n.summary = QStringLiteral("Trần Thị Bình đã đến lúc 07:58");
    n.attendanceTarget = SmartAttendanceTarget{QStringLiteral("41"), QStringLiteral("2026-01-01")};
    // 03:00 UTC is an hour before note 7, so the event sorts last when merged with everyType().
    n.createdAt = QDateTime(QDate(2026, 1, 1), QTime(3, 0), Qt::UTC);
    return n;
}

// The attendance events marked read, and whether marking fails.
struct Marks {
    QStringList events;
    // Read at each call of the marker, so a test can switch it on after the centre has opened.
    bool fail = false;
};

// The attendance events live on the company's ERP address, which the loopback backend cannot
// serve in this build: the feed and the marking are the test's.
inline QCoro::Task<NotificationFeed> oneAttendanceEvent(rt::Ref ref)
{
    NotificationFeed feed;
    // Watching connectivity makes the feed run again when it changes: going offline empties the
    // feed and takes its one unread event out of the total.
    if (knownOffline(ref.watch(connectivityProvider)))
        co_return feed;
    feed.items.push_back(attendanceEvent());
    feed.unreadCount = 1;
    co_return feed;
}

// The co_return makes this a coroutine even when it throws, so the failure is kept in the task and
// reaches whoever awaits it instead of escaping from the call.
inline QCoro::Task<> markEvent(bool fail)
{
    if (fail)
        throw ApiFailure(QStringLiteral("Mất kết nối"));
    co_return;
}

struct Centre : GraphFixture {
    // In the initialiser list marks means the parameter, since the base is built before the member
    // exists. The marker holds its own copy of the shared pointer, so it and the test write to and
    // read from the same Marks.
    explicit Centre(std::shared_ptr<Marks> marks = std::make_shared<Marks>())
        : GraphFixture({rt::overrideWith(smartAttendanceFeedProvider, oneAttendanceEvent),
                        rt::overrideWithValue(attendanceEventMarkerProvider,
                                              AttendanceEventMarker([marks](AuthSessionPtr, QString id) {
                                                  // Recorded before the outcome is known, so a mark
                                                  // that fails is listed too.
                                                  marks->events << id;
                                                  return markEvent(marks->fail);
                                              }))}),
          marks(marks)
    {
        connectivity->set(true);
        // An empty internal feed by default, so a test has to script just the general one.
        backend.on("GET", api(QStringLiteral("/internal/notifications")),
                   Response::json(json::object{{"ok", true}, {"data", json::array{}}}));
        // The state is created with host as its parent, and the navigator and snack bars attached
        // here are what it finds by that way.
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
        hostLink->setSnackBars(&snackBars);
    }

    // The tester is attached before the container is set, so it also checks the model's first
    // filling. componentComplete() comes last, once the container and the callbacks are in place.
    void open()
    {
        handle = std::make_unique<rt::ContainerHandle>(*container);
        state = std::make_unique<NotificationsScreenState>(&host);
        tester = std::make_unique<QAbstractItemModelTester>(state->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setContainer(handle.get());
        state->setCallbacks({[this](QString id) {
                                 opened << QStringLiteral("lead:") + id;
                                 // How many read requests for note 3 had been sent when the lead
                                 // opened: 1 shows that marking came first, and -1 that no lead
                                 // was opened.
                                 marksSeenAtOpening = backend.requestsTo(api(QStringLiteral("/notifications/3/read"))).size();
                             },
                             [this] { opened << QStringLiteral("attendance"); },
                             [this](SmartAttendanceTarget t) { opened << QStringLiteral("day:") + t.employeeId + u'@' + t.workDate; },
                             [this](InternalNotificationTarget t) { opened << QStringLiteral("internal:") + t.taskId.value_or(t.messageId.value_or(QString())); }});
        state->componentComplete();
    }

    // Signs `user` in with `items` as the general feed and opens the centre.
    bool openAs(const TestUser &user, const json::array &items, int unread = 6)
    {
        answerCapabilities({});
        backend.on("GET", api(QStringLiteral("/notifications")), Response::json(feedAnswer(items, unread)));
        signIn(user);
        open();
        return settled();
    }

    // Waits until the list has loaded and no reload, opening or mark-all is running. False means
    // the wait ran out, and the flags are then printed to show which one held it up.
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

    // Ids in model order, so comparing them checks the sorting as well as the filtering.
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
    // Has host as its QObject parent and is owned here as well. It is declared after host so that
    // it is destroyed first and leaves the parent's children before host would delete them.
    std::unique_ptr<NotificationsScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList opened;
    qsizetype marksSeenAtOpening = -1;
};

} // namespace vudar::testing
