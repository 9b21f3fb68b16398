// The branch attendance settings against the fake server's sample data, as an administrator: the
// branch whose ERP refuses the versioned read is read again without it, a save moves the
// fingerprint, and an edit made elsewhere turns the next save into a conflict that keeps the draft.

#include "core/providers/auth_controller.h"
#include "core/providers/graph_fixture.h"
#include "features/attendance/settings/attendance_settings_form_state.h"
#include "features/attendance/settings/attendance_settings_screen_state.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "support/fake_server/demo_server.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::DemoServer;
using vudar::testing::demo::ServerOptions;

namespace {

const QString settingsPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/settings");

// The path of the sample data is a macro set by the build, so this does not compile without that
// definition.
std::unique_ptr<DemoServer> startServer()
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 10;
    return std::make_unique<DemoServer>(options);
}

// The server comes first because the app configuration in g takes its addresses from it, and so it
// also outlives everything that talks to it.
struct Demo {
    std::unique_ptr<DemoServer> server = startServer();
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTestingErp(server->backend().url(QStringLiteral("/api/v1")),
                                                                   server->backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}};
    QObject host;
    rt::Navigator navigator;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<AttendanceSettingsScreenState> state;

    Demo()
    {
        g.connectivity->set(true);
        rt::HostLink::attach(&host)->setNavigator(&navigator);
    }

    // Signs in and loads one branch. False means an unknown login, a refused sign-in or a load
    // that did not settle; signInWithPassword gives a value that tests true when it fails.
    bool open(const QString &login, qint64 branch)
    {
        const demo::DemoUser *user = server->data().userByLogin(login);
        g.restored();
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, user->mfaCode, user->password)))
            return false;
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        state = std::make_unique<AttendanceSettingsScreenState>(&host);
        state->setContainer(handle.get());
        // The session and the branch are set before componentComplete(), so the first load already
        // knows who is asking and for which branch.
        state->setSession(sessionOf(g.container->read(authControllerProvider)));
        state->setBranchId(branch);
        state->componentComplete();
        return settle();
    }
    // This is true at once when nothing is running, so a caller that has just started something
    // must first see it begin, as save() does.
    bool settle()
    {
        return pumpUntil([this] { return !state->loading() && !state->saving(); });
    }
    void save()
    {
        state->form()->submit();
        // Waits for the save to start, since settle() would otherwise return before it. The wait
        // is short because a submit that never enters saving should cost only 200 ms.
        pumpUntil([this] { return state->saving(); }, std::chrono::milliseconds(200));
        settle();
        pumpEvents();
    }
    // Changes the branch's settings on the server through its control path, with a network manager
    // of its own. The screen state hears nothing of it and keeps its old fingerprint. The wait for
    // the reply has to end here, as the manager is local and owns the reply.
    void touch(qint64 branch)
    {
        QNetworkAccessManager net;
        QNetworkRequest request(server->backend().url(QStringLiteral("/__control/attendance-settings/touch?branch_id=%1").arg(branch)));
        QNetworkReply *reply = net.post(request, QByteArray());
        pumpUntil([reply] { return reply->isFinished(); });
        reply->deleteLater();
    }
};

} // namespace

class AttendanceSettingsDemoServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void narrowBranchIsReadWithoutTheVersion()
    {
        Demo d;
        QVERIFY(d.open(QStringLiteral("quantri"), 5));
        QCOMPARE(d.state->body(), AttendanceSettingsScreenState::Body::Form);
        const AttendanceSettingsPtr s = d.state->settings();
        QVERIFY(!s->extendedAccuracy);
        QCOMPARE(s->offices.first().accuracy, 30);
        const QList<RecordedRequest> gets = d.server->backend().requestsTo(settingsPath, "GET");
        // The first read asks for version 2 and is refused for this branch; the second leaves the
        // parameter out. The result is marked as not having extended accuracy.
        QCOMPARE(gets.size(), 2);
        QCOMPARE(gets[0].queryValue(QStringLiteral("office_accuracy_version")), QStringLiteral("2"));
        QVERIFY(gets[1].queryValue(QStringLiteral("office_accuracy_version")).isEmpty());
        QCOMPARE(d.state->form()->branchNames(), (QStringList{QStringLiteral("Chi nhánh Bình Dương"), QStringLiteral("Chi nhánh Thủ Đức")}));
    }

    void saveMovesTheFingerprintAndAConflictKeepsTheDraft()
    {
        Demo d;
        QVERIFY(d.open(QStringLiteral("quantri"), 3));
        QVERIFY(d.state->settings()->extendedAccuracy);
        const QString before = d.state->settings()->fingerprint;
        d.state->form()->addOffice();
        // The branch starts with two offices, so the added one is at index 2. Its position is
        // written straight into the draft before the save.
        d.state->form()->offices()->at(2)->latitude = 10.9712;
        d.state->form()->offices()->at(2)->longitude = 106.6801;
        d.save();
        QCOMPARE(d.state->notice(), QStringLiteral("ERP đã lưu cấu hình cho chi nhánh."));
        // The state must take over the new fingerprint after saving; otherwise its next save would
        // conflict with its own change.
        QVERIFY(d.state->settings()->fingerprint != before);
        QCOMPARE(d.state->settings()->offices.size(), 3);

        d.touch(3);
        // The draft is edited after the outside change and without a reload, so this save is sent
        // with a fingerprint the server no longer has.
        d.state->form()->setWeekday(7, true);
        d.save();
        QVERIFY(d.state->draftKept());
        QCOMPARE(d.state->notice(), QStringLiteral("Cấu hình ERP đã thay đổi. Bản nháp vẫn được giữ."));
        // Weekdays are a bit mask in which day 7 is bit 7, or 128. The bit still being set shows
        // that the edit survived the conflict.
        QVERIFY(d.state->form()->weekdays() & (1 << 7));
    }
};

QTEST_MAIN(AttendanceSettingsDemoServerTest)
#include "attendance_settings_demo_server_test.moc"
