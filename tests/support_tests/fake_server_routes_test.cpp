// What the fake server answers beside the sample data's lists: the rail's dashboard figures, the update
// checks' version record and installer manifest, and the pause that makes the backend look down.

#include "core/config/app_config.h"
#include "core/providers/feed_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/update/desktop_update_manifest.h"
#include "support/fake_server/demo_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::DemoServer;
using vudar::testing::demo::DemoUser;
namespace json = boost::json;

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
};

// One request without a session, as a person with curl would make it.
Answer call(DemoServer &server, const QByteArray &method, const QString &path)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(server.backend().url(path));
    QNetworkReply *reply = manager.sendCustomRequest(request, method);
    pumpUntil([reply] { return reply->isFinished(); });
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return answer;
}

} // namespace

class FakeServerRoutesTest : public QObject {
    Q_OBJECT

private slots:
    // The rail's counts, in the scope the user may read: unread conversations and today's leads.
    void dashboardFigures()
    {
        const std::unique_ptr<DemoServer> server = DemoServer::sample(60);
        const DemoUser *user = nullptr;
        for (const DemoUser &candidate : server->data().users)
            if (!user && candidate.mfaCode.isEmpty() && !candidate.readsWorkspace() && !candidate.isBranchDirector())
                user = &candidate;
        QVERIFY(user);
        GraphFixture g{{rt::overrideWithValue(appConfigProvider, server->testConfig())}};
        g.restored();
        QVERIFY(!waitForTask(g.auth()->signInWithPassword(user->login, QString(), user->password)));
        pumpEvents();

        qint64 unread = 0;
        for (const auto &row : server->data().conversations)
            if (server->data().visible(row, *user, QStringLiteral("assigned")) && row.unread > 0)
                ++unread;
        const DashboardFigures figures = waitForData(*g.container, dashboardProvider(14));
        const json::object *live = std::get_if<json::object>(&figures);
        QVERIFY(live);
        QCOMPARE(live->at("scope").as_string(), "personal");
        QCOMPARE(live->at("unread").as_int64(), unread);
        QVERIFY(live->at("new_vudar").is_int64());
    }

    // The version record offers nothing; the manifest passes the desktop check and names a newer
    // build, so the check says that no installer exists here.
    void updateChecks()
    {
        const std::unique_ptr<DemoServer> server = DemoServer::sample(60);
        const Answer version = call(*server, "GET", QStringLiteral("/api/v1/app-version"));
        QCOMPARE(version.status, 200);
        QCOMPARE(json::parse(version.body.toStdString()).at("data").at("build").as_int64(), 63);

        const Answer manifest = call(*server, "GET", DesktopUpdateManifest::address().path());
        QCOMPARE(manifest.status, 200);
        const std::optional<DesktopUpdateManifest> parsed = DesktopUpdateManifest::tryParse(manifest.body);
        QVERIFY(parsed);
        QVERIFY(parsed->build > AppConfig::forTesting(QUrl(), QUrl()).versionCode());
    }

    // Paused, the backend answers 503 to all but the control paths, until it resumes.
    void pauseAndResume()
    {
        const std::unique_ptr<DemoServer> server = DemoServer::sample(60);
        QCOMPARE(call(*server, "POST", QStringLiteral("/__control/pause")).status, 200);
        QCOMPARE(call(*server, "GET", QStringLiteral("/api/v1/app-version")).status, 503);
        QCOMPARE(call(*server, "POST", QStringLiteral("/api/v1/auth/login")).status, 503);
        QCOMPARE(call(*server, "POST", QStringLiteral("/__control/resume")).status, 200);
        QCOMPARE(call(*server, "GET", QStringLiteral("/api/v1/app-version")).status, 200);
    }
};

QTEST_GUILESS_MAIN(FakeServerRoutesTest)
#include "fake_server_routes_test.moc"
