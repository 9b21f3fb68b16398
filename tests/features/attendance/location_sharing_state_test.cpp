/*
 * Runs the location sharing card's state object against a fake backend and a bare navigator, with
 * no card drawn. Each test registers the answers for the sharing path first, because opening the
 * card signs in, hands over the container and completes the component, which triggers the first
 * read. After that a test toggles the switch or the connection, pumps events until the state is
 * idle, and compares the recorded requests with what the state shows. Switching on passes through
 * a page on the navigator; switching off posts directly.
 */
#include "features/attendance/own/location_sharing_state.h"

#include "core/providers/graph_fixture.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString sharingPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/location-sharing");

// Serves as the answer to both GET and POST, so a test can make the server's reply differ from
// what was asked.
json::object sharing(bool enabled)
{
    return json::object{{"ok", true},
                        {"data", json::object{{"available", true},
                                              {"enabled", enabled},
                                              {"precision", "workplace_area"},
                                              {"expires_after_seconds", 600}}}};
}

struct Card : GraphFixture {
    Card() : GraphFixture({}, BackendProfile::company, TestErp::onTestOrigin)
    {
        connectivity->set(true);
        answerCapabilities({});
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
    }

    // Must run after the test has registered its backend answers: the first read goes out during
    // this call and has ended when it returns, whether it succeeded or failed.
    void open()
    {
        signIn(TestUser{});
        handle = std::make_unique<rt::ContainerHandle>(*container);
        state = std::make_unique<LocationSharingState>(&host);
        state->setContainer(handle.get());
        state->setCanShare(true);
        state->componentComplete();
        pumpUntil([this] { return !state->busy(); });
    }

    QList<RecordedRequest> posts() const { return backend.requestsTo(sharingPath, "POST"); }

    // Members are destroyed in reverse order, so the state goes before the container handle, the
    // navigator and the host it was given pointers to.
    QObject host;
    rt::HostLink *hostLink = nullptr;
    rt::Navigator navigator;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<LocationSharingState> state;
};

} // namespace

class LocationSharingStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedReadShowsNothing_data();
    void refusedReadShowsNothing();
    void optInAsksFirstAndShowsTheServersAnswer();
    void optOutGoesAtOnceAndAFailureKeepsTheState();
    void returningConnectionReloads();
};

void LocationSharingStateTest::refusedReadShowsNothing_data()
{
    // An empty message means the card stays hidden: 403 and 404 count as not being offered the
    // feature, while 500 is a failure the user is told about.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("403") << 403 << QString();
    QTest::newRow("404") << 404 << QString();
    QTest::newRow("500") << 500 << QStringLiteral("Chưa tải được tùy chọn chia sẻ khu vực.");
}

void LocationSharingStateTest::refusedReadShowsNothing()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    Card c;
    c.backend.on("GET", sharingPath, Response::json(json::object{{"ok", false}, {"message", "x"}}, status));
    c.open();
    QCOMPARE(c.state->message(), message);
    QCOMPARE(c.state->shown(), !message.isEmpty());
    QVERIFY(!c.state->showSwitch());
}

void LocationSharingStateTest::optInAsksFirstAndShowsTheServersAnswer()
{
    Card c;
    c.backend.on("GET", sharingPath, Response::json(sharing(false)));
    // The server keeps the opt-in off whatever was asked.
    c.backend.on("POST", sharingPath, Response::json(sharing(false)));
    c.open();
    QVERIFY(c.state->showSwitch());
    QVERIFY(!c.state->enabled());
    c.state->toggle(true);
    QVERIFY(pumpUntil([&] { return c.navigator.depth() == 1; }));
    // Popping with an invalid QVariant is closing the question without an answer, which must count
    // as a no.
    c.navigator.pop(QVariant());
    // Nothing is expected to happen, so there is no condition to wait for; a few rounds of events
    // give a wrong POST the chance to appear.
    pumpEvents(5);
    QVERIFY(c.posts().isEmpty());
    QVERIFY(!c.state->enabled());

    c.state->toggle(true);
    QVERIFY(pumpUntil([&] { return c.navigator.depth() == 1; }));
    c.navigator.pop(true);
    QVERIFY(pumpUntil([&] { return c.posts().size() == 1 && !c.state->busy(); }));
    QCOMPARE(c.posts().first().json(), std::optional<json::value>(json::object{{"enabled", true}}));
    // The POST asked for true and was answered with false, and the answer wins.
    QVERIFY(!c.state->enabled());
}

void LocationSharingStateTest::optOutGoesAtOnceAndAFailureKeepsTheState()
{
    Card c;
    c.backend.on("GET", sharingPath, Response::json(sharing(true)));
    c.backend.on("POST", sharingPath, Response::json(json::object{{"ok", false}, {"message", "x"}}, 403));
    c.open();
    QVERIFY(c.state->enabled());
    c.state->toggle(false);
    QVERIFY(pumpUntil([&] { return c.posts().size() == 1 && !c.state->busy(); }));
    QCOMPARE(c.navigator.depth(), 0);
    QCOMPARE(c.posts().first().json(), std::optional<json::value>(json::object{{"enabled", false}}));
    QCOMPARE(c.state->message(), QStringLiteral("ERP chưa xác nhận thay đổi. Hãy thử lại."));
    // The refused POST leaves the last confirmed value from the GET in place.
    QVERIFY(c.state->enabled());
}

void LocationSharingStateTest::returningConnectionReloads()
{
    Card c;
    c.backend.on("GET", sharingPath, Response::json(sharing(false)));
    c.open();
    // Counted relative to the reads made while opening, so the test only asserts that the
    // reconnect adds exactly one.
    const qsizetype reads = c.backend.requestsTo(sharingPath, "GET").size();
    c.connectivity->set(false);
    pumpEvents(5);
    c.connectivity->set(true);
    QVERIFY(pumpUntil([&] { return c.backend.requestsTo(sharingPath, "GET").size() == reads + 1; }));
}

QTEST_MAIN(LocationSharingStateTest)
#include "location_sharing_state_test.moc"
