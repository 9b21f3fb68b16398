/*
 * Checks when the attendance notification feed asks the backend and when it stays empty without
 * asking. Feed builds the provider graph with a scripted answer of two events; the tests change
 * sign-in, connectivity and profile, read the provider through feed() and count requests through
 * asked().
 */
#include "core/attendance/attendance_providers.h"

#include "core/providers/graph_fixture.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString feedPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/notifications");

json::object event(const char *id)
{
    return json::object{{"id", id},
                        {"type", "smart_attendance_check_in"},
                        {"summary", "Trần Thị Bình đã đến lúc 07:58"},
                        {"employee_id", 41},
                        {"work_date", "2026-01-01"},
                        {"occurred_at", "2026-01-01T00:58:00Z"}};
}

struct Feed : GraphFixture {
    explicit Feed(BackendProfile profile = BackendProfile::company)
        : GraphFixture({}, profile, profile == BackendProfile::company ? TestErp::onTestOrigin : TestErp::companyOriginOnly)
    {
        answerCapabilities({});
        // unread_count is 3 while only two items are sent, so a count derived from the list would
        // be noticed.
        backend.on("GET", feedPath,
                   Response::json(json::object{
                       {"ok", true},
                       {"data", json::object{{"items", json::array{event("ev-1"), event("ev-2")}}, {"unread_count", 3}}}}));
    }

    NotificationFeed feed() { return waitForData(*container, smartAttendanceFeedProvider); }
    qsizetype asked() const { return backend.requestsTo(feedPath, "GET").size(); }
};

} // namespace

class SmartAttendanceFeedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyUntilConnectivityIsKnown();
    void otherProfileGetsAnEmptyFeed();
};

void SmartAttendanceFeedTest::emptyUntilConnectivityIsKnown()
{
    Feed f;
    f.signIn(TestUser{.id = QStringLiteral("7")});
    // Keeps a listener on the provider for the whole test, so the repeated feed() reads look at
    // one that stays in use.
    auto keep = f.container->listen(smartAttendanceFeedProvider, [](const auto &) {});
    NotificationFeed feed = f.feed();
    QVERIFY(feed.items.empty());
    QCOMPARE(feed.unreadCount, 0);
    QCOMPARE(f.asked(), 0);

    f.connectivity->set(true);
    QVERIFY(pumpUntil([&] { return f.feed().items.size() == 2; }));
    QCOMPARE(f.feed().unreadCount, 3);
    QCOMPARE(f.asked(), 1);
    QCOMPARE(f.backend.requestsTo(feedPath, "GET").last().queryValue(QStringLiteral("limit")), QStringLiteral("50"));

    // Offline empties the feed again, and the request count stays at 1.
    f.connectivity->set(false);
    QVERIFY(pumpUntil([&] { return f.feed().items.empty(); }));
    QCOMPARE(f.asked(), 1);
}

// Online and signed in, with two events ready on the backend: the profile is the one condition
// left that can keep the feed empty.
void SmartAttendanceFeedTest::otherProfileGetsAnEmptyFeed()
{
    Feed f(BackendProfile::zoviri);
    f.connectivity->set(true);
    f.signIn(TestUser{.id = QStringLiteral("7")});
    QVERIFY(f.feed().items.empty());
    QCOMPARE(f.asked(), 0);
}

QTEST_GUILESS_MAIN(SmartAttendanceFeedTest)
#include "smart_attendance_feed_test.moc"
