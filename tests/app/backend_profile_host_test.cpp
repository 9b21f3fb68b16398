// The start-up host against real secure storage semantics (in memory) and real QML offscreen.

#include "app/application_container.h"
#include "app/backend_profile_host_state.h"
#include "core/network/api_client.h"
#include "core/update/app_update_service.h"
#include "core/providers/startup_providers.h"
#include "core/storage/in_memory_secure_storage.h"
#include "runtime/app_lifecycle.h"
#include "runtime/provider.h"
#include "support/fake_backend.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using Status = app::BackendProfileHostState::Status;
using Stored = QMap<QString, QString>;

namespace {
const QString selectedKey = QStringLiteral("zoviri_vudar_selected_profile_v1");
const QString zoviriSessionKey = QStringLiteral("zoviri_vudar_session_v1");
const QUrl hostUrl(QStringLiteral("qrc:/qt/qml/Vudar/App/BackendProfileHost.qml"));

// The state object the loaded view exposes as its hostState property. The result is null when the
// property is missing or holds another type.
app::BackendProfileHostState *stateOf(testing::QmlHarness &h)
{
    return h.root()->property("hostState").value<app::BackendProfileHostState *>();
}

// False for an item that does not exist as well as for a hidden one, so it can be polled while QML
// is still creating items. isVisible() also takes hidden parents into account.
bool visibleItem(testing::QmlHarness &h, const QString &name)
{
    auto *item = h.find<QQuickItem>(name);
    return item && item->isVisible();
}
} // namespace

// Each test loads the host page into its own harness and steers the start through the storage:
// stalled storage holds its answers until they are released, locked storage refuses. Restoring is
// asynchronous, so results are awaited with the QTRY macros, while plain comparisons check what
// must already hold.
class BackendProfileHostTest : public QObject {
    Q_OBJECT

    std::shared_ptr<InMemorySecureStorage> storage;
    // Made anew for each test, so request counts start at zero and an exact count can be checked.
    std::unique_ptr<testing::FakeBackend> backend;

private slots:
    void init()
    {
        storage = std::make_shared<InMemorySecureStorage>();
        // Has to be in place before a view loads, since loading starts the restore. The test keeps
        // its own pointer to stall, lock and inspect the same storage.
        SecureStorage::setPlatform(storage);
        // The lifecycle is one instance for the whole process, so a state left by an earlier test
        // is reset here.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        // The root view's update check asks the fake backend instead of the company's host.
        backend = std::make_unique<testing::FakeBackend>();
        backend->on("GET", QStringLiteral("/api/v1/app-version"),
                    testing::Response::json(boost::json::object{{"ok", true}, {"data", boost::json::object{{"build", 1}}}}));
        const AppConfig loopback = AppConfig::forTesting(backend->url(QStringLiteral("/api/v1")),
                                                         backend->wsUrl(QStringLiteral("/api/v1/realtime")),
                                                         BackendProfile::company);
        // Captures copies of the configuration and the storage pointer, not this, so the function
        // stays usable on its own until cleanup() replaces it. Only the update service is
        // overridden; the configuration and token store of the container remain those the host
        // chooses.
        app::setAdditionalOverrides([loopback, storage = storage] {
            auto client = std::make_shared<ApiClient>(loopback, SecureTokenStore(storage, BackendProfile::company));
            return std::vector<rt::ProviderOverride>{
                rt::overrideWithValue(appUpdateServiceProvider, std::make_shared<AppUpdateService>(loopback, client))};
        });
    }
    void cleanup()
    {
        // The overrides go first because they carry the backend's address and a share of the
        // storage.
        app::setAdditionalOverrides({});
        backend.reset();
        SecureStorage::setPlatform(nullptr);
    }

    // Every start ends with the company profile selected, whatever was stored before;
    // nothing else in storage is touched.
    void selectsTheCompanyProfile_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::newRow("empty storage") << QMap<QString, QString>{};
        QTest::newRow("zoviri selected") << QMap<QString, QString>{{selectedKey, "zoviri"}};
        // Upper case with a trailing blank, so it is not the exact key. The restore must leave the
        // exact "erp-vxrp" in its place.
        QTest::newRow("unknown key") << QMap<QString, QString>{{selectedKey, "ERP-VXRP "}};
        // The session must survive as it is, although the company profile gets selected.
        QTest::newRow("zoviri session, no selection")
            << QMap<QString, QString>{{zoviriSessionKey, R"({"access_token":"a","refresh_token":"r","user":{"id":7,"workspace_id":1}})"}};
        QTest::newRow("company already") << QMap<QString, QString>{{selectedKey, "erp-vxrp"}};
    }
    void selectsTheCompanyProfile()
    {
        // The alias is needed here: the comma in QMap<QString, QString> would split the macro's
        // arguments.
        QFETCH(Stored, stored);
        // Filled before the view loads, so that the restore finds these values on its first read.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            storage->setValue(it.key(), it.value());

        testing::QmlHarness h;
        QVERIFY2(h.load(hostUrl), qPrintable(h.errors()));
        auto *state = stateOf(h);
        QVERIFY(state);
        QTRY_COMPARE(state->status(), Status::Ready);

        QCOMPARE(storage->value(selectedKey), std::optional<QString>(QStringLiteral("erp-vxrp")));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // The selection is the one key allowed to change; for "zoviri selected" the loop
            // therefore has nothing left to compare.
            if (it.key() != selectedKey)
                QCOMPARE(storage->value(it.key()), std::optional<QString>(it.value()));
        }
        QTRY_VERIFY(visibleItem(h, QStringLiteral("zoviriVudarApp")));
        // The indicator must be gone from the object tree, not merely hidden.
        QTRY_VERIFY(!h.findObject(QStringLiteral("restoringIndicator")));
    }

    // The container of the ready state carries the two start-up overrides.
    void readyContainerHasTheCompanyConfigurationAndStore()
    {
        testing::QmlHarness h;
        QVERIFY(h.load(hostUrl));
        auto *state = stateOf(h);
        QTRY_COMPARE(state->status(), Status::Ready);
        QVERIFY(state->container());
        const auto config = state->container()->read(appConfigProvider);
        QCOMPARE(config.profile(), BackendProfile::company);
        // The loopback address went to the update service alone, so the container's own
        // configuration must still name the company address.
        QCOMPARE(config.apiBaseUri(), BackendProfile::company.api());
        QCOMPARE(state->container()->read(secureTokenStoreProvider).profile(), BackendProfile::company);
    }

    // The root view and its home page are given the handle of that same container.
    void rootViewGivesItsHomePageTheContainer()
    {
        testing::QmlHarness h;
        QVERIFY(h.load(hostUrl));
        auto *state = stateOf(h);
        QTRY_COMPARE(state->status(), Status::Ready);
        auto *handle = state->containerHandle();
        QVERIFY(handle);
        // Compares addresses: the handle must wrap the very container the state owns, not an equal
        // one.
        QCOMPARE(&handle->container(), state->container());
        // Storage is empty in this test, so there is no session and the home page is the login
        // screen.
        QTRY_VERIFY(h.findObject(QStringLiteral("loginScreen")));
        for (const auto *name : {"zoviriVudarApp", "loginScreen"})
            QCOMPARE(h.findObject(QString::fromLatin1(name))->property("container").value<rt::ContainerHandle *>(), handle);
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
        // The update check after the first frame asked the container's update service.
        QTRY_COMPARE(backend->requestsTo(QStringLiteral("/api/v1/app-version"), "GET").size(), qsizetype(1));
    }

    void restoringShowsOnlyTheProgressIndicator()
    {
        storage->setStalled(true);
        testing::QmlHarness h;
        QVERIFY(h.load(hostUrl));
        // Checked without waiting: the view has to start out in the restoring state.
        QCOMPARE(stateOf(h)->status(), Status::Restoring);
        QTRY_VERIFY(visibleItem(h, QStringLiteral("restoringIndicator")));
        QVERIFY(!h.findObject(QStringLiteral("retryButton")));
        // Let the queued storage operations finish: they are serialised process-wide.
        storage->setStalled(false);
        storage->releaseAll();
        QTRY_COMPARE(stateOf(h)->status(), Status::Ready);
    }

    // Storage that does not answer in time, or refuses, gives the failed state; nothing is
    // rewritten. "Thử lại" and a return to the application each restore again.
    void failsThenRecovers_data()
    {
        // The two columns combine into four rows, each way to fail with each way to recover.
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("byResume");
        QTest::newRow("no answer, retry button") << true << false;
        QTest::newRow("no answer, resume") << true << true;
        QTest::newRow("locked, retry button") << false << false;
        QTest::newRow("locked, resume") << false << true;
    }
    void failsThenRecovers()
    {
        QFETCH(bool, stall);
        QFETCH(bool, byResume);
        // A value other than the company's, so both a wrong write during the failure and the
        // correct one after recovery can be seen.
        storage->setValue(selectedKey, QStringLiteral("zoviri"));
        if (stall)
            storage->setStalled(true);
        else
            storage->setLocked(true);

        testing::QmlHarness h;
        // 50 ms keeps the stalled rows short; with the default timeout they would wait as long as
        // a real start.
        QVERIFY(h.load(hostUrl, {{QStringLiteral("storageTimeoutMs"), 50}}));
        auto *state = stateOf(h);
        QTRY_COMPARE(state->status(), Status::Failed);
        QTRY_VERIFY(visibleItem(h, QStringLiteral("retryButton")));
        QCOMPARE(h.find<QQuickItem>(QStringLiteral("failedMessage"))->property("text").toString(),
                 QStringLiteral("Chưa thể mở dữ liệu đăng nhập bảo mật. Hãy mở khóa thiết bị rồi thử lại."));
        QCOMPARE(h.find<QQuickItem>(QStringLiteral("retryButton"))->property("text").toString(), QStringLiteral("Thử lại"));
        // Read directly from the memory store, which answers the test even while it is stalled or
        // locked.
        QCOMPARE(storage->value(selectedKey), std::optional<QString>(QStringLiteral("zoviri")));

        storage->setStalled(false);
        storage->setLocked(false);
        storage->releaseAll(); // the late answer of the timed-out read changes nothing
        if (byResume) {
            // A return needs a departure first, as init() already reported resumed.
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        } else {
            // Raises the button's signal directly, so the result does not depend on its position
            // or on mouse delivery.
            QMetaObject::invokeMethod(h.find<QQuickItem>(QStringLiteral("retryButton")), "clicked");
        }
        QTRY_COMPARE(state->status(), Status::Ready);
        QCOMPARE(storage->value(selectedKey), std::optional<QString>(QStringLiteral("erp-vxrp")));
    }

    // Each failed restore is one line in the start-up category, with the reason and without
    // anything stored.
    void failedRestoreLogsOneLine_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no answer") << true << QStringLiteral("Timed out");
        QTest::newRow("locked") << false << QStringLiteral("Secure storage is locked");
    }
    void failedRestoreLogsOneLine()
    {
        QFETCH(bool, stall);
        QFETCH(QString, reason);
        // A distinctive value, so that finding it in the log line could only mean the stored
        // session leaked there.
        const QString token = QStringLiteral("access-token-7f3a");
        storage->setValue(selectedKey, QStringLiteral("zoviri"));
        storage->setValue(zoviriSessionKey, QStringLiteral(R"({"access_token":"%1","refresh_token":"r","user":{"id":7,"workspace_id":1}})").arg(token));
        if (stall)
            storage->setStalled(true);
        else
            storage->setLocked(true);

        // Static because a message handler is a plain function pointer and its lambda can capture
        // nothing. The list outlives a data row, hence the clearing.
        static QStringList lines;
        lines.clear();
        // Keeps the start-up category only; messages of other categories are dropped while this
        // handler is installed.
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (QLatin1String(context.category) == QLatin1String("vudar.app.startup"))
                lines << message;
        });
        {
            // The inner block destroys the view before the old handler returns, so lines logged
            // during its teardown are counted too.
            testing::QmlHarness h;
            QVERIFY(h.load(hostUrl, {{QStringLiteral("storageTimeoutMs"), 50}}));
            QTRY_COMPARE(stateOf(h)->status(), Status::Failed);
        }
        qInstallMessageHandler(previous);
        storage->setStalled(false);
        storage->setLocked(false);
        storage->releaseAll();

        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("The backend profile could not be restored: ") + reason), qPrintable(lines[0]));
        // The count above is of messages, so one message spread over several lines would pass it.
        QVERIFY(!lines[0].contains(u'\n'));
        QVERIFY(!lines[0].contains(token));
    }

    // A failed write of the selection counts like a failed read; a resume while restoring is
    // ignored.
    void failedWriteIsAFailureAndResumeWhileRestoringIsIgnored()
    {
        storage->setStalled(true);
        testing::QmlHarness h;
        // Ten seconds leave room to release the storage steps by hand, so the failure at the end
        // comes from the refused write and not from a timeout.
        QVERIFY(h.load(hostUrl, {{QStringLiteral("storageTimeoutMs"), 10000}}));
        auto *state = stateOf(h);
        QTRY_COMPARE(storage->waitingCount(), qsizetype(1));
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QCOMPARE(state->status(), Status::Restoring);

        QVERIFY(storage->releaseOne()); // nothing selected
        QTRY_COMPARE(storage->waitingCount(), qsizetype(1));
        QVERIFY(storage->releaseOne()); // and no zoviri session
        // Two reads and one write. The write is in the journal as soon as it is asked for, while
        // it still waits for its release.
        QTRY_COMPARE(storage->journal().size(), qsizetype(3));
        QCOMPARE(storage->journal().last(), QStringLiteral("write ") + selectedKey);
        // Locked only now, after both reads were answered, so the write alone is refused.
        storage->setLocked(true);
        QTRY_COMPARE(storage->waitingCount(), qsizetype(1));
        QVERIFY(storage->releaseOne());
        QTRY_COMPARE(state->status(), Status::Failed);
        QCOMPARE(storage->value(selectedKey), std::nullopt);
    }

    // A restore that finishes after the view is gone changes nothing.
    void lateAnswerAfterTheViewIsGone()
    {
        storage->setStalled(true);
        {
            testing::QmlHarness h;
            QVERIFY(h.load(hostUrl));
            // Waits until the first read is really pending; otherwise the view could go before the
            // restore had begun.
            QTRY_COMPARE(storage->waitingCount(), qsizetype(1));
        }
        storage->setStalled(false);
        storage->releaseAll();
        // Runs the event loop briefly, giving a restore that wrongly carried on the time to write
        // its selection.
        QTest::qWait(20);
        QCOMPARE(storage->value(selectedKey), std::nullopt);
    }
};

QTEST_MAIN(BackendProfileHostTest)
#include "backend_profile_host_test.moc"
