// The employee's attendance against the fake server's sample data around midnight in Vietnam: the
// today card, the day's record and its GPS history give the same arrival on the same Vietnamese
// day, whatever the machine's own zone.

#include "core/attendance/attendance_request.h"
#include "core/attendance/smart_attendance_controller.h"
#include "core/providers/auth_controller.h"
#include "core/providers/graph_fixture.h"
#include "core/providers/session_providers.h"
#include "core/utils/vietnam_time.h"
#include "features/attendance/own/attendance_history.h"
#include "features/attendance/own/attendance_month.h"
#include "features/attendance/own/smart_attendance_card_state.h"
#include "support/fake_server/demo_server.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QTest>

#include <ctime>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::DemoServer;
using vudar::testing::demo::ServerOptions;
namespace json = boost::json;

namespace {

std::unique_ptr<DemoServer> startServer()
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 20;
    // The server's clock is moved by up to a day from the time of sign-in.
    options.tokenLifetime = std::chrono::hours(72);
    return std::make_unique<DemoServer>(options);
}

// The machine's zone for one test; the previous one comes back after it.
class DeviceZone {
public:
    explicit DeviceZone(const QByteArray &zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~DeviceZone()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_had;
};

struct Demo {
    std::unique_ptr<DemoServer> server = startServer();
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTestingErp(server->backend().url(QStringLiteral("/api/v1")),
                                                                   server->backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}};

    AuthSessionPtr signIn(const QString &login)
    {
        const demo::DemoUser *user = server->data().userByLogin(login);
        g.restored();
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, user->mfaCode, user->password)))
            return nullptr;
        return sessionOf(g.container->read(authControllerProvider));
    }
    QCoro::Task<json::object> get(QString path, AuthSessionPtr session, QueryItems query = {})
    {
        return attendanceRequest(g.container->read(apiClientProvider), g.container->read(appConfigProvider),
                                 std::move(path), std::move(session), std::nullopt, std::move(query));
    }
};

} // namespace

class AttendanceDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void sameArrivalEverywhere_data();
    void sameArrivalEverywhere();
};

void AttendanceDemoServerTest::sameArrivalEverywhere_data()
{
    QTest::addColumn<qint64>("fromMidnight"); // seconds from today's midnight in Vietnam
    QTest::addColumn<QByteArray>("deviceZone");
    QTest::addColumn<int>("dayShift"); // the Vietnamese day, from today's

    const struct {
        const char *name;
        qint64 seconds;
        int day;
    } instants[] = {{"a second before midnight", -1, -1},
                    {"midnight", 0, 0},
                    {"a second after midnight", 1, 0},
                    {"midnight in UTC", 7 * 3600, 0},
                    {"the day's last second", 24 * 3600 - 1, 0}};
    // POSIX zone names count westward: "UTC+8" is eight hours behind.
    const std::pair<const char *, QByteArray> zones[] = {{"UTC-8", "UTC+8"}, {"UTC", "UTC"}, {"UTC+14", "UTC-14"}};
    for (const auto &instant : instants)
        for (const auto &[zoneName, zone] : zones)
            QTest::addRow("%s, device %s", instant.name, zoneName) << instant.seconds << zone << instant.day;
}

void AttendanceDemoServerTest::sameArrivalEverywhere()
{
    QFETCH(qint64, fromMidnight);
    QFETCH(QByteArray, deviceZone);
    QFETCH(int, dayShift);
    const DeviceZone zone(deviceZone);
    Demo d;
    const AuthSessionPtr session = d.signIn(QStringLiteral("nhanvien"));
    QVERIFY(session);
    const QDateTime midnight = DemoServer::vietnamMidnight(QDateTime::currentDateTimeUtc());
    const QDateTime now = midnight.addSecs(fromMidnight);
    d.server->setClock([now] { return now; });
    const QDate day = VietnamTime::wallClock(midnight).date().addDays(dayShift);
    const QString wireDay = day.toString(Qt::ISODate);

    SmartAttendanceController controller([&d](AuthSessionPtr owner, QString path) { return d.get(std::move(path), std::move(owner)); });
    SmartAttendanceCardState card;
    card.setController(&controller);
    controller.setOwner(session);
    controller.setForeground(true);
    QVERIFY(pumpUntil([&] { return !controller.loading(); }));
    QVERIFY(controller.today());
    QCOMPARE(controller.today()->workDate, wireDay);
    QVERIFY(controller.today()->checkInAt);
    QCOMPARE(VietnamTime::calendarDay(*controller.today()->checkInAt).date(), day);
    const QString arrival = VietnamTime::format(*controller.today()->checkInAt);
    QCOMPARE(card.timesLine(), QStringLiteral("Đến ") + arrival + QStringLiteral(" · Về —"));

    // The day's own record and its GPS history, when the sample data has the day at all (weekends,
    // the day off and a few gaps have none).
    const QString month = day.toString(QStringLiteral("yyyy-MM"));
    const AttendanceMonthView view = AttendanceMonthView::fromJson(waitForTask(d.get(
        QString(), session,
        {{QStringLiteral("month"), month}, {QStringLiteral("scope"), QStringLiteral("self")},
         {QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("per_page"), QStringLiteral("30")}})));
    const SmartAttendanceHistory history = SmartAttendanceHistory::fromApi(
        waitForTask(d.get(QStringLiteral("/smart/history"), session, {{QStringLiteral("month"), month}})), month);
    QVERIFY(history.available);
    bool recorded = false;
    for (const AttendanceDailyPtr &r : view.daily)
        if (r->workDate == wireDay) {
            recorded = true;
            QCOMPARE(r->firstCheckin, arrival);
        }
    bool inHistory = false;
    for (const SmartAttendanceHistoryDay &h : history.days)
        if (h.date == day) {
            inHistory = true;
            QVERIFY(h.checkInAt);
            QCOMPARE(VietnamTime::format(*h.checkInAt), arrival);
            QVERIFY(!h.checkOutAt); // today is still open
        }
    QCOMPARE(inHistory, recorded);
    // Every finished day of the month leaves at the record's time too.
    for (const SmartAttendanceHistoryDay &h : history.days)
        if (h.date < day && h.checkOutAt)
            QCOMPARE(VietnamTime::format(*h.checkOutAt), QStringLiteral("17:31"));
}

QTEST_MAIN(AttendanceDemoServerTest)
#include "attendance_demo_server_test.moc"
