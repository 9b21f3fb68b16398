// Where the company profile points: at the firm's ERP over TLS in every build, except a test build
// configured with VUDAR_LOOPBACK_PROFILE, where it is the fake server on this machine.

#include "core/config/app_config.h"
#include "plugins/keychain_secure_storage.h"
#include "runtime/errors.h"

#include <QtTest>

using namespace vudar;

namespace {

// Runs the validation for the company profile and gives the refusal's message as text. Only
// rt::StateError is caught; another exception would end the calling test as a failure.
QString refusal(const QUrl &api, const QUrl &socket)
{
    try {
        AppConfig::validateBackendUris(api, socket, BackendProfile::company);
    } catch (const rt::StateError &e) {
        return e.message();
    }
    // The angle brackets keep this marker apart from the messages compared here, so an unexpected
    // acceptance shows up in the failed comparison.
    return QStringLiteral("<accepted>");
}

} // namespace

// The macro decides which tests exist at all: a normal build gets the first two, a loopback build
// only the last. A change to the profile therefore has to be tested in both configurations.
class LoopbackProfileTest : public QObject {
    Q_OBJECT

private slots:
#ifndef VUDAR_LOOPBACK_PROFILE
    void aNormalBuildHasNoLoopbackProfile()
    {
        // The environment of the test run must not redirect the profile, or the literal addresses
        // below no longer match.
        const AppConfig config = AppConfig::fromEnvironment(BackendProfile::company);
        QCOMPARE(config.apiBaseUri(), QUrl(QStringLiteral("https://erp.vxrp.vn/api/v1")));
        QCOMPARE(config.realtimeUri(), QUrl(QStringLiteral("wss://erp.vxrp.vn/api/v1/realtime")));
        QCOMPARE(QString::fromLatin1(plugins::KeychainSecureStorage::defaultService), QStringLiteral("vn.zoviri.desktop"));
    }

    // No address on this machine is a backend that a normal build accepts, on either profile.
    void loopbackAddressesAreRefused_data()
    {
        // The value is host and port together, ready to be placed after a scheme. An IPv6 host
        // keeps its brackets, without which its colons couldn't be told from the one before the
        // port.
        QTest::addColumn<QString>("origin");
        QTest::newRow("fake server's port") << "127.0.0.1:18480";
        QTest::newRow("another port") << "127.0.0.1:8080";
        QTest::newRow("by name") << "localhost:18480";
        QTest::newRow("IPv6") << "[::1]:18480";
    }
    void loopbackAddressesAreRefused()
    {
        QFETCH(QString, origin);
        const QUrl api(QStringLiteral("http://%1/api/v1").arg(origin));
        const QUrl socket(QStringLiteral("ws://%1/api/v1/realtime").arg(origin));
        // The pair is consistent in itself, with the same host and port and matching schemes, so
        // the refusal comes from comparing it with the profile.
        QCOMPARE(refusal(api, socket), QStringLiteral("Production backend must match the selected profile."));
        // refusal() knows only the company profile, so the loop puts both profiles through the
        // origin checks and the config's own checks.
        for (const BackendProfile profile : {BackendProfile::company, BackendProfile::zoviri}) {
            QVERIFY(!profile.acceptsOrigin(api));
            QVERIFY(!profile.acceptsSocketOrigin(socket));
            const AppConfig config = AppConfig::fromEnvironment(profile);
            QVERIFY(!config.acceptsApiUri(QUrl(QStringLiteral("http://%1/api/v1/conversations").arg(origin))));
            QVERIFY(!config.acceptsRealtimeUri(QUrl(QStringLiteral("ws://%1/inbox-ws").arg(origin))));
        }
    }
#else
    void theCompanyProfileIsTheFakeServer()
    {
        // The port comes from the build configuration, so the expected addresses follow whatever
        // value was set there.
        const QString origin = QStringLiteral("127.0.0.1:%1").arg(VUDAR_LOOPBACK_PORT);
        const AppConfig config = AppConfig::fromEnvironment(BackendProfile::company);
        QCOMPARE(config.apiBaseUri(), QUrl(QStringLiteral("http://%1/api/v1").arg(origin)));
        QCOMPARE(config.realtimeUri(), QUrl(QStringLiteral("ws://%1/api/v1/realtime").arg(origin)));
        QCOMPARE(BackendProfile::company.key(), QStringLiteral("erp-vxrp"));
        // Its sessions never mix with those of a real installation.
        QCOMPARE(QString::fromLatin1(plugins::KeychainSecureStorage::defaultService),
                 QStringLiteral("vn.zoviri.desktop.loopback"));
        // The allow-lists work as they do for the firm's host, on this one.
        QVERIFY(config.acceptsApiUri(QUrl(QStringLiteral("http://%1/api/v1/conversations").arg(origin))));
        // A path outside /api/v1 on the same origin is accepted too, so the allow-list is wider
        // than the base address.
        QVERIFY(config.acceptsApiUri(QUrl(QStringLiteral("http://%1/api/erp-mobile/v1/attendance/smart/notifications").arg(origin))));
        QVERIFY(config.acceptsRealtimeUri(QUrl(QStringLiteral("ws://%1/inbox-ws").arg(origin))));
        QVERIFY(!config.acceptsApiUri(QUrl(QStringLiteral("https://erp.vxrp.vn/api/v1/conversations"))));
        // Same scheme, host and path, but the next port: matching the host alone isn't enough.
        QVERIFY(!config.acceptsApiUri(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/conversations").arg(VUDAR_LOOPBACK_PORT + 1))));
        // The addresses a normal build expects are refused here, so a loopback build can't be
        // pointed at the real backend.
        QCOMPARE(refusal(QUrl(QStringLiteral("https://erp.vxrp.vn/api/v1")), QUrl(QStringLiteral("wss://erp.vxrp.vn/api/v1/realtime"))),
                 QStringLiteral("Production backend must match the selected profile."));
    }
#endif
};

QTEST_GUILESS_MAIN(LoopbackProfileTest)
#include "loopback_profile_test.moc"
