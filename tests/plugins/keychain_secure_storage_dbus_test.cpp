// Runs against a real Secret Service (a private gnome-keyring in a private D-Bus session).
#include "plugins/keychain_secure_storage.h"

#include "core/storage/secure_token_store.h"

#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>

using vudar::SecureStorage;
using vudar::AuthSession;
using vudar::BackendProfile;
using vudar::SecureTokenStore;
using vudar::plugins::KeychainSecureStorage;
using vudar::testing::waitForTask;

// Takes entries through write, read and remove against the running service, first on m_storage
// directly, then through the platform registration and through SecureTokenStore. waitForTask turns
// each asynchronous call into a plain result, so the steps of a slot run strictly one after
// another. The slots share m_storage and the same keyring, so each works under keys of its own and
// ends by removing what it wrote.
class KeychainSecureStorageTest : public QObject {
    Q_OBJECT

    // A service of the test's own, so that a developer's real entries are never touched.
    std::shared_ptr<KeychainSecureStorage> m_storage =
        std::make_shared<KeychainSecureStorage>(QStringLiteral("vn.zoviri.desktop.test"));

private slots:
    void writesReadsAndRemoves()
    {
        const QString key = QStringLiteral("zoviri_vudar_round_trip");
        // Quotes, braces and Vietnamese letters in one value: a loss in quoting or in the text
        // encoding would show in the comparison.
        const QString value = QStringLiteral("{\"access_token\":\"tạm-thời\"}");
        waitForTask(m_storage->write(key, value));
        QCOMPARE(waitForTask(m_storage->read(key)), std::optional(value));

        // Writing to a key that exists must replace its value; a second entry beside the first
        // could give the old one back.
        waitForTask(m_storage->write(key, QStringLiteral("second")));
        QCOMPARE(waitForTask(m_storage->read(key)), std::optional(QStringLiteral("second")));

        waitForTask(m_storage->remove(key));
        QCOMPARE(waitForTask(m_storage->read(key)), std::nullopt);
    }

    void missingEntryReadsAsNothingAndRemovesQuietly()
    {
        // No slot writes this key, so both calls meet an entry that does not exist. The remove
        // passes by not throwing.
        const QString key = QStringLiteral("zoviri_vudar_never_written");
        QCOMPARE(waitForTask(m_storage->read(key)), std::nullopt);
        waitForTask(m_storage->remove(key));
    }

    void servicesAreSeparate()
    {
        // The same key under another service name must find nothing, although the entry exists in
        // the same keyring at that moment.
        KeychainSecureStorage other(QStringLiteral("vn.zoviri.desktop.other"));
        const QString key = QStringLiteral("zoviri_vudar_shared_key");
        waitForTask(m_storage->write(key, QStringLiteral("mine")));
        QCOMPARE(waitForTask(other.read(key)), std::nullopt);
        waitForTask(m_storage->remove(key));
    }

    void registrationMakesItThePlatformStorage()
    {
        vudar::plugins::registerKeychainSecureStorage();
        auto platform = SecureStorage::platform();
        const QString key = QStringLiteral("zoviri_vudar_platform_probe");
        // This entry goes into the default service and not the test's own, so it is removed again
        // below.
        waitForTask(platform->write(key, QStringLiteral("x")));
        KeychainSecureStorage direct; // the production service
        QCOMPARE(waitForTask(direct.read(key)), std::optional(QStringLiteral("x")));
        waitForTask(platform->remove(key));
        // The platform storage is shared by the whole process, so the registration is undone
        // before the next slot runs.
        SecureStorage::setPlatform(nullptr);
    }

    void tokenStoreSessionRoundTrip()
    {
        const SecureTokenStore store(m_storage, BackendProfile::company);
        const auto session = AuthSession::fromJson(boost::json::parse(
            R"({"access_token":"acc","refresh_token":"ref","expires_at":"2030-01-01T00:00:00Z","device_id":"dev",)"
            R"("backend_profile":"erp-vxrp","user":{"id":42,"workspace_id":1,"name":"Chi"}})").as_object());
        waitForTask(store.saveSession(session));

        // A second store over a fresh keychain connection reads what the first one wrote.
        const SecureTokenStore again(std::make_shared<KeychainSecureStorage>(m_storage->service()), BackendProfile::company);
        const auto read = waitForTask(again.readSession());
        QVERIFY(read);
        QCOMPARE(read->accessToken(), QStringLiteral("acc"));
        QCOMPARE(read->refreshToken(), QStringLiteral("ref"));
        QCOMPARE(read->user().name, QStringLiteral("Chi"));
        // The JSON above names no generation, so the value is compared with that of the session in
        // memory instead of a literal.
        QCOMPARE(read->credentialGeneration(), session->credentialGeneration());

        // The session just read serves as the expected current one and null as its replacement,
        // which clears the stored session.
        QVERIFY(waitForTask(again.replaceSessionIfCurrent(read, nullptr)));
        QVERIFY(!waitForTask(store.readSession()));
        // Reads the raw entry past the store: it must be gone, not merely unreadable as a session.
        QCOMPARE(waitForTask(m_storage->read(store.profileKey(SecureTokenStore::sessionKey))), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(KeychainSecureStorageTest)
#include "keychain_secure_storage_dbus_test.moc"
