/*
 * Checks the grant that lets a reply or a read mark go out after the session's own token has
 * expired: who may hold one, its form, its storage key, its renewal and its use. The fixture
 * shares one storage, one fake backend and one manual clock between the grants object and the
 * test. A test can therefore plant a grant in storage, run refresh or perform, and compare the
 * recorded requests with what is stored afterwards. Planted expiry times are computed from the
 * manual clock, so they keep their distance from now.
 */
#include "core/notifications/notification_action_grants.h"
#include "push_test_util.h"

#include <QtTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// The length counts only what follows the prefix: token(70) is 5 + 70 = 75 characters long.
QString token(int length, QChar fill = u'a')
{
    return QStringLiteral("kvo1.") + QString(length, fill);
}

// Keeps all that the spec says about the session and overwrites just the expiry. The result is
// built from JSON and is not saved in the store.
AuthSessionPtr expiredSession(const SessionSpec &spec)
{
    boost::json::object map = sessionMap(spec);
    map["expires_at"] = "2025-12-31T23:00:00Z";
    return AuthSession::fromJson(map);
}

// The members initialise each other in declaration order: the grants need the storage and the
// clock, and the client needs the saved session's namespace. Moving one above what it reads would
// use it before it is set.
struct Grants {
    ClientFixture fixture{BackendProfile::company};
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    NotificationActionGrants grants{fixture.storage, fixture.config.apiBaseUri(), clock};
    AuthSessionPtr session = fixture.save(companySpec());
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>(
        fixture.config, fixture.store, ApiClientOptions::signedIn(session->principalNamespace()));

    // Writes straight to storage under the owner's key, past the checks refresh applies to an
    // answer, so a test can plant an expiry that has already passed.
    void store(const AuthSession &owner, const QString &value, const QString &expiresAt)
    {
        const boost::json::object stored{{"action_grant", value.toStdString()}, {"expires_at", expiresAt.toStdString()}};
        fixture.storage->setValue(NotificationActionGrants::storageKey(owner),
                                  QString::fromStdString(boost::json::serialize(stored)));
    }
    // Negative minutes give a time in the past: in(-1) is 60 seconds before the clock's present
    // time.
    QString in(int minutes) const { return clock->now().addSecs(minutes * 60).toString(Qt::ISODate); }
    std::optional<QString> stored(const AuthSession &owner) const
    {
        return fixture.storage->value(NotificationActionGrants::storageKey(owner));
    }
    // The last argument is the check refresh uses to ask whether the device is still registered;
    // here it gives the same answer each time.
    void refresh(bool registered = true)
    {
        waitForTask(grants.refresh(client, session, [registered] { return answer(registered); }));
    }
    qsizetype grantRequests() const
    {
        return fixture.backend.requestsTo(ClientFixture::api("/notifications/action-grant")).size();
    }
};

} // namespace

class NotificationActionGrantsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eligibility_data();
    void eligibility();
    void tokenForm_data();
    void tokenForm();
    void keysFollowTheSession();
    void renewsWithinHalfAnHour_data();
    void renewsWithinHalfAnHour();
    void refusesBadAnswers_data();
    void refusesBadAnswers();
    void onlyAgainstTheCompanyBase();
    void performNeedsAnExpiredToken();
    void performSpendsTheGrant_data();
    void performSpendsTheGrant();
};

// The rows start from an eligible employee and name one departure each, so a failing row points to
// the rule that broke.
void NotificationActionGrantsTest::eligibility_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("eligible");
    QTest::newRow("company employee") << "" << true;
    QTest::newRow("zoviri profile") << "zoviri" << false;
    QTest::newRow("branch director") << "director" << false;
    QTest::newRow("workspace 2") << "workspace" << false;
    QTest::newRow("device id in capitals") << "capitals" << false;
    QTest::newRow("device id of version 1") << "v1" << false;
}

void NotificationActionGrantsTest::eligibility()
{
    QFETCH(QString, change);
    QFETCH(bool, eligible);
    SessionSpec spec = companySpec();
    // An empty change matches no branch and leaves the eligible spec as it is. The v1 device id is
    // well formed and in lower case; it differs in the version digit that opens its third group.
    if (change == u"zoviri")
        spec.profile = BackendProfile::zoviri;
    else if (change == u"director")
        spec = directorSpec();
    else if (change == u"workspace")
        spec.workspace = QStringLiteral("2");
    else if (change == u"capitals")
        spec.device = spec.device.toUpper();
    else if (change == u"v1")
        spec.device = QStringLiteral("3f2b8c1e-9d4a-1c7b-8e21-5a6f0d9c7b13");
    QCOMPARE(NotificationActionGrants::isEligible(*makeSession(spec)), eligible);
}

// The accepted length after the prefix runs from 70 to 300 inclusive, with 69 and 301 just
// outside. The rows for the plus sign, the padding and the line end come to 71 or 72 characters,
// within that range, so it is the alphabet that refuses them. The line end matters because a
// pattern closed with a dollar sign can match before a final newline.
void NotificationActionGrantsTest::tokenForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grant");
    QTest::newRow("70 after the prefix") << token(70) << true;
    QTest::newRow("300 after the prefix") << token(300) << true;
    QTest::newRow("69 after the prefix") << token(69) << false;
    QTest::newRow("301 after the prefix") << token(301) << false;
    // 68 + 2 = 70, the shortest accepted length, with both special characters of the URL-safe
    // alphabet.
    QTest::newRow("url-safe alphabet") << token(68) + "_-" << true;
    QTest::newRow("plus sign") << token(70) + "+" << false;
    QTest::newRow("padding") << token(70) + "==" << false;
    QTest::newRow("other prefix") << QStringLiteral("kvo2.") + QString(70, u'a') << false;
    QTest::newRow("trailing line") << token(70) + "\n" << false;
}

void NotificationActionGrantsTest::tokenForm()
{
    QFETCH(QString, text);
    QFETCH(bool, grant);
    QCOMPARE(NotificationActionGrants::isGrantToken(text), grant);
}

void NotificationActionGrantsTest::keysFollowTheSession()
{
    SessionSpec spec = companySpec();
    const QString key = NotificationActionGrants::storageKey(*makeSession(spec));
    QVERIFY(key.startsWith(u"kvo_notification_grant_v1."));
    // The prefix is 26 characters long and 64 more follow it.
    QCOMPARE(key.size(), 26 + 64);
    QCOMPARE(NotificationActionGrants::storageKey(*makeSession(spec)), key);
    // The key is stable for equal sessions and changes with the generation, so a grant kept for an
    // earlier generation is not found by a later one.
    spec.generation = QStringLiteral("gen-2");
    QVERIFY(NotificationActionGrants::storageKey(*makeSession(spec)) != key);
    QVERIFY(NotificationActionGrants::storageKey(*makeSession(companySpec(QStringLiteral("42"), QStringLiteral("manager")))) != key);
}

// The rows sit on both sides of the thirty-minute limit. A grant that has already expired is
// renewed like one that is about to.
void NotificationActionGrantsTest::renewsWithinHalfAnHour_data()
{
    QTest::addColumn<int>("minutesLeft");
    QTest::addColumn<bool>("renewed");
    QTest::newRow("29 minutes left") << 29 << true;
    QTest::newRow("31 minutes left") << 31 << false;
    QTest::newRow("expired") << -1 << true;
}

void NotificationActionGrantsTest::renewsWithinHalfAnHour()
{
    QFETCH(int, minutesLeft);
    QFETCH(bool, renewed);
    Grants g;
    // The old and the new grant differ in fill and length, 80 times o against 90 times n, so the
    // stored value shows which one survived.
    g.store(*g.session, token(80, u'o'), g.in(minutesLeft));
    const QString fresh = token(90, u'n');
    g.fixture.backend.on("POST", ClientFixture::api("/notifications/action-grant"),
                         Response::json(boost::json::object{
                             {"ok", true},
                             {"data", {{"action_grant", fresh.toStdString()}, {"expires_at", g.in(24 * 60).toStdString()}}}}));
    g.refresh();
    // With 31 minutes left nothing is sent and the old grant stays; with 29 left one request
    // replaces it.
    QCOMPARE(g.grantRequests(), renewed ? 1 : 0);
    // Dereferencing is valid in every row, since a grant was planted above and a renewal
    // overwrites it.
    const boost::json::object stored = object(g.stored(*g.session)->toUtf8().constData());
    QCOMPARE(QString::fromStdString(std::string(stored.at("action_grant").as_string())), renewed ? fresh : token(80, u'o'));
    if (renewed) {
        const auto request = g.fixture.backend.requestsTo(ClientFixture::api("/notifications/action-grant")).first();
        QCOMPARE(request.header("X-VUR-Device"), g.session->deviceId().toUtf8());
        // The stored expiry carries the UTC mark, so reading it back does not depend on the
        // device's time zone.
        QVERIFY(stored.at("expires_at").as_string().ends_with("Z"));
    }
}

void NotificationActionGrantsTest::refusesBadAnswers_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("registered");
    // Valid in itself, with 75 characters after the prefix, so the rows that use it are refused
    // for the fault they name.
    const QString good = token(75);
    QTest::newRow("no time zone") << QStringLiteral(R"({"ok":true,"data":{"action_grant":"%1","expires_at":"2026-01-02T00:00:00"}})").arg(good)
                                  << 200 << true;
    QTest::newRow("in the past") << QStringLiteral(R"({"ok":true,"data":{"action_grant":"%1","expires_at":"2025-01-02T00:00:00Z"}})").arg(good)
                                 << 200 << true;
    QTest::newRow("short token") << QStringLiteral(R"({"ok":true,"data":{"action_grant":"%1","expires_at":"2026-01-02T00:00:00Z"}})").arg(token(69))
                                 << 200 << true;
    QTest::newRow("not ok") << QStringLiteral(R"({"ok":false,"data":{"action_grant":"%1","expires_at":"2026-01-02T00:00:00Z"}})").arg(good)
                            << 200 << true;
    QTest::newRow("accepted, not 200") << QStringLiteral(R"({"ok":true,"data":{"action_grant":"%1","expires_at":"2026-01-02T00:00:00Z"}})").arg(good)
                                       << 201 << true;
    // The answer is flawless here; what changes is the registration, which disappears between the
    // request and the moment of storing.
    QTest::newRow("registration gone meanwhile")
        << QStringLiteral(R"({"ok":true,"data":{"action_grant":"%1","expires_at":"2026-01-02T00:00:00Z"}})").arg(good) << 200 << false;
}

void NotificationActionGrantsTest::refusesBadAnswers()
{
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(bool, registered);
    Grants g;
    g.fixture.backend.on("POST", ClientFixture::api("/notifications/action-grant"),
                         Response::rawJson(body.toUtf8(), status));
    int checks = 0;
    // The first check says yes in every row, or no request would go out. Later checks return the
    // row's value: with registered false the calls give true, then false, and the grant just
    // received is dropped.
    waitForTask(g.grants.refresh(g.client, g.session, [&checks, registered] { return answer(++checks == 1 || registered); }));
    QCOMPARE(g.grantRequests(), 1);
    // Holds for each row: a refused answer leaves storage empty.
    QCOMPARE(g.stored(*g.session), std::nullopt);
}

void NotificationActionGrantsTest::onlyAgainstTheCompanyBase()
{
    Grants g;
    // These grants are built with the profile's own API base, while the client talks to the
    // fixture's address. That mismatch must keep refresh silent even for an eligible session.
    const NotificationActionGrants elsewhere(g.fixture.storage, BackendProfile::company.api(), g.clock);
    waitForTask(elsewhere.refresh(g.client, g.session, [] { return answer(true); }));
    // The opposite case: the bases agree, but a director's session is not eligible. The single
    // count at the end covers both calls.
    const AuthSessionPtr director = g.fixture.save(directorSpec());
    waitForTask(g.grants.refresh(g.client, director, [] { return answer(true); }));
    QCOMPARE(g.fixture.backend.requestCount(), 0);
}

// The stored grant is good for another hour, but the session's own token has not expired, so
// perform leaves the action alone: nullopt and no request.
void NotificationActionGrantsTest::performNeedsAnExpiredToken()
{
    Grants g;
    g.store(*g.session, token(80), g.in(60));
    const auto result = waitForTask(g.grants.perform(rt::CancelToken(), "12", "77", std::nullopt, "9", g.session,
                                                     std::nullopt, [] { return answer(true); }));
    QCOMPARE(result, std::nullopt);
    QCOMPARE(g.fixture.backend.requestCount(), 0);
}

// A reply counts as done with 202 and a read with 200. The other two rows swap the codes, and
// perform must then report no data.
void NotificationActionGrantsTest::performSpendsTheGrant_data()
{
    QTest::addColumn<bool>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("data");
    QTest::newRow("reply accepted") << true << 202 << true;
    QTest::newRow("reply answered 200") << true << 200 << false;
    QTest::newRow("read answered 200") << false << 200 << true;
    QTest::newRow("read answered 202") << false << 202 << false;
}

void NotificationActionGrantsTest::performSpendsTheGrant()
{
    QFETCH(bool, reply);
    QFETCH(int, status);
    QFETCH(bool, data);
    Grants g;
    // The grant is stored under the expired session's own key, where perform looks it up.
    const AuthSessionPtr expired = expiredSession(companySpec());
    g.store(*expired, token(80), g.in(60));
    const QString path = ClientFixture::api("/notifications/77/action");
    // The body is the same in every row, so the status alone decides whether its data is passed
    // on.
    g.fixture.backend.on("POST", path, Response::json(boost::json::parse(R"({"ok":true,"data":{"acknowledged":true}})"), status));
    // The local id and the text go together: a reply supplies both, a read neither.
    const auto result = waitForTask(g.grants.perform(rt::CancelToken(), "12", "77",
                                                     reply ? std::optional<QString>("local-1") : std::nullopt, "9", expired,
                                                     reply ? std::optional<QString>("Dạ vâng") : std::nullopt,
                                                     [] { return answer(true); }));
    QVERIFY(result);
    // An engaged but empty result means that the request was sent and its status was not the
    // expected one. It differs from nullopt, which means that nothing was sent.
    QCOMPARE(result->empty(), !data);
    const auto requests = g.fixture.backend.requestsTo(path);
    // One request in every row, so an unexpected status does not lead to a second attempt.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().header("X-VUR-Notification-Grant"), token(80).toUtf8());
    QCOMPARE(requests.first().header("X-VUR-Device"), expired->deviceId().toUtf8());
    // The grant travels in its own header in place of the session's token, so no Authorization
    // header may go with it.
    QVERIFY(!requests.first().headers.contains("Authorization"));
    const boost::json::object body = requests.first().json()->as_object();
    QCOMPARE(body.at("action").as_string(), reply ? "reply" : "read");
    QCOMPARE(body.contains("text"), reply);
}

QTEST_GUILESS_MAIN(NotificationActionGrantsTest)
#include "notification_action_grants_test.moc"
